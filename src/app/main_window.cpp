#include "main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "child_frame.h"
#include "customize/toolbar_customizer.h"
#include "device/device_commands.h"
#include "docio/docio.h"
#include "grid_view.h"
#include "help.h"
#include "icons.h"
#include "link_indicator.h"
#include "looks.h"
#include "new_file_dialog.h"
#include "output_pane.h"
#include "prompts.h"
#include "settings_keys.h"
#include "tab_groups.h"

#ifndef NLT_VERSION
#define NLT_VERSION "1.0.0.1"
#endif

namespace nlt {

namespace {

// "Сохранить как..." has its own filter; the plain Save dialog shows the
// document type's own filter text.
const QString kDocumentFilter = QStringLiteral("Файлы конфигурации NLTConfig (*.nlt)");
const QString kDocumentTypeFilter = QStringLiteral("NLTConfig Files (*.nlt)");
const QString kOpenFilter = QStringLiteral(
    "Документы и описания устройств (*.nlt *.scf);;Файлы конфигурации NLTConfig (*.nlt);;"
    "Файл конфигурации TelmarOPC (*.scf)");
const QString kAppTitle = QStringLiteral("NLTConfig");

QString U(const char* text) { return QString::fromUtf8(text); }

// A command's texts: the framework's standard prompt ("prompt\ntooltip").
Command Make(int id, const char* text, const char* prompt = "", QList<QKeySequence> keys = {}) {
    Command c;
    c.id = id;
    c.text = U(text);
    QString p = U(prompt);
    int nl = p.indexOf(QLatin1Char('\n'));
    c.prompt = nl >= 0 ? p.left(nl) : p;
    c.tooltip = nl >= 0 ? p.mid(nl + 1) : (p.isEmpty() ? QString(c.text).remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) : p);
    c.icon = CommandIcon(id);
    c.keys = std::move(keys);
    return c;
}

// Asks for a document file name to save to, with ".nlt" added when the name has
// no extension; empty when the user cancels.
QString ChooseDocumentName(QWidget* parent, const QString& caption, const QString& initial, const QString& filter) {
    Prompts::FileDialog d;
    d.caption = caption;
    d.initial = initial;
    d.filter = filter;
    d.save = true;
    QString name = Prompts::Current().ChooseFile(parent, d);
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".nlt");
    return name;
}

}  // namespace

QString UserDocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

namespace {

// Writes the document to `path`; on failure shows why and returns false.
bool WriteOrTell(QWidget* parent, const nltDocument* doc, const QString& path) {
    QString error;
    if (doc->WriteTo(path, &error)) return true;
    Prompts::Current().Message(parent, kAppTitle, error);
    return false;
}

}  // namespace

