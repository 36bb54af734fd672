/*
 * Builds and runs the main window. It holds the tab area for document windows, a document list
 * that creates windows through AddWindow, and the command registry whose handlers and enabled and
 * checked tests are bound here. It also sets up the toolbars, a status bar with link and
 * keyboard-lock indicators, and three tabbed docks at the bottom. A 200 ms timer re-evaluates
 * commands and indicators, so they follow document state without extra signals. The tab groups and
 * window layout are saved and restored, and closing asks about unsaved documents before saving the
 * layout.
 */
#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "access_keys.h"
#include "child_frame.h"
#include "command_table.h"
#include "customize/toolbar_customizer.h"
#include "device/device_commands.h"
#include "document/document_editor.h"
#include "grid_view.h"
#include "help.h"
#include "icons.h"
#include "lines_pane.h"
#include "link_indicator.h"
#include "looks.h"
#include "output_pane.h"
#include "prompts.h"
#include "row_copy.h"
#include "settings_keys.h"
#include "tab_groups.h"
#include "traffic_pane.h"

#ifndef NLT_VERSION
// Used only when the build defines no version of its own.
#define NLT_VERSION "1.0.0.1"
#endif

namespace nlt {

namespace {
const QString kAppTitle = QStringLiteral("NLTConfig");
}  // namespace

// Order matters. The commands are loaded and bound before the toolbars, which take their actions
// from the registry. The customizer needs both bars. The theme is applied before the look, because
// ApplyLook works under the present theme.
CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(kAppTitle);
    setWindowIcon(ApplicationIcon());
    setAcceptDrops(true);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

    // The stored look, or the native one when none is stored; SetLook applies it further down.
    look_ = QSettings().value(key::ApplicationLook, cmd::LookNative).toInt();
    commands_ = new CommandRegistry(*this);
    recent_ = new nlt::RecentFiles(this);

    tabs_ = new TabGroupArea(this);
    setCentralWidget(tabs_);
    // The document list creates windows only through this callback, so every grid window gets its
    // popup connection in AddWindow.
    documents_ = std::make_unique<DocumentList>(
        *this, *tabs_, *recent_,
        [this](const std::shared_ptr<nltDocument>& doc, int group) { return AddWindow(doc, group); });
    connect(documents_.get(), &DocumentList::titlesChanged, this, &CMainFrame::UpdateTitles);
    connect(documents_.get(), &DocumentList::windowsClosed, this, [this] {
        UpdateTitles();
        ActiveWindowChanged();
    });
    connect(tabs_, &TabGroupArea::activeWindowChanged, this, &CMainFrame::ActiveWindowChanged);
    connect(tabs_, &TabGroupArea::closeRequested, this, [this](CChildFrame* w) { CloseWindow(w); });
    connect(tabs_, &TabGroupArea::tabMenuRequested, this, &CMainFrame::ShowTabMenu);

    commands_->Load(CommandTable());
    BindCommands();
    BuildToolbars();
    customizer_ = new ToolbarCustomizer(*commands_, standardBar_, deviceBar_);
    BuildStatusBar();

    output_ = new COutputBar(this);
    addDockWidget(Qt::BottomDockWidgetArea, output_);
    resizeDocks({output_}, {150}, Qt::Vertical);
    OutputLogSink::Instance().Attach(output_);
    traffic_ = new TrafficDock(this);
    addDockWidget(Qt::BottomDockWidgetArea, traffic_);
    // Output, traffic and lines share one tab stack. Output is raised, so the lines dock starts
    // behind a tab, unseen, with its timer stopped.
    tabifyDockWidget(output_, traffic_);
    lines_ = new LinesDock(*this);
    addDockWidget(Qt::BottomDockWidgetArea, lines_);
    tabifyDockWidget(traffic_, lines_);
    output_->raise();
    // The traffic dock follows the active document's traffic; with no active document it is given
    // nullptr.
    connect(this, &CMainFrame::activeDocumentChanged, traffic_,
            [this](nltDocument* d) { traffic_->Follow(d != nullptr ? d->Traffic() : nullptr); });

