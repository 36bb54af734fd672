// "Создать новый документ...": the OPC-server configuration files (*.scf) of the
// working directory, then those of the device library folders, as large icons;
// the chosen one is opened as a new document. With nothing to list it says
// where files are looked for and offers the Open command instead. "Пустой
// документ" makes a document of the default line settings and no parameters,
// to be filled in with the editing commands.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace nlt {

class dlgNewFile : public QDialog {
    Q_OBJECT

public:
    // libraryFolders: searched after the working directory, in this order.
    explicit dlgNewFile(QWidget* parent = nullptr);
    dlgNewFile(const QStringList& libraryFolders, QWidget* parent);

    // The files found, in list order: names in the working directory, full
    // paths in a library folder.
    QStringList Files() const { return m_files; }
    // The chosen file after the dialog was accepted with a selection; empty otherwise.
    QString ChosenFile() const { return chosen_; }
    // True when the dialog was left through "Открыть..." (shown when the list is empty).
    bool OpenRequested() const { return openRequested_; }
    // True when the dialog was left through "Пустой документ".
    bool EmptyRequested() const { return emptyRequested_; }

    QListWidget* List() const { return m_list; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* OpenButton() const { return open_; }
    QPushButton* EmptyButton() const { return empty_; }
    QLabel* EmptyNote() const { return emptyNote_; }

private:
    void Fill(const QStringList& libraryFolders);
    void SelectionChanged();
    void Confirm();

    QStringList m_files;
    QListWidget* m_list;
    QPushButton* ok_;
    QPushButton* open_ = nullptr;
    QPushButton* empty_ = nullptr;
    QLabel* emptyNote_ = nullptr;
    QString chosen_;
    bool openRequested_ = false;
    bool emptyRequested_ = false;
};

}  // namespace nlt