std::vector<Command> CMainFrame::MakeCommandTable() {
    auto hasDoc = [this] { return ActiveDocument() != nullptr; };
    auto tabAllowed = [this](int bit) {
        return [this, bit] { return ActiveWindow() != nullptr && (tabs_->AllowedActions(ActiveWindow()) & bit) != 0; };
    };
    std::vector<Command> t;
    auto add = [&t](Command c, std::function<void()> run = {}, std::function<bool()> enabled = {},
                    std::function<bool()> checked = {}) {
        c.run = std::move(run);
        c.enabled = std::move(enabled);
        c.checked = std::move(checked);
        t.push_back(std::move(c));
    };

    // File. The menu texts name Ctrl+O and Ctrl+S, so those keys open and save
    // as the texts promise.
    add(Make(cmd::FileNew, "&Новый\tCtrl+N", "Create a new document\nNew", {QKeySequence(Qt::CTRL | Qt::Key_N)}),
        [this] { ShowNewDocumentDialog(); });
    add(Make(cmd::FileOpen, "&Открыть...\tCtrl+O", "Open an existing document\nOpen",
             {QKeySequence(Qt::CTRL | Qt::Key_O)}),
        [this] { OpenWithDialog(); });
    add(Make(cmd::FileClose, "&Закрыть", "Close the active document\nClose"),
        [this] { if (auto* d = ActiveDocument()) CloseDocument(d); }, hasDoc);
    add(Make(cmd::FileSave, "&Сохранить\tCtrl+S", "Save the active document\nSave",
             {QKeySequence(Qt::CTRL | Qt::Key_S)}),
        [this] { if (auto* d = ActiveDocument()) SaveDocument(d); },
        [this] { return ActiveDocument() != nullptr && ActiveDocument()->SaveEnabled(); });
    add(Make(cmd::FileSaveAs, "Сохранить &как...", "Save the active document with a new name\nSave As"),
        [this] { if (auto* d = ActiveDocument()) SaveDocumentCopy(d); }, hasDoc);
    add(Make(cmd::Export, "&Экспортировать..."));
    add(Make(cmd::FilePrint, "&Печать", "Print the active document\nPrint"));
    add(Make(cmd::FilePrintSetup, "Настройка пе&чати", "Change the printer and printing options\nPrint Setup"),
        [] {}, hasDoc);
    add(Make(cmd::FilePrintPreview, "П&редварительный просмотр", "Display full pages\nPrint Preview"));
    add(Make(cmd::Settings, "Н&астройки"));
    add(Make(cmd::AppExit, "&Выход", "Quit the application; prompts to save documents\nExit"), [this] { close(); });

    // Edit: offered, never handled.
    add(Make(cmd::EditUndo, "&Undo\tCtrl+Z", "Undo the last action\nUndo",
             {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)}));
    add(Make(cmd::EditCut, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard\nCut",
             {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}));
    add(Make(cmd::EditCopy, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard\nCopy",
             {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}));
    add(Make(cmd::EditPaste, "&Paste\tCtrl+V", "Insert Clipboard contents\nPaste",
             {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}));

    // Operations
    add(Make(cmd::ScanDevice, "&Поиск устройства...",
             "Найти адрес и настройки линии, на которых отвечает устройство\nПоиск устройства"));
    add(Make(cmd::RequestSize, "Установка &размера запроса"));
    add(Make(cmd::RegisterValues, "Установка &значений регистров"));

    // View
    add(Make(cmd::ViewStatusBar, "&Status Bar", "Show or hide the status bar\nToggle StatusBar"),
        [this] { statusBar()->setVisible(!statusBar()->isVisible()); }, {},
        [this] { return statusBar()->isVisible(); });
    add(Make(cmd::Customize, "Customize..."));

    // Windows
    add(Make(cmd::WindowNew, "&New Window", "Open another window for the active document\nNew Window"),
        [this] { NewWindowOnActive(); }, hasDoc);
    add(Make(cmd::WindowCascade, "&Cascade", "Arrange windows so they overlap\nCascade Windows"));
    add(Make(cmd::WindowTile, "&Tile", "Arrange windows as non-overlapping tiles\nTile Windows"));
    add(Make(cmd::WindowArrange, "&Arrange Icons", "Arrange icons at the bottom of the window\nArrange Icons"));
    add(Make(cmd::WindowSplit, "S&plit", "Split the active window into panes\nSplit"));
    add(Make(cmd::WindowManager, "&Windows...", "Manage the open windows\nWindows"), [this] { ShowWindowManager(); },
        hasDoc);
    add(Make(cmd::NextPane, "", "Switch to the next window pane\nNext Pane", {QKeySequence(Qt::Key_F6)}));
    add(Make(cmd::PrevPane, "", "Switch back to the previous window pane\nPrevious Pane",
             {QKeySequence(Qt::SHIFT | Qt::Key_F6)}));

    // Help
    add(Make(cmd::HelpFinder, "&Help Topics", "List Help topics\nHelp Topics"), [this] { ShowHelp(this); });
    add(Make(cmd::Help, "", "Display help for current task or command\nHelp", {QKeySequence(Qt::Key_F1)}),
        [this] { ShowHelp(this); });
    add(Make(cmd::ContextHelp, "", "Display help for clicked buttons, menus and windows\nHelp",
             {QKeySequence(Qt::SHIFT | Qt::Key_F1)}),
        [] { QWhatsThis::enterWhatsThisMode(); });
    // The About box itself is installed with the device commands.
    add(Make(cmd::AppAbout, "&О программе...", "Display program information, version number and copyright\nAbout"));

    // Device commands: handlers come with the connection and upload dialogs.
    add(Make(cmd::StartPolling, "", "Начать опрос устройства\nНачать опрос устройства"), {}, {},
        [this] { return ActiveDocument() != nullptr && ActiveDocument()->Doc().Session().pollingActive() != 0; });
    add(Make(cmd::Upload, "", "Загрузить параметры в устроство\nЗагрузить параметры в устроство"));
    add(Make(cmd::DeviceCommand, ""));
    add(Make(cmd::Chart, "Построить &график параметра"));

    // Tab groups
    add(Make(cmd::TabHorizontalGroup, "New &Horizontal Tab Group"),
        [this] { tabs_->NewGroup(ActiveWindow(), Qt::Vertical); }, tabAllowed(TabGroupArea::AllowHorizontal));
    add(Make(cmd::TabVerticalGroup, "New &Vertical Tab Group"),
        [this] { tabs_->NewGroup(ActiveWindow(), Qt::Horizontal); }, tabAllowed(TabGroupArea::AllowVertical));
    add(Make(cmd::TabNextGroup, "Move to Ne&xt Tab Group"), [this] { tabs_->MoveToGroup(ActiveWindow(), 1); },
        tabAllowed(TabGroupArea::AllowNext));
    add(Make(cmd::TabPreviousGroup, "Move to P&revious Tab Group"),
        [this] { tabs_->MoveToGroup(ActiveWindow(), -1); }, tabAllowed(TabGroupArea::AllowPrevious));
    add(Make(cmd::TabCancel, "&Cancel"), [] {});

    // Looks: offered in no menu; the stored "ApplicationLook" chooses one.
    for (int id = cmd::LookFirst; id <= cmd::LookLast; ++id)
        add(Make(id, FindLook(id)->label), [this, id] { SetLook(id); }, {}, [this, id] { return look_ == id; });
    return t;
}

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(kAppTitle);
    setWindowIcon(ApplicationIcon());
    setAcceptDrops(true);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

    QSettings settings;
    look_ = settings.value(key::ApplicationLook, cmd::LookNative).toInt();
    for (int i = 1; i <= kRecentFileCount; ++i) {
        QString f = settings.value(key::RecentFile(i)).toString();
        if (!f.isEmpty()) recent_ << f;
    }

    tabs_ = new TabGroupArea(this);
    setCentralWidget(tabs_);
    connect(tabs_, &TabGroupArea::activeWindowChanged, this, &CMainFrame::ActiveWindowChanged);
    connect(tabs_, &TabGroupArea::closeRequested, this, [this](CChildFrame* w) { CloseWindow(w); });
    connect(tabs_, &TabGroupArea::tabMenuRequested, this, &CMainFrame::ShowTabMenu);

    for (Command& c : MakeCommandTable()) commands_[c.id] = std::move(c);
    CreateActions();
    BuildToolbars();
    customizer_ = new ToolbarCustomizer(*this, standardBar_, deviceBar_);
    BuildStatusBar();

    output_ = new COutputBar(this);
    addDockWidget(Qt::BottomDockWidgetArea, output_);
    resizeDocks({output_}, {150}, Qt::Vertical);
    OutputLogSink::Instance().Attach(output_);

    BuildMenus();
    // F10 takes the keyboard to the menu bar, opening its first menu.
    auto* menuKey = new QAction(this);
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    menuKey->setShortcutContext(Qt::WindowShortcut);
    connect(menuKey, &QAction::triggered, this, [this] {
        if (!menuBar()->actions().isEmpty()) menuBar()->setActiveAction(menuBar()->actions().first());
    });
    addAction(menuKey);
    SetLook(look_);
    InstallDeviceCommands(*this);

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

