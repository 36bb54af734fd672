/*
 * Fills a read-only table from the write journal file, one table row per journal row and one
 * column per heading, with the file's path shown above it. An empty `path` falls back to
 * WriteJournal::Path(), and an empty file path then labels the dialog as keeping no journal. Rows
 * shorter than the nine headings leave their remaining cells empty, and fields beyond the ninth
 * are not shown.
 */
#include "journal_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "interface_texts.h"
#include "session/write_journal.h"

namespace nlt {

dlgWriteJournal::dlgWriteJournal(QWidget* parent, const QString& path) : QDialog(parent) {
    setWindowTitle(tr("Журнал изменений"));
    const std::string file = path.isEmpty() ? WriteJournal::Path() : path.toStdString();
    const auto rows = WriteJournal::Read(file);

    const QStringList headings{tr("Время"),    tr("Документ"), tr("Линия"),    tr("Устройство"), QStringLiteral("Id"),
                               tr("Параметр"), tr("Было"),     tr("Записано"), tr("Результат")};
    // Sized up front to the journal's row count, so setItem can address each cell directly.
    m_table = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(headings.size()), this);
    m_table->setHorizontalHeaderLabels(headings);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& row = rows[static_cast<size_t>(r)];
        for (int c = 0; c < headings.size() && c < static_cast<int>(row.size()); ++c) {
            const std::string& cell = row[static_cast<size_t>(c)];
            // The outcome, the last column, in the interface language; the file keeps its English.
            const QString shown = c == headings.size() - 1 ? JournalOutcomeShown(cell) : QString::fromStdString(cell);
            m_table->setItem(r, c, new QTableWidgetItem(shown));
        }
    }
    // Columns are fitted to their content before the last one is stretched to take the remaining
    // width.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto* where = new QLabel(file.empty() ? tr("Журнал не ведётся") : QString::fromStdString(file), this);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(where);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(900, 420);
}

}  // namespace nlt
