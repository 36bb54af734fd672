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
#include <unordered_map>

#include "core_texts.h"
#include "device_read_command.h"
#include "document.h"
#include "grid_model.h"
#include "log/format.h"
#include "log/log.h"
#include "text/encoding.h"
#include "upload_dialog.h"

namespace nlt {

namespace {

const char* const kHeaders[nltCompareModel::ColumnCount] = {
    QT_TRANSLATE_NOOP("nlt::nltCompareModel", "Группа параметров"),
    QT_TRANSLATE_NOOP("nlt::nltCompareModel", "Имя параметра"),
    QT_TRANSLATE_NOOP("nlt::nltCompareModel", "Значение в документе"),
    QT_TRANSLATE_NOOP("nlt::nltCompareModel", "Значение в устройстве"),
};

QString FromModel(const std::string& text) { return QString::fromStdString(Cp1251ToUtf8(text)); }

}  // namespace

// ---------------------------------------------------------------- model

nltCompareModel::nltCompareModel(const nltConfigDoc& doc, QObject* parent) : QAbstractTableModel(parent), doc_(doc) {}

void nltCompareModel::Compare(Row& row, const opcTagInfo& tag) {
    row.documentText = nltGridModel::TagValueText(tag);
    row.documentRaw = static_cast<uint32_t>(tag.rawValue);
    switch (row.read.outcome) {
        case TagReadOutcome::Read:
            row.deviceText = nltGridModel::TagValueText(WithDeviceValue(tag, row.read.value));
            row.differs = DiffersFromDocument(tag, row.read);
            break;
        case TagReadOutcome::NoReadFunction:
            row.deviceText = NoReadFunctionText();
            row.differs = false;
            break;
        case TagReadOutcome::NoAnswer:
            row.deviceText = TagUnreadText(row.read);
            row.differs = false;
            break;
    }
}

void nltCompareModel::SetReading(const DeviceReading& reading) {
    beginResetModel();
    rows_.clear();
    const std::vector<opcTagInfo> tags = doc_.GetTags();
    std::unordered_map<int32_t, const opcTagInfo*> byId;
    for (const opcTagInfo& t : tags) byId.emplace(t.id, &t);
    for (size_t i = 0; i < reading.tags.size() && i < reading.reads.size(); ++i) {
        auto it = byId.find(reading.tags[i].id);
        if (it == byId.end()) continue;
        const opcTagInfo& tag = *it->second;
        Row row;
        row.id = tag.id;
        row.read = reading.reads[i];
        row.name = FromModel(tag.name);
        // The group's name, as the grid fills it in when the tag has none.
        if (!tag.groupName.empty()) row.group = FromModel(tag.groupName);
        else if (auto g = byId.find(tag.groupId); g != byId.end()) row.group = FromModel(g->second->name);
        Compare(row, tag);
        rows_.push_back(std::move(row));
    }
    Filter();
    endResetModel();
}

bool nltCompareModel::Recompute() {
    const std::vector<opcTagInfo> tags = doc_.GetTags();
    std::unordered_map<int32_t, const opcTagInfo*> byId;
    for (const opcTagInfo& t : tags) byId.emplace(t.id, &t);
    bool changed = false;
    bool membership = false;
    for (Row& row : rows_) {
        auto it = byId.find(row.id);
        if (it == byId.end()) continue;
        const Row before = row;
        Compare(row, *it->second);
        if (row.documentText != before.documentText || row.deviceText != before.deviceText ||
            row.documentRaw != before.documentRaw || row.differs != before.differs) {
            changed = true;
            if (row.differs != before.differs) membership = true;
        }
    }
    if (!changed) return false;
    if (onlyDifferences_ && membership) {
        beginResetModel();
        Filter();
        endResetModel();
    } else if (!shown_.empty()) {
        emit dataChanged(index(0, 0), index(static_cast<int>(shown_.size()) - 1, ColumnCount - 1));
    }
    return true;
}

void nltCompareModel::SetOnlyDifferences(bool only) {
    if (only == onlyDifferences_) return;
    beginResetModel();
    onlyDifferences_ = only;
    Filter();
    endResetModel();
}

void nltCompareModel::Filter() {
    shown_.clear();
    for (size_t i = 0; i < rows_.size(); ++i)
        if (!onlyDifferences_ || rows_[i].differs) shown_.push_back(static_cast<int>(i));
}

const nltCompareModel::Row* nltCompareModel::Shown(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= shown_.size()) return nullptr;
    return &rows_[static_cast<size_t>(shown_[static_cast<size_t>(row)])];
}