CMainFrame::~CMainFrame() {
    OutputLogSink::Instance().Attach(nullptr);
    // Windows first (their grids point into the documents), then the documents.
    for (CChildFrame* w : tabs_->Windows()) {
        tabs_->RemoveWindow(w);
        delete w;
    }
    documents_.clear();
}

// ---------------------------------------------------------------- commands

void CMainFrame::CreateActions() {
    for (auto& [id, c] : commands_) {
        auto* a = new QAction(c.icon, c.text, this);
        // A toolbar button shows the command's name, without its keys.
        if (!c.text.isEmpty()) a->setIconText(QString(c.text).section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')));
        a->setStatusTip(c.prompt);
        a->setToolTip(c.tooltip);
        a->setShortcuts(c.keys);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setCheckable(static_cast<bool>(c.checked));
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id = id] { RunCommand(id); });
        addAction(a);  // keys work even when no menu shows the command
        actions_[id] = a;
    }
    auto* looks = new QActionGroup(this);
    for (int id = cmd::LookFirst; id <= cmd::LookLast; ++id) looks->addAction(actions_[id]);
}

QAction* CMainFrame::Action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

const Command* CMainFrame::FindCommand(int id) const {
    auto it = commands_.find(id);
    return it == commands_.end() ? nullptr : &it->second;
}