    // The File menus list the recent files; "Вид" / "Панели инструментов" the bars and panes.
    commands_->SetMenuFiller(cmd::RecentFileFirst, [this](QMenu* menu) {
        recent_->FillMenu(menu, [this](const QString& path) { OpenDocumentFile(path); });
    });
    // The toolbar list is rebuilt each time the menu opens, because the user can create and delete
    // bars while the program runs.
    commands_->SetMenuFiller(cmd::ToolbarList, [this](QMenu* menu) {
        // The list follows the toolbars the user makes and deletes.
        AddBarList(menu);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            menu->clear();
            AddBarList(menu);
        });
    });
    // Menus are rebuilt whenever the recent-files list changes, so the File menu lists the current
    // files.
    connect(recent_, &nlt::RecentFiles::changed, commands_, &CommandRegistry::BuildMenus);
    commands_->BuildMenus();
    // F10 takes the keyboard to the menu bar, opening its first menu.
    auto* menuKey = new QAction(this);
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    menuKey->setShortcutContext(Qt::WindowShortcut);
    connect(menuKey, &QAction::triggered, this, [this] {
        if (!menuBar()->actions().isEmpty()) menuBar()->setActiveAction(menuBar()->actions().first());
    });
    addAction(menuKey);
    // The theme goes first with no look yet applied, which gives the native look. SetLook then
    // puts the stored look over it.
    ApplyTheme(StoredTheme(QSettings()));
    SetLook(look_);
    // Installed after BindCommands, so these handlers take effect over the plain bindings, such as
    // the StartPolling one that only reports checked.
    InstallDeviceCommands(*this);
    InstallEditCommands(*this);

    // Every 200 ms the command states, the lock LEDs and the link indicator are read again.
    updateTimer_.setInterval(200);
    connect(&updateTimer_, &QTimer::timeout, this, [this] {
        UpdateCommands();
        UpdateLockIndicators();
        UpdateLinkIndicator();
    });
    updateTimer_.start();
    resize(1100, 720);
    UpdateCommands();
}

// The output sink is detached first so no message reaches the pane while it is destroyed. The
// windows are deleted before the documents because their grids point into the documents.
CMainFrame::~CMainFrame() {
    OutputLogSink::Instance().Attach(nullptr);
    // Windows first (their grids point into the documents), then the documents.
    for (CChildFrame* w : tabs_->Windows()) {
        tabs_->RemoveWindow(w);
        delete w;
    }
    documents_.reset();
}

// ---------------------------------------------------------------- commands

void CMainFrame::BindCommands() {
    auto hasDoc = [this] { return ActiveDocument() != nullptr; };
    // Returns a test for one permission bit: true only when a window is active and TabGroupArea
    // allows that action for it.
    auto tabAllowed = [this](int bit) {
        return [this, bit] { return ActiveWindow() != nullptr && (tabs_->AllowedActions(ActiveWindow()) & bit) != 0; };
    };
    auto bind = [this](int id, std::function<void()> run, std::function<bool()> enabled = {},
                       std::function<bool()> checked = {}) {
        commands_->SetCommandHandler(id, std::move(run), std::move(enabled), std::move(checked));
    };

    // File
    bind(cmd::FileNew, [this] { ShowNewDocumentDialog(); });
    bind(cmd::FileOpen, [this] { OpenWithDialog(); });
    bind(cmd::FileClose, [this] { if (auto* d = ActiveDocument()) CloseDocument(d); }, hasDoc);
    bind(cmd::FileSave, [this] { if (auto* d = ActiveDocument()) SaveDocument(d); },
         [this] { return ActiveDocument() != nullptr && ActiveDocument()->SaveEnabled(); });
    bind(cmd::FileSaveAs, [this] { if (auto* d = ActiveDocument()) SaveDocumentCopy(d); }, hasDoc);
    // Has no action of its own; it is only enabled when a document is active.
    bind(cmd::FilePrintSetup, [] {}, hasDoc);
    bind(cmd::AppExit, [this] { close(); });

    // Edit: the selected rows of the view holding the focus (grid, comparison).
    bind(cmd::EditCopy, [this] { if (RowCopier* c = RowCopier::Of(focusWidget())) c->Copy(); },
         [this] {
             const RowCopier* c = RowCopier::Of(focusWidget());
             return c != nullptr && c->HasSelection();
         });

    // View and windows
    bind(cmd::ViewStatusBar, [this] { statusBar()->setVisible(!statusBar()->isVisible()); }, {},
         [this] { return statusBar()->isVisible(); });
    bind(cmd::WindowNew, [this] { NewWindowOnActive(); }, hasDoc);
    bind(cmd::WindowManager, [this] { ShowWindowManager(); }, hasDoc);

    // Help
    bind(cmd::HelpFinder, [this] { ShowHelp(this); });
    bind(cmd::Help, [this] { ShowHelp(this); });
    bind(cmd::ContextHelp, [] { QWhatsThis::enterWhatsThisMode(); });

    // The device commands get their handlers from the connection and upload
    // dialogs; the polling command shows whether the active document polls.
    bind(cmd::StartPolling, {}, {},
         [this] { return ActiveDocument() != nullptr && ActiveDocument()->Doc().Session().JobRunning(); });

    // Tab groups
    bind(cmd::TabHorizontalGroup, [this] { tabs_->NewGroup(ActiveWindow(), Qt::Vertical); },
         tabAllowed(TabGroupArea::AllowHorizontal));
    bind(cmd::TabVerticalGroup, [this] { tabs_->NewGroup(ActiveWindow(), Qt::Horizontal); },
         tabAllowed(TabGroupArea::AllowVertical));
    bind(cmd::TabNextGroup, [this] { tabs_->MoveToGroup(ActiveWindow(), 1); }, tabAllowed(TabGroupArea::AllowNext));
    bind(cmd::TabPreviousGroup, [this] { tabs_->MoveToGroup(ActiveWindow(), -1); },
         tabAllowed(TabGroupArea::AllowPrevious));
    bind(cmd::TabCancel, [] {});

    // Looks
    for (int id = cmd::LookFirst; id <= cmd::LookLast; ++id)
        bind(id, [this, id] { SetLook(id); }, {}, [this, id] { return look_ == id; });
}

