// Command ids of the menus, toolbars and keys, and the layouts of the menus and
// toolbars that are built from the main window's command table.
#pragma once

#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

namespace nlt {

namespace cmd {
enum : int {
    FileNew = 57600,
    FileOpen = 57601,
    FileClose = 57602,
    FileSave = 57603,
    FileSaveAs = 57604,
    FilePrintSetup = 57606,
    FilePrint = 57607,
    FilePrintDirect = 57608,
    FilePrintPreview = 57609,
    RecentFileFirst = 57616,
    RecentFileLast = 57631,
    EditCopy = 57634,
    EditCut = 57635,
    EditPaste = 57637,
    EditUndo = 57643,
    EditRedo = 57644,
    WindowNew = 57648,
    WindowArrange = 57649,
    WindowCascade = 57650,
    WindowTile = 57651,
    WindowSplit = 57653,
    AppAbout = 57664,
    AppExit = 57665,
    HelpFinder = 57667,
    ContextHelp = 57669,
    Help = 57670,
    NextPane = 57680,
    PrevPane = 57681,
    ViewStatusBar = 59393,
    Customize = 32770,
    ToolbarList = 32771,
    WindowManager = 32825,
    LookFirst = 32826,
    LookNative = 32829,
    LookLast = 32838,
    TabVerticalGroup = 32839,
    TabHorizontalGroup = 32840,
    TabPreviousGroup = 32841,
    TabCancel = 32842,
    TabNextGroup = 32843,
    StartPolling = 32860,
    Settings = 32861,
    Upload = 32863,
    Chart = 32864,
    Export = 32869,
    DeviceCommand = 32870,
    RegisterValues = 32871,
    RequestSize = 32874,
    ScanDevice = 32880,
    WriteJournal = 32881,
    CompareDevice = 32882,
    ReadDevice = 32883,
    ListenLine = 32884,
    RecordValues = 32885,
    EditAddParameter = 32886,
    EditAddGroup = 32887,
    EditParameter = 32888,
    EditDuplicate = 32889,
    EditDelete = 32890,
    EditMoveUp = 32891,
    EditMoveDown = 32892,
};
}  // namespace cmd

// One command: described once, from which its actions in menus, toolbars and
// keys are made. A command without a handler is shown disabled.
struct Command {
    int id = 0;
    QString text;     // menu text as stored; "\t" separates the shortcut text
    QString prompt;   // status-bar prompt
    QString tooltip;  // toolbar tooltip
    QIcon icon;
    QList<QKeySequence> keys;
    std::function<void()> run;
    std::function<bool()> enabled;  // empty: enabled whenever run is set
    std::function<bool()> checked;  // set: the action is checkable and shows this state
};

// A menu item: a command (optionally with its own text in this menu), a
// separator (id 0) or a popup with items.
struct MenuEntry {
    int id = 0;
    QString text;                 // popup title, or a text that replaces the command's in this menu
    std::vector<MenuEntry> items; // a popup when not empty (or when id is -1)
};

inline constexpr int kPopup = -1;

// Menu resources: 128 without a document, 129 with a document active, 130 the
// grid's popup menu, 132 and 133 the tab menus.
std::vector<MenuEntry> MenuLayout(int resource);
// Toolbar buttons in order; 0 is a separator.
std::vector<int> ToolbarLayout(int resource);

}  // namespace nlt