void CMainFrame::SetCommandHandler(int id, std::function<void()> run, std::function<bool()> enabled,
                                   std::function<bool()> checked) {
    Command& c = commands_[id];
    c.id = id;
    c.run = std::move(run);
    c.enabled = std::move(enabled);
    if (checked) c.checked = std::move(checked);
    if (QAction* a = Action(id)) a->setCheckable(static_cast<bool>(c.checked));
    UpdateCommands();
}

void CMainFrame::UpdateCommands() {
    auto state = [this](int id, bool& enabled, bool& checked) {
        const Command& c = commands_[id];
        enabled = static_cast<bool>(c.run) && (!c.enabled || c.enabled());
        checked = c.checked ? c.checked() : false;
    };
    for (auto& [id, a] : actions_) {
        bool enabled, checked;
        state(id, enabled, checked);
        if (a->isEnabled() != enabled) a->setEnabled(enabled);
        if (a->isCheckable() && a->isChecked() != checked) a->setChecked(checked);
    }
    for (auto it = proxies_.begin(); it != proxies_.end();) {
        if (it->second.isNull()) {
            it = proxies_.erase(it);
            continue;
        }
        bool enabled, checked;
        state(it->first, enabled, checked);
        it->second->setEnabled(enabled);
        ++it;
    }
}

bool CMainFrame::RunCommand(int id) {
    UpdateCommands();
    QAction* a = Action(id);
    const Command* c = FindCommand(id);
    if (a == nullptr || c == nullptr || !a->isEnabled() || !c->run) return false;
    c->run();
    UpdateCommands();
    return true;
}

void CMainFrame::FillMenu(QMenu* menu, const std::vector<MenuEntry>& items, int allowedTabActions) {
    for (const MenuEntry& e : items) {
        if (e.id == kPopup || !e.items.empty()) {
            QMenu* sub = menu->addMenu(e.text);
            FillMenu(sub, e.items, allowedTabActions);
            continue;
        }
        if (e.id == 0) {
            menu->addSeparator();
            continue;
        }
        switch (e.id) {
            case cmd::TabVerticalGroup:
                if (!(allowedTabActions & TabGroupArea::AllowVertical)) continue;
                break;
            case cmd::TabHorizontalGroup:
                if (!(allowedTabActions & TabGroupArea::AllowHorizontal)) continue;
                break;
            case cmd::TabPreviousGroup:
                if (!(allowedTabActions & TabGroupArea::AllowPrevious)) continue;
                break;
            case cmd::TabNextGroup:
                if (!(allowedTabActions & TabGroupArea::AllowNext)) continue;
                break;
            default: break;
        }
        if (e.id == cmd::ToolbarList) {
            // The list follows the toolbars the user makes and deletes.
            AddBarList(menu);
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                menu->clear();
                AddBarList(menu);
            });
            continue;
        }
        if (e.id == cmd::RecentFileFirst) {
            if (recent_.isEmpty()) {
                QAction* none = menu->addAction(QStringLiteral("Recent File"));
                none->setEnabled(false);
                continue;
            }
            for (int i = 0; i < recent_.size() && i < kRecentFileCount; ++i) {
                QString path = recent_[i];
                QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)));
                a->setStatusTip(QStringLiteral("Open this document"));
                a->setData(cmd::RecentFileFirst + i);
                connect(a, &QAction::triggered, this, [this, path] { OpenDocumentFile(path); });
            }
            continue;
        }
        QAction* a = Action(e.id);
        if (a == nullptr) continue;
        if (e.text.isEmpty()) {
            menu->addAction(a);
        } else {
            // The same command under this menu's own text.
            auto* proxy = new QAction(a->icon(), e.text, menu);
            proxy->setStatusTip(a->statusTip());
            proxy->setData(e.id);
            proxy->setEnabled(a->isEnabled());
            connect(proxy, &QAction::triggered, this, [this, id = e.id] { RunCommand(id); });
            menu->addAction(proxy);
            proxies_.emplace_back(e.id, proxy);
        }
    }
}

void CMainFrame::AddBarList(QMenu* menu) {
    // The toolbars and panes with their visibility, then the customisation item.
    for (QToolBar* bar : customizer_->Bars()) menu->addAction(bar->toggleViewAction());
    menu->addAction(output_->toggleViewAction());
    menu->addSeparator();
    menu->addAction(Action(cmd::Customize));
}

