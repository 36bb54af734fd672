// The main window: menu bar, the toolbars "Стандартная" and "Команды устройства",
// the status bar, the output pane and the tabbed document windows. Every command
// is described once in the command table; the command registry makes its
// actions, menus and keys. The document list opens, saves and closes the
// documents; the recent files feed the File menus.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <memory>
#include <vector>

#include "command_registry.h"
#include "commands.h"
#include "document.h"
#include "document_list.h"
#include "recent_files.h"

class QLabel;
class QMenu;
class QToolBar;

namespace nlt {

class CChildFrame;
class COutputBar;
class LinesDock;
class TabGroupArea;
class ToolbarCustomizer;
class TrafficDock;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kRecentFileCount = nlt::RecentFiles::kCount;

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // --- commands (see CommandRegistry)
    CommandRegistry& Commands() const { return *commands_; }
    QAction* Action(int id) const { return commands_->Action(id); }
    const Command* FindCommand(int id) const { return commands_->FindCommand(id); }
    void SetCommandHandler(int id, std::function<void()> run, std::function<bool()> enabled = {},
                           std::function<bool()> checked = {}) {
        commands_->SetCommandHandler(id, std::move(run), std::move(enabled), std::move(checked));
    }
    // Re-evaluates enabling and check marks of every action (also run on a timer).
    void UpdateCommands() { commands_->UpdateCommands(); }
    bool RunCommand(int id) { return commands_->RunCommand(id); }
    QMenu* BuildPopup(int resource, int allowedTabActions = 0xF) {
        return commands_->BuildPopup(resource, allowedTabActions);
    }
    // The menu resource on the menu bar now: 128 without a document, 129 with one.
    int CurrentMenuResource() const { return commands_->CurrentMenuResource(); }

    // --- documents (see DocumentList)
    CChildFrame* ActiveWindow() const;
    nltDocument* ActiveDocument() const { return documents_->ActiveDocument(); }
    std::vector<std::shared_ptr<nltDocument>> Documents() const { return documents_->Documents(); }
    std::vector<CChildFrame*> WindowsOf(const nltDocument* doc) const { return documents_->WindowsOf(doc); }
    TabGroupArea* Tabs() const { return tabs_; }
    // The status bar's link indicator of the active document.
    class LinkIndicator* LinkStatus() const { return linkIndicator_; }

    CChildFrame* OpenDocumentFile(const QString& path, int group = -1) { return documents_->Open(path, group); }
    CChildFrame* NewUntitledDocument(const std::function<void(nltConfigDoc&)>& fill = {}) {
        return documents_->NewUntitled(fill);
    }
    void ShowNewDocumentDialog() { documents_->ShowNewDialog(); }
    bool OpenWithDialog() { return documents_->OpenWithDialog(); }
    bool SaveDocument(nltDocument* doc) { return documents_->Save(doc); }
    bool SaveDocumentCopy(nltDocument* doc) { return documents_->SaveCopy(doc); }
    bool CloseDocument(nltDocument* doc) { return documents_->Close(doc); }
    bool CloseWindow(CChildFrame* window) { return documents_->CloseWindow(window); }
    bool CloseAllDocuments() { return documents_->CloseAll(); }
    // Another window on the active document.
    CChildFrame* NewWindowOnActive();
    // Shows a window made elsewhere (another view of a document) as a tab of a
    // group (the active group when -1); the frame owns it from now on.
    void AddChildWindow(CChildFrame* window, int group = -1);

    // --- recent files and saved state
    QStringList RecentFiles() const { return recent_->Files(); }
    void AddRecentFile(const QString& path) { recent_->Add(path); }
    void RemoveRecentFile(const QString& path) { recent_->Remove(path); }
    void SaveMdiState() const;
    // Reopens the documents of the last run in their tab groups; true when any opened.
    bool RestoreMdiState();
    void SaveWorkspace() const;
    void RestoreWorkspace();

    int CurrentLook() const { return look_; }
    void SetLook(int id);

    COutputBar* Output() const { return output_; }
    // The traffic dock "Обмен", tabbed with the output pane; it shows the active document's traffic.
    TrafficDock* Traffic() const { return traffic_; }
    // The dock "Линии", tabbed with the output pane: every line and the devices on it.
    LinesDock* Lines() const { return lines_; }
    QToolBar* StandardBar() const { return standardBar_; }
    QToolBar* DeviceBar() const { return deviceBar_; }
    ToolbarCustomizer* Customizer() const { return customizer_; }

    // The context menu of the toolbars and the output pane.
    QMenu* createPopupMenu() override;

signals:
    void activeDocumentChanged(nltDocument* doc);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BindCommands();
    void AddBarList(QMenu* menu);
    void BuildToolbars();
    void BuildStatusBar();
    void UpdateLockIndicators();
    void UpdateLinkIndicator();
    void ActiveWindowChanged();
    void UpdateTitles();
    void ShowTabMenu(CChildFrame* window, const QPoint& globalPos, bool dropped);
    void ShowGridPopup(const QPoint& globalPos);
    void ShowWindowManager();
    CChildFrame* AddWindow(const std::shared_ptr<nltDocument>& doc, int group);

    CommandRegistry* commands_ = nullptr;
    nlt::RecentFiles* recent_ = nullptr;
    std::unique_ptr<DocumentList> documents_;

    QToolBar* standardBar_ = nullptr;
    QToolBar* deviceBar_ = nullptr;
    ToolbarCustomizer* customizer_ = nullptr;
    COutputBar* output_ = nullptr;
    TrafficDock* traffic_ = nullptr;
    LinesDock* lines_ = nullptr;
    TabGroupArea* tabs_ = nullptr;
    QLabel* readyLabel_ = nullptr;
    QLabel* capsLabel_ = nullptr;
    QLabel* numLabel_ = nullptr;
    QLabel* scrollLabel_ = nullptr;
    class LinkIndicator* linkIndicator_ = nullptr;
    QTimer updateTimer_;
    int look_ = 0;
};

}  // namespace nlt