// Shared by the "Вид" submenu and the bars' context menu, so both list the same bars and panes.
void CMainFrame::AddBarList(QMenu* menu) {
    // The toolbars and panes with their visibility, then the customisation item.
    for (QToolBar* bar : customizer_->Bars()) menu->addAction(bar->toggleViewAction());
    menu->addAction(output_->toggleViewAction());
    menu->addAction(traffic_->toggleViewAction());
    menu->addAction(lines_->toggleViewAction());
    menu->addSeparator();
    menu->addAction(Action(cmd::Customize));
    // The names of bars and panes carry no keys (the user names his own bars).
    GiveAccessKeys(menu->actions());
}

// The menu is made with the window as its parent; a new menu is built on every request.
QMenu* CMainFrame::createPopupMenu() {
    // The context menu of the bars lists the same as "Вид" / "Панели инструментов".
    auto* menu = new QMenu(this);
    AddBarList(menu);
    return menu;
}

// Each bar's layout is a list of command ids, where 0 means a separator and an id without an
// action is skipped.
void CMainFrame::BuildToolbars() {
    auto make = [this](const QString& title, const QString& name, int resource) {
        auto* bar = new QToolBar(title, this);
        bar->setObjectName(name);
        bar->setIconSize(QSize(16, 16));
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        for (int id : ToolbarLayout(resource)) {
            if (id == 0) bar->addSeparator();
            else if (QAction* a = Action(id)) bar->addAction(a);
        }
        addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    standardBar_ = make(tr("Стандартная"), QStringLiteral("Standard"), 128);
    deviceBar_ = make(tr("Команды устройства"), QStringLiteral("DeviceCommands"), 165);
}

// The ready label takes stretch 1, so it fills the spare width. The permanent widgets sit on the
// right in the order they are added: link indicator, CAP, NUM, SCRL. Each lock label is sized to
// fit "SCRL", so all three are equally wide.
void CMainFrame::BuildStatusBar() {
    readyLabel_ = new QLabel(tr("Готово"));
    statusBar()->addWidget(readyLabel_, 1);
    linkIndicator_ = new LinkIndicator(this);
    statusBar()->addPermanentWidget(linkIndicator_);
    auto indicator = [this](const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text));
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 12);
        statusBar()->addPermanentWidget(l);
        return l;
    };
    capsLabel_ = indicator("CAP");
    numLabel_ = indicator("NUM");
    scrollLabel_ = indicator("SCRL");
    UpdateLockIndicators();
}

void CMainFrame::UpdateLinkIndicator() {
    nltDocument* d = ActiveDocument();
    linkIndicator_->Follow(d != nullptr ? &d->Doc() : nullptr);
    linkIndicator_->Refresh();
}

