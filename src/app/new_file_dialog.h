// "Создать новый документ...": the OPC-server configuration files (*.scf) of the
// working directory as large icons; the chosen one is opened as a new document.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace nlt {

class dlgNewFile : public QDialog {
    Q_OBJECT

public:
    explicit dlgNewFile(QWidget* parent = nullptr);

    // The file names found, in list order.
    QStringList Files() const { return m_files; }
    // The chosen file (relative to the working directory) after the dialog was
    // accepted with a selection; empty otherwise.
    QString ChosenFile() const { return chosen_; }

    QListWidget* List() const { return m_list; }
    QPushButton* OkButton() const { return ok_; }

private:
    void SelectionChanged();
    void Confirm();

    QStringList m_files;
    QListWidget* m_list;
    QPushButton* ok_;
    QString chosen_;
};

}  // namespace nlt