int32_t nltCompareModel::IdAt(int row) const {
    const Row* r = Shown(row);
    return r ? r->id : 0;
}

bool nltCompareModel::Differs(int row) const {
    const Row* r = Shown(row);
    return r && r->differs;
}

bool nltCompareModel::Unanswered(int row) const {
    const Row* r = Shown(row);
    return r && r->read.outcome == TagReadOutcome::NoAnswer;
}

std::vector<int32_t> nltCompareModel::DifferingIds() const {
    std::vector<int32_t> ids;
    for (const Row& r : rows_)
        if (r.differs) ids.push_back(r.id);
    return ids;
}

int nltCompareModel::UnansweredCount() const {
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(),
                                          [](const Row& r) { return r.read.outcome == TagReadOutcome::NoAnswer; }));
}

int nltCompareModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int nltCompareModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant nltCompareModel::data(const QModelIndex& index, int role) const {
    const Row* row = index.isValid() ? Shown(index.row()) : nullptr;
    if (row == nullptr) return {};
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case ColGroup: return row->group;
                case ColName: return row->name;
                case ColDocument: return row->documentText;
                case ColDevice: return row->deviceText;
                default: return {};
            }
        case Qt::BackgroundRole:
            if (row->differs) return DifferenceColour();
            return {};
        case Qt::ForegroundRole:
            if (index.column() == ColDevice && row->read.outcome != TagReadOutcome::Read)
                return nltGridModel::NotLiveColour();
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == ColDocument || index.column() == ColDevice)
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default: return {};
    }
}

QVariant nltCompareModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount || role != Qt::DisplayRole) return {};
    return tr(kHeaders[section]);
}

// ---------------------------------------------------------------- view

nltCompareView::nltCompareView(nltDocument& document, QWidget* parent) : QWidget(parent), document_(document) {
    model_ = new nltCompareModel(document_.Doc(), this);

    onlyDifferences_ = new QCheckBox(tr("Только различия"), this);
    summary_ = new QLabel(this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(nltCompareModel::ColGroup, 150);
    table_->setColumnWidth(nltCompareModel::ColName, 300);
    table_->setColumnWidth(nltCompareModel::ColDocument, 170);
    write_ = new QPushButton(tr("Записать в устройство"), this);
    write_->setToolTip(tr("Записать значения документа выбранных строк (или всех различий) в устройство"));
    take_ = new QPushButton(tr("Взять из устройства"), this);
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
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateControls(); });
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
    seenGeneration_ = document_.Doc().Session().Generation();
    model_->SetReading(reading_);
    UpdateControls();
}

void nltCompareView::Refresh() {
    const uint64_t generation = document_.Doc().Session().Generation();
    if (generation != seenGeneration_) {
        seenGeneration_ = generation;
        model_->Recompute();
    }
    UpdateControls();
}

std::vector<int32_t> nltCompareView::ChosenIds() const {
    std::vector<int32_t> ids;
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    for (const QModelIndex& index : selected) ids.push_back(model_->IdAt(index.row()));
    if (ids.empty()) return model_->DifferingIds();
    std::sort(ids.begin(), ids.end());
    return ids;
}

void nltCompareView::UpdateControls() {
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
    for (size_t i = 0; i < reading_.tags.size() && i < reading_.reads.size(); ++i)
        if (reading_.reads[i].outcome == TagReadOutcome::Read &&
            std::binary_search(chosen.begin(), chosen.end(), reading_.reads[i].id))
            anyRead = true;
    write_->setEnabled(!reading && !chosen.empty());
    take_->setEnabled(!reading && anyRead);
}

int nltCompareView::TakeFromDevice() {
    const std::vector<int32_t> ids = ChosenIds();
    if (ids.empty()) return 0;
    const int stored = StoreReadings(document_.Doc(), reading_, &ids);
    if (stored > 0) {
        LogMessage(LogInfo, Format("INFO: %d values taken from the device into the document", stored));
        document_.SetModified(true);
        document_.Doc().Session().Touch();
    }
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
    dialog.SetJournalDocument(document_.Path().isEmpty() ? document_.Title() : document_.Path());
    dialog.SetOnlyIds(ids);
    bool uploaded = false;
    connect(&dialog, &dlgUploadParameters::jobEnded, this, [&uploaded](int exitCode) {
        if (exitCode == 0) uploaded = true;  // the line opened: something may have been written
    });
    dialog.exec();
    // What the device holds now is known only from another reading.
    if (uploaded) emit readAgain();
}

}  // namespace nlt
