// The open documents of the main window: new, open, save, save a copy and
// close, with the questions and file dialogs that go with them. The documents'
// windows are tabs of the tab-group area; the window that shows a document is
// made by the main window.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "document.h"

class QWidget;

namespace nlt {

class CChildFrame;
class RecentFiles;
class TabGroupArea;

// Where a document of the user's is proposed to be saved: the XDG documents
// folder, else the home folder.
QString UserDocumentsFolder();

class DocumentList : public QObject {
    Q_OBJECT

public:
    // Makes and shows a document's window in a tab group (-1: the active one).
    using WindowMaker = std::function<CChildFrame*(const std::shared_ptr<nltDocument>&, int group)>;

    // Questions and dialogs are shown over `window`.
    DocumentList(QWidget& window, TabGroupArea& tabs, RecentFiles& recent, WindowMaker makeWindow);

    std::vector<std::shared_ptr<nltDocument>> Documents() const { return documents_; }
    std::vector<CChildFrame*> WindowsOf(const nltDocument* doc) const;
    nltDocument* ActiveDocument() const;

    // Opens a file as a new document window (or activates the window that has it
    // open already). A file that cannot be read shows a message and opens nothing.
    CChildFrame* Open(const QString& path, int group = -1);
    // An empty document titled NLTConfig1, NLTConfig2, ...
    CChildFrame* NewUntitled();
    // The new-document dialog; opens the chosen configuration file.
    void ShowNewDialog();
    // The Open command's file dialog; false when it was cancelled.
    bool OpenWithDialog();
    // Save: to the document's own path, else asking for a name. False when
    // nothing was written (cancelled or failed).
    bool Save(nltDocument* doc);
    // "Сохранить как...": writes a copy; the document keeps its path and flag.
    bool SaveCopy(nltDocument* doc);
    // Asks about unsaved changes of every document (showing each); an answered
    // document is not asked about again. False when the user cancelled.
    bool AskToSaveAll();
    // Asks about unsaved changes, stops the document's job and closes its
    // windows. False when the user cancelled.
    bool Close(nltDocument* doc);
    bool CloseWindow(CChildFrame* window);
    bool CloseAll();

signals:
    // A document's title or state changed.
    void titlesChanged();
    // Windows were closed: the active window may be another now.
    void windowsClosed();

private:
    // The document's parameters pass the checks before it is saved; else the user is told the problems.
    bool ParametersPass(nltDocument* doc);
    bool WriteWithDialog(nltDocument* doc, bool replacePath);
    void Adopt(const std::shared_ptr<nltDocument>& doc);

    QWidget& window_;
    TabGroupArea& tabs_;
    RecentFiles& recent_;
    WindowMaker makeWindow_;
    std::vector<std::shared_ptr<nltDocument>> documents_;
    int untitledCounter_ = 0;
};

}  // namespace nlt
