// "Журнал изменений": the write journal as a table, newest line first.
#pragma once

#include <QDialog>

class QTableWidget;

namespace nlt {

class dlgWriteJournal : public QDialog {
    Q_OBJECT
public:
    // Shows the journal file at `path` (the program's journal unless given).
    explicit dlgWriteJournal(QWidget* parent = nullptr, const QString& path = QString());
    QTableWidget* Table() const { return m_table; }

private:
    QTableWidget* m_table = nullptr;
};

}  // namespace nlt