QMenu* CMainFrame::createPopupMenu() {
    // The context menu of the bars lists the same as "Вид" / "&Toolbars".
    auto* menu = new QMenu(this);
    AddBarList(menu);
    return menu;
}

void CMainFrame::BuildMenus() {
    for (int slot = 0; slot < 2; ++slot) {
        for (QMenu* m : menuBarMenus_[slot]) m->deleteLater();
        menuBarMenus_[slot].clear();
        for (const MenuEntry& top : MenuLayout(slot == 0 ? 128 : 129)) {
            auto* m = new QMenu(top.text, this);
            FillMenu(m, top.items, 0xF);
            menuBarMenus_[slot] << m;
        }
    }
    int shown = menuResource_ != 0 ? menuResource_ : 128;
    menuResource_ = 0;
    ShowMenuBar(shown);
}

void CMainFrame::ShowMenuBar(int resource) {
    if (resource == menuResource_) return;
    menuResource_ = resource;
    menuBar()->clear();
    for (QMenu* m : menuBarMenus_[resource == 128 ? 0 : 1]) menuBar()->addMenu(m);
}

QMenu* CMainFrame::BuildPopup(int resource, int allowedTabActions) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuEntry& top : MenuLayout(resource)) FillMenu(menu, top.items, allowedTabActions);
    UpdateCommands();
    return menu;
}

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
    standardBar_ = make(QStringLiteral("Standard"), QStringLiteral("Standard"), 128);
    deviceBar_ = make(QStringLiteral("Команды устройства"), QStringLiteral("DeviceCommands"), 165);
}