// A lock counts as on when any LED directory matching the pattern reports brightness above 0.
// Without such a directory, or without read access, the label stays disabled.
void CMainFrame::UpdateLockIndicators() {
    // Keyboard lock states as the kernel shows them on the keyboard LEDs.
    auto lit = [](const QString& pattern) {
        const QDir leds(QStringLiteral("/sys/class/leds"));
        for (const QString& name : leds.entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
            QFile f(leds.filePath(name) + QStringLiteral("/brightness"));
            if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toInt() > 0) return true;
        }
        return false;
    };
    capsLabel_->setEnabled(lit(QStringLiteral("*capslock")));
    numLabel_->setEnabled(lit(QStringLiteral("*numlock")));
    scrollLabel_->setEnabled(lit(QStringLiteral("*scrolllock")));
}

// Storing the id right away means the next start uses it; UpdateCommands moves the check mark to
// the new look.
void CMainFrame::SetLook(int id) {
    look_ = id;
    tabs_->SetFramedTabs(ApplyLook(id));
    QSettings().setValue(key::ApplicationLook, id);
    UpdateCommands();
}

// ---------------------------------------------------------------- documents' windows

CChildFrame* CMainFrame::ActiveWindow() const { return tabs_->ActiveWindow(); }

void CMainFrame::ActiveWindowChanged() {
    // Shows one menu bar while a document is active and the other when none is.
    commands_->ShowMenuBar(ActiveDocument() != nullptr ? 129 : 128);
    UpdateTitles();
    UpdateCommands();
    emit activeDocumentChanged(ActiveDocument());
}

// A document "a" with unsaved changes and two grid windows gets "a:1*" and "a:2*"; with one grid
// window it gets "a*". Other views take the title, then "*", then their own caption. The main
// window's title follows the active window's.
void CMainFrame::UpdateTitles() {
    for (const auto& doc : documents_->Documents()) {
        // Grid windows are numbered when there are several; other views carry
        // their own caption after the title. A modified document's title ends in "*".
        const QString modified = doc->IsModified() ? QStringLiteral("*") : QString();
        std::vector<CChildFrame*> grids;
        for (CChildFrame* w : WindowsOf(doc.get())) {
            if (w->View() != nullptr) grids.push_back(w);
            else w->setWindowTitle(doc->Title() + modified + w->Caption());
        }
        for (size_t i = 0; i < grids.size(); ++i) {
            QString text = doc->Title();
            if (grids.size() > 1) text += QStringLiteral(":%1").arg(i + 1);
            grids[i]->setWindowTitle(text + modified);
        }
        for (CChildFrame* w : WindowsOf(doc.get())) tabs_->SetTabText(w, w->windowTitle());
    }
    CChildFrame* active = ActiveWindow();
    setWindowTitle(active != nullptr ? active->windowTitle() + QStringLiteral(" - ") + kAppTitle : kAppTitle);
}

// Only windows made here get the grid popup connection; the window is added to the given tab
// group.
CChildFrame* CMainFrame::AddWindow(const std::shared_ptr<nltDocument>& doc, int group) {
    auto* w = new CChildFrame(doc);
    connect(w->View(), &nltGridView::popupMenuRequested, this, &CMainFrame::ShowGridPopup);
    AddChildWindow(w, group);
    return w;
}

void CMainFrame::AddChildWindow(CChildFrame* window, int group) {
    window->setWindowTitle(window->Document()->Title() + window->Caption());
    tabs_->AddWindow(window, group);
    UpdateTitles();
}

// Opens another window on the active document in the same group; returns nullptr when no window is
// active.
CChildFrame* CMainFrame::NewWindowOnActive() {
    CChildFrame* active = ActiveWindow();
    if (active == nullptr) return nullptr;
    return AddWindow(active->Document(), tabs_->GroupOf(active));
}

// ---------------------------------------------------------------- menus shown on demand

void CMainFrame::ShowTabMenu(CChildFrame* window, const QPoint& globalPos, bool dropped) {
    // The tab's window is activated first, so the menu's commands act on it. One menu id is used
    // after a drag and drop and another for a plain click, limited to the actions allowed for that
    // window.
    tabs_->Activate(window);
    QMenu* menu = BuildPopup(dropped ? 133 : 132, tabs_->AllowedActions(window));
    menu->popup(globalPos);
}

void CMainFrame::ShowGridPopup(const QPoint& globalPos) {
    QMenu* menu = BuildPopup(130);
    menu->popup(globalPos);
}

