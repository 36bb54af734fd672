/*
 * Builds the comparison tab around an nltCompareModel fed by one device reading, and keeps the
 * summary and both buttons in step with the selection, the model and any device reading that is
 * running. SetReading stores the reading, stamps its time and records the session generation. A
 * half-second timer then calls Refresh, which recomputes the model only when that generation has
 * moved. ChosenIds feeds both actions: TakeFromDevice stores the reading's values into the
 * document as one undo step, and WriteToDevice hands the ids to the upload dialog and emits
 * readAgain once the line opened.
 */
#include "compare_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "device_read_command.h"
#include "document.h"
#include "log/format.h"
#include "log/log.h"
#include "row_copy.h"
#include "upload_dialog.h"

namespace nlt {

nltCompareView::nltCompareView(nltDocument& document, QWidget* parent) : QWidget(parent), document_(document) {
    model_ = new nltCompareModel(document_.Doc(), this);

    onlyDifferences_ = new QCheckBox(tr("&Только различия"), this);
    summary_ = new QLabel(this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the buttons; the arrows move between its cells.
    table_->setTabKeyNavigation(false);
    RowCopier::Attach(table_);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(nltCompareModel::ColGroup, 150);
    table_->setColumnWidth(nltCompareModel::ColName, 300);
    table_->setColumnWidth(nltCompareModel::ColDocument, 170);
    write_ = new QPushButton(tr("&Записать в устройство"), this);
    write_->setToolTip(tr("Записать значения документа выбранных строк (или всех различий) в устройство"));
    take_ = new QPushButton(tr("&Взять из устройства"), this);
    take_->setToolTip(tr("Записать в документ значения устройства выбранных строк (или всех различий)"));

    auto* top = new QHBoxLayout;
    top->addWidget(onlyDifferences_);
    top->addSpacing(16);
    top->addWidget(summary_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(write_);
    buttons->addWidget(take_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);

    connect(onlyDifferences_, &QCheckBox::toggled, this, [this](bool only) {
        model_->SetOnlyDifferences(only);
        UpdateControls();
    });
    // A change of selection changes what ChosenIds returns, so whether the buttons are enabled is
    // worked out again.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateControls(); });
    // After the model resets its rows, the counts and the chosen ids may differ, so the controls
    // follow.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { UpdateControls(); });
    connect(write_, &QPushButton::clicked, this, &nltCompareView::WriteToDevice);
    connect(take_, &QPushButton::clicked, this, [this] { TakeFromDevice(); });

    // The document's values follow the document (an edit, a poll, a take).
    follow_.setInterval(500);
    connect(&follow_, &QTimer::timeout, this, &nltCompareView::Refresh);
    follow_.start();
    UpdateControls();
}

void nltCompareView::SetReading(const DeviceReading& reading) {
    reading_ = reading;
    readAt_ = QDateTime::currentDateTime();
    // Recording the generation here means the next timer tick recomputes only if the document
    // changed after this reading arrived.
    seenGeneration_ = document_.Doc().Session().Generation();
    model_->SetReading(reading_);
    UpdateControls();
}

void nltCompareView::Refresh() {
    const uint64_t generation = document_.Doc().Session().Generation();
    // The generation is only tested for a change, not for order. UpdateControls runs on every tick
    // anyway, so a device reading that starts or ends shows in the buttons within about 500 ms.
    if (generation != seenGeneration_) {
        seenGeneration_ = generation;
        model_->Recompute();
    }
    UpdateControls();
}

std::vector<int32_t> nltCompareView::ChosenIds() const {
    std::vector<int32_t> ids;
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    // selectedRows gives one index per fully selected row, and IdAt turns that view row into a
    // parameter id.
    for (const QModelIndex& index : selected) ids.push_back(model_->IdAt(index.row()));
    // With nothing selected, the differing rows stand in. Selected rows give their ids even when
    // their values are equal.
    if (ids.empty()) return model_->DifferingIds();
    // The selection comes in the order it was made; sorting puts the ids in order for the binary
    // search in UpdateControls.
    std::sort(ids.begin(), ids.end());
    return ids;
}

void nltCompareView::UpdateControls() {
    // The summary stays as it is until a first reading has set readAt_.
    if (readAt_.isValid())
        summary_->setText(tr("Прочитано в %1. Параметров: %2, различий: %3, нет ответа: %4")
                              .arg(readAt_.toString(QStringLiteral("HH:mm:ss")))
                              .arg(model_->Total())
                              .arg(model_->DifferenceCount())
                              .arg(model_->UnansweredCount()));
    // A new reading of the device replaces the rows shortly.
    const bool reading = DeviceReadRun::Of(document_) != nullptr;
    const std::vector<int32_t> chosen = ChosenIds();
    bool anyRead = false;
    // The loop stops at the shorter of tags and reads. Example: chosen {4, 7}, where id 4 got no
    // answer and id 7 was Read, makes anyRead true.
    for (size_t i = 0; i < reading_.tags.size() && i < reading_.reads.size(); ++i)
        if (reading_.reads[i].outcome == TagReadOutcome::Read &&
            std::binary_search(chosen.begin(), chosen.end(), reading_.reads[i].id))
            anyRead = true;
    // Write needs only a chosen row. Take also needs a device value among them. Both stay disabled
    // while a device reading runs, because its result will replace these rows.
    write_->setEnabled(!reading && !chosen.empty());
    take_->setEnabled(!reading && anyRead);
}

int nltCompareView::TakeFromDevice() {
    const std::vector<int32_t> ids = ChosenIds();
    // With nothing chosen, nothing is stored and nothing goes onto the undo stack.
    if (ids.empty()) return 0;
    int stored = 0;
    // One step of the document's undo stack: the values it replaced come back with Undo.
    TagChange change =
        ValuesChangedBy(document_.Doc(), ids, [&] { stored = StoreReadings(document_.Doc(), reading_, &ids); });
    // The change is pushed only when something was stored, so a take over unanswered rows leaves
    // no empty undo step.
    if (stored > 0) {
        LogMessage(LogInfo, Format("INFO: %d values taken from the device into the document", stored));
        document_.PushTagChange(std::move(change), tr("Взять из устройства"));
        document_.Doc().Session().Touch();
    }
    // The take itself moves the generation. Recording it here keeps the next tick from recomputing
    // a second time.
    seenGeneration_ = document_.Doc().Session().Generation();
    model_->Recompute();
    UpdateControls();
    return stored;
}

void nltCompareView::WriteToDevice() {
    const std::vector<int32_t> ids = ChosenIds();
    if (ids.empty()) return;
    QSettings settings;
    dlgUploadParameters dialog(document_.Doc(), settings, this);
    // A document that has never been saved has no path, so the journal names it by its title.
    dialog.SetJournalDocument(document_.Path().isEmpty() ? document_.Title() : document_.Path());
    dialog.SetOnlyIds(ids);
    bool uploaded = false;
    // exec is modal, so the lambda's reference to the local flag is used only while the dialog
    // exists.
    connect(&dialog, &dlgUploadParameters::jobEnded, this, [&uploaded](int exitCode) {
        if (exitCode == 0) uploaded = true;  // the line opened: something may have been written
    });
    dialog.exec();
    // What the device holds now is known only from another reading.
    if (uploaded) emit readAgain();
}

}  // namespace nlt
