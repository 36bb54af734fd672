// The main window: menu bar, the toolbars "Standard" and "Команды устройства",
// the status bar, the output pane and the tabbed document windows. Every command
// is described once in the command table; menus, toolbars, keys and the enabling
// of each action are made from it.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>
#include <vector>

#include "commands.h"
#include "document.h"

class QLabel;
class QMenu;
class QToolBar;

namespace nlt {

class CChildFrame;
class COutputBar;
class TabGroupArea;
class ToolbarCustomizer;

// Where a document of the user's is proposed to be saved: the XDG documents
// folder, else the home folder.
QString UserDocumentsFolder();

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kRecentFileCount = 10;

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // --- commands
    QAction* Action(int id) const;
    const Command* FindCommand(int id) const;
    // Gives a command its handler (replacing any), e.g. the device commands.
    void SetCommandHandler(int id, std::function<void()> run, std::function<bool()> enabled = {},
                           std::function<bool()> checked = {});
    // Re-evaluates enabling and check marks of every action (also run on a timer).
    void UpdateCommands();
    // Runs a command as its menu item would, if it is enabled.
    bool RunCommand(int id);
    // A popup menu built from a menu resource (130, 132, 133) with live actions.
    QMenu* BuildPopup(int resource, int allowedTabActions = 0xF);
    // The menu resource on the menu bar now: 128 without a document, 129 with one.
    int CurrentMenuResource() const { return menuResource_; }

    // --- documents
    CChildFrame* ActiveWindow() const;
    nltDocument* ActiveDocument() const;
    std::vector<std::shared_ptr<nltDocument>> Documents() const { return documents_; }
    std::vector<CChildFrame*> WindowsOf(const nltDocument* doc) const;
    TabGroupArea* Tabs() const { return tabs_; }
    // The status bar's link indicator of the active document.
    class LinkIndicator* LinkStatus() const { return linkIndicator_; }

    // Opens a file as a new document window (or activates the window that has it
    // open already). A file that cannot be read shows a message and opens nothing.
    CChildFrame* OpenDocumentFile(const QString& path, int group = -1);
    // An empty document titled NLTConfig1, NLTConfig2, ...
    CChildFrame* NewUntitledDocument();
    // The new-document dialog; opens the chosen configuration file.
    void ShowNewDocumentDialog();
    // The Open command's file dialog; false when it was cancelled.
    bool OpenWithDialog();
    // Save: to the document's own path, else asking for a name. False when
    // nothing was written (cancelled or failed).
    bool SaveDocument(nltDocument* doc);
    // "Сохранить как...": writes a copy; the document keeps its path and flag.
    bool SaveDocumentCopy(nltDocument* doc);
    // Asks about unsaved changes, stops the document's job and closes its
    // windows. False when the user cancelled.
    bool CloseDocument(nltDocument* doc);
    bool CloseWindow(CChildFrame* window);
    bool CloseAllDocuments();
    // Another window on the active document.
    CChildFrame* NewWindowOnActive();
    // Shows a window made elsewhere (another view of a document) as a tab of a
    // group (the active group when -1); the frame owns it from now on.
    void AddChildWindow(CChildFrame* window, int group = -1);

    // --- recent files and saved state
    QStringList RecentFiles() const { return recent_; }
    void AddRecentFile(const QString& path);
    void RemoveRecentFile(const QString& path);
    void SaveMdiState() const;
    // Reopens the documents of the last run in their tab groups; true when any opened.
    bool RestoreMdiState();
    void SaveWorkspace() const;
    void RestoreWorkspace();

    int CurrentLook() const { return look_; }
    void SetLook(int id);

    COutputBar* Output() const { return output_; }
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
    std::vector<Command> MakeCommandTable();
    void CreateActions();
    void BuildMenus();
    void FillMenu(QMenu* menu, const std::vector<MenuEntry>& items, int allowedTabActions);
    void AddBarList(QMenu* menu);
    void ShowMenuBar(int resource);
    void BuildToolbars();
    void BuildStatusBar();
    void UpdateLockIndicators();
    void UpdateLinkIndicator();
    void ActiveWindowChanged();
    void UpdateTitles();
    void ShowTabMenu(CChildFrame* window, const QPoint& globalPos, bool dropped);
    void ShowGridPopup(const QPoint& globalPos);
    void ShowWindowManager();
    bool WriteWithDialog(nltDocument* doc, bool replacePath);
    CChildFrame* AddWindow(const std::shared_ptr<nltDocument>& doc, int group);

    std::map<int, Command> commands_;
    std::map<int, QAction*> actions_;
    std::vector<std::pair<int, QPointer<QAction>>> proxies_;  // menu items with their own text
    QList<QMenu*> menuBarMenus_[2];  // menu bar contents of 128 and 129
    int menuResource_ = 0;

    QToolBar* standardBar_ = nullptr;
    QToolBar* deviceBar_ = nullptr;
    ToolbarCustomizer* customizer_ = nullptr;
    COutputBar* output_ = nullptr;
    TabGroupArea* tabs_ = nullptr;
    QLabel* readyLabel_ = nullptr;
    QLabel* capsLabel_ = nullptr;
    QLabel* numLabel_ = nullptr;
    QLabel* scrollLabel_ = nullptr;
    class LinkIndicator* linkIndicator_ = nullptr;
    QTimer updateTimer_;

    std::vector<std::shared_ptr<nltDocument>> documents_;
    QStringList recent_;
    int untitledCounter_ = 0;
    int look_ = 0;
};

}  // namespace nlt