void CMainFrame::ShowWindowManager() {
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Окна"));
    auto* list = new QListWidget(&dialog);
    auto windows = tabs_->Windows();
    for (CChildFrame* w : windows) list->addItem(w->windowTitle());
    list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QPushButton* activate = buttons->addButton(tr("&Активировать"), QDialogButtonBox::AcceptRole);
    QPushButton* closeWindow = buttons->addButton(tr("&Закрыть окно"), QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(activate, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    // Both the window list and the list widget lose the row together, and only when the window
    // actually closed, so row numbers keep matching.
    connect(closeWindow, &QPushButton::clicked, &dialog, [&] {
        int row = list->currentRow();
        if (row < 0 || row >= static_cast<int>(windows.size())) return;
        if (CloseWindow(windows[static_cast<size_t>(row)])) {
            windows.erase(windows.begin() + row);
            delete list->takeItem(row);
        }
    });
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    // Accepting activates the selected window; closing the dialog by the Close button activates
    // nothing.
    if (dialog.exec() == QDialog::Accepted) {
        int row = list->currentRow();
        if (row >= 0 && row < static_cast<int>(windows.size())) tabs_->Activate(windows[static_cast<size_t>(row)]);
    }
}

// ---------------------------------------------------------------- saved state

void CMainFrame::SaveMdiState() const {
    // Each group stores the paths of its saved documents, each path once; unsaved documents are
    // left out, and groups with no paths are dropped. Orientation is stored as 2 for vertical and
    // 1 for horizontal.
    QVariantList groups;
    for (int g = 0; g < tabs_->GroupCount(); ++g) {
        QStringList paths;
        for (CChildFrame* w : tabs_->WindowsOfGroup(g)) {
            QString path = w->Document()->Path();
            if (!path.isEmpty() && !paths.contains(path)) paths << path;
        }
        if (!paths.isEmpty()) groups << paths;
    }
    QSettings settings;
    settings.setValue(key::MdiGroups, groups);
    settings.setValue(key::MdiOrientation, tabs_->GroupOrientation() == Qt::Vertical ? 2 : 1);
    CChildFrame* active = ActiveWindow();
    settings.setValue(key::MdiActive, active != nullptr ? active->Document()->Path() : QString());
}

// Returns false at once when no groups are stored, and otherwise whether any file opened. Groups
// left empty by files that failed to open are removed. ActiveWindowChanged runs at the end so
// menus, titles and commands match the restored windows.
bool CMainFrame::RestoreMdiState() {
    QSettings settings;
    const QVariantList groups = settings.value(key::MdiGroups).toList();
    if (groups.isEmpty()) return false;
    Qt::Orientation orientation = settings.value(key::MdiOrientation, 1).toInt() == 2 ? Qt::Vertical : Qt::Horizontal;
    tabs_->EnsureGroups(static_cast<int>(groups.size()), orientation);
    bool any = false;
    for (qsizetype g = 0; g < groups.size(); ++g)
        for (const QString& path : groups[g].toStringList())
            if (OpenDocumentFile(path, static_cast<int>(g)) != nullptr) any = true;
    tabs_->RemoveEmptyGroups();
    const QString active = settings.value(key::MdiActive).toString();
    for (const auto& doc : documents_->Documents())
        if (doc->Path() == active && !WindowsOf(doc.get()).empty()) tabs_->Activate(WindowsOf(doc.get()).front());
    ActiveWindowChanged();
    return any;
}

void CMainFrame::SaveWorkspace() const {
    QSettings settings;
    settings.setValue(key::MainGeometry, saveGeometry());
    settings.setValue(key::MainState, saveState());
    settings.setValue(key::StatusBarVisible, statusBar()->isVisible());
    customizer_->Save();
}

void CMainFrame::RestoreWorkspace() {
    QSettings settings;
    restoreGeometry(settings.value(key::MainGeometry).toByteArray());
    restoreState(settings.value(key::MainState).toByteArray());
    statusBar()->setVisible(settings.value(key::StatusBarVisible, true).toBool());
}

// The unsaved-changes questions come before the layout is saved, because a save under a new path
// changes what SaveMdiState records. Closing the documents comes last. If it is refused the window
// stays open, but the layout has already been saved.
void CMainFrame::closeEvent(QCloseEvent* event) {
    // The questions about unsaved changes come first: a save under a new name
    // (a device description saved as a document) is what the next start opens.
    if (!documents_->AskToSaveAll()) {
        event->ignore();
        return;
    }
    SaveMdiState();
    SaveWorkspace();
    if (!CloseAllDocuments()) {
        event->ignore();
        return;
    }
    event->accept();
}

// Any drag carrying URLs is accepted here; the drop below opens only the local files among them.
void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) OpenDocumentFile(url.toLocalFile());
    event->acceptProposedAction();
}

}  // namespace nlt