void CMainFrame::BuildStatusBar() {
    readyLabel_ = new QLabel(QStringLiteral("Ready"));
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

void CMainFrame::SetLook(int id) {
    look_ = id;
    tabs_->SetFramedTabs(ApplyLook(id));
    QSettings().setValue(key::ApplicationLook, id);
    UpdateCommands();
}

// ---------------------------------------------------------------- documents

CChildFrame* CMainFrame::ActiveWindow() const { return tabs_->ActiveWindow(); }

nltDocument* CMainFrame::ActiveDocument() const {
    CChildFrame* w = ActiveWindow();
    return w != nullptr ? w->Document().get() : nullptr;
}

std::vector<CChildFrame*> CMainFrame::WindowsOf(const nltDocument* doc) const {
    std::vector<CChildFrame*> windows;
    for (CChildFrame* w : tabs_->Windows())
        if (w->Document().get() == doc) windows.push_back(w);
    return windows;
}

void CMainFrame::ActiveWindowChanged() {
    ShowMenuBar(ActiveDocument() != nullptr ? 129 : 128);
    UpdateTitles();
    UpdateCommands();
    emit activeDocumentChanged(ActiveDocument());
}

void CMainFrame::UpdateTitles() {
    for (const auto& doc : documents_) {
        // Grid windows are numbered when there are several; other views carry
        // their own caption after the title.
        std::vector<CChildFrame*> grids;
        for (CChildFrame* w : WindowsOf(doc.get())) {
            if (w->View() != nullptr) grids.push_back(w);
            else w->setWindowTitle(doc->Title() + w->Caption());
        }
        for (size_t i = 0; i < grids.size(); ++i) {
            QString text = doc->Title();
            if (grids.size() > 1) text += QStringLiteral(":%1").arg(i + 1);
            grids[i]->setWindowTitle(text);
        }
        for (CChildFrame* w : WindowsOf(doc.get())) tabs_->SetTabText(w, w->windowTitle());
    }
    CChildFrame* active = ActiveWindow();
    setWindowTitle(active != nullptr ? active->windowTitle() + QStringLiteral(" - ") + kAppTitle : kAppTitle);
}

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

CChildFrame* CMainFrame::OpenDocumentFile(const QString& path, int group) {
    QString full = QFileInfo(path).absoluteFilePath();
    for (const auto& doc : documents_) {
        if (doc->Path() == full) {
            auto windows = WindowsOf(doc.get());
            if (!windows.empty()) {
                tabs_->Activate(windows.front());
                return windows.front();
            }
        }
    }
    auto doc = std::make_shared<nltDocument>();
    QString error;
    if (!doc->Open(full, &error)) {
        RemoveRecentFile(full);
        Prompts::Current().Message(this, kAppTitle, error);
        return nullptr;
    }
    connect(doc.get(), &nltDocument::stateChanged, this, &CMainFrame::UpdateTitles);
    documents_.push_back(doc);
    AddRecentFile(full);
    return AddWindow(doc, group);
}

CChildFrame* CMainFrame::NewUntitledDocument() {
    auto doc = std::make_shared<nltDocument>();
    doc->SetUntitled(++untitledCounter_);
    connect(doc.get(), &nltDocument::stateChanged, this, &CMainFrame::UpdateTitles);
    documents_.push_back(doc);
    return AddWindow(doc, -1);
}

CChildFrame* CMainFrame::NewWindowOnActive() {
    CChildFrame* active = ActiveWindow();
    if (active == nullptr) return nullptr;
    return AddWindow(active->Document(), tabs_->GroupOf(active));
}

void CMainFrame::ShowNewDocumentDialog() {
    for (;;) {
        dlgNewFile dialog(isVisible() ? this : nullptr);
        const int result = dialog.exec();
        // "Открыть...": a file dialog; cancelling it comes back here.
        if (dialog.OpenRequested()) {
            if (OpenWithDialog()) return;
            continue;
        }
        if (result != QDialog::Accepted || dialog.ChosenFile().isEmpty()) return;
        if (CChildFrame* w = OpenDocumentFile(QDir::current().filePath(dialog.ChosenFile()))) w->View()->FillGrid();
        return;
    }
}

bool CMainFrame::OpenWithDialog() {
    Prompts::FileDialog d;
    d.caption = QStringLiteral("Открыть");
    d.filter = kOpenFilter;
    QString path = Prompts::Current().ChooseFile(this, d);
    if (path.isEmpty()) return false;
    OpenDocumentFile(path);
    return true;
}

bool CMainFrame::WriteWithDialog(nltDocument* doc, bool replacePath) {
    // Propose a name: the document's own (as ".nlt" when it came from ".scf"),
    // else its title up to the first ':', '/' or '\' with ".nlt".
    QString proposed = doc->Path();
    if (doc->OpenedFromScf()) {
        // A device description (often from the library, which the user may not
        // write) is saved as the user's own document.
        QString base = QFileInfo(proposed).fileName();
        base.replace(QStringLiteral(".scf"), QString());
        proposed = QDir(UserDocumentsFolder()).filePath(base + QStringLiteral(".nlt"));
    } else if (proposed.isEmpty()) {
        QString title = doc->Title();
        int cut = title.indexOf(QRegularExpression(QStringLiteral("[:/\\\\]")));
        if (cut >= 0) title.truncate(cut);
        proposed = title + QStringLiteral(".nlt");
    }
    const QString name = ChooseDocumentName(this, QStringLiteral("Сохранить"), proposed, kDocumentTypeFilter);
    if (name.isEmpty()) return false;
    // A document is never written where it would be read as an OPC-server configuration.
    if (DocumentKindForPath(QFile::encodeName(name).toStdString()) == DocumentFileKind::OpcConfiguration) {
        Prompts::Current().Message(this, kAppTitle, QStringLiteral("Error"));
        return false;
    }
    if (!WriteOrTell(this, doc, name)) return false;
    if (replacePath) {
        doc->SetPath(QFileInfo(name).absoluteFilePath());
        AddRecentFile(doc->Path());
    }
    doc->SetModified(false);
    return true;
}

bool CMainFrame::SaveDocument(nltDocument* doc) {
    const QString path = doc->Path();
    QFileInfo fi(path);
    if (!path.isEmpty() && !doc->OpenedFromScf() && fi.exists() && fi.isWritable()) {
        if (!WriteOrTell(this, doc, path)) return false;
        doc->SetModified(false);
        return true;
    }
    return WriteWithDialog(doc, true);
}

bool CMainFrame::SaveDocumentCopy(nltDocument* doc) {
    const QString path = doc->Path();
    const QString name = ChooseDocumentName(this, QStringLiteral("Сохранить как..."),
                                            path.left(path.lastIndexOf(QLatin1Char('/')) + 1), kDocumentFilter);
    if (name.isEmpty()) return false;
    if (!QFileInfo(name).fileName().contains(QStringLiteral(".nlt"))) {
        Prompts::Current().Message(this, kAppTitle, QStringLiteral("Error"));
        return false;
    }
    return WriteOrTell(this, doc, name);
}

bool CMainFrame::CloseDocument(nltDocument* doc) {
    if (doc->IsModified()) {
        auto answer = Prompts::Current().AskYesNoCancel(this, kAppTitle,
                                                        QStringLiteral("Save changes to %1?").arg(doc->Title()));
        if (answer == Prompts::Answer::Cancel) return false;
        if (answer == Prompts::Answer::Yes && !SaveDocument(doc)) return false;
    }
    // The job ends before the windows and the data go.
    doc->Doc().Session().StopAndWait();
    std::shared_ptr<nltDocument> keep;
    for (auto it = documents_.begin(); it != documents_.end(); ++it)
        if (it->get() == doc) {
            keep = *it;
            documents_.erase(it);
            break;
        }
    for (CChildFrame* w : WindowsOf(doc)) {
        tabs_->RemoveWindow(w);
        delete w;
    }
    UpdateTitles();
    ActiveWindowChanged();
    return true;
}

bool CMainFrame::CloseWindow(CChildFrame* window) {
    if (window == nullptr) return false;
    if (WindowsOf(window->Document().get()).size() > 1) {
        tabs_->RemoveWindow(window);
        delete window;
        UpdateTitles();
        ActiveWindowChanged();
        return true;
    }
    return CloseDocument(window->Document().get());
}

bool CMainFrame::CloseAllDocuments() {
    while (!documents_.empty()) {
        auto doc = documents_.front();
        auto windows = WindowsOf(doc.get());
        if (!windows.empty()) tabs_->Activate(windows.front());
        if (!CloseDocument(doc.get())) return false;
    }
    return true;
}

// ---------------------------------------------------------------- menus shown on demand

void CMainFrame::ShowTabMenu(CChildFrame* window, const QPoint& globalPos, bool dropped) {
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
    dialog.setWindowTitle(QStringLiteral("Windows"));
    auto* list = new QListWidget(&dialog);
    auto windows = tabs_->Windows();
    for (CChildFrame* w : windows) list->addItem(w->windowTitle());
    list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QPushButton* activate = buttons->addButton(QStringLiteral("&Activate"), QDialogButtonBox::AcceptRole);
    QPushButton* closeWindow = buttons->addButton(QStringLiteral("&Close Window"), QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(activate, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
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
    if (dialog.exec() == QDialog::Accepted) {
        int row = list->currentRow();
        if (row >= 0 && row < static_cast<int>(windows.size())) tabs_->Activate(windows[static_cast<size_t>(row)]);
    }
}

// ---------------------------------------------------------------- recent files and state

void CMainFrame::AddRecentFile(const QString& path) {
    recent_.removeAll(path);
    recent_.prepend(path);
    while (recent_.size() > kRecentFileCount) recent_.removeLast();
    QSettings settings;
    for (int i = 1; i <= kRecentFileCount; ++i) {
        if (i <= recent_.size()) settings.setValue(key::RecentFile(i), recent_[i - 1]);
        else settings.remove(key::RecentFile(i));
    }
    BuildMenus();
}

void CMainFrame::RemoveRecentFile(const QString& path) {
    if (!recent_.contains(path)) return;
    recent_.removeAll(path);
    QSettings settings;
    for (int i = 1; i <= kRecentFileCount; ++i) {
        if (i <= recent_.size()) settings.setValue(key::RecentFile(i), recent_[i - 1]);
        else settings.remove(key::RecentFile(i));
    }
    BuildMenus();
}

void CMainFrame::SaveMdiState() const {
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
    for (const auto& doc : documents_)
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

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The questions about unsaved changes come first: a save under a new name
    // (a device description saved as a document) is what the next start opens.
    for (const auto& doc : Documents()) {
        if (!doc->IsModified()) continue;
        auto windows = WindowsOf(doc.get());
        if (!windows.empty()) tabs_->Activate(windows.front());
        const auto answer = Prompts::Current().AskYesNoCancel(
            this, kAppTitle, QStringLiteral("Save changes to %1?").arg(doc->Title()));
        if (answer == Prompts::Answer::Cancel || (answer == Prompts::Answer::Yes && !SaveDocument(doc.get()))) {
            event->ignore();
            return;
        }
        doc->SetModified(false);  // answered: not asked again while closing
    }
    SaveMdiState();
    SaveWorkspace();
    if (!CloseAllDocuments()) {
        event->ignore();
        return;
    }
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) OpenDocumentFile(url.toLocalFile());
    event->acceptProposedAction();
}

}  // namespace nlt
