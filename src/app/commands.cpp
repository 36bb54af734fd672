/*
 * Describes the menu layouts as trees of MenuEntry: separators with id 0, command items that may
 * carry their own text, and popups with id kPopup holding child entries. Titles and replacement
 * texts are translated through the "Commands" context when a layout is requested, so each call to
 * MenuLayout yields texts in the current language. Resources 128 and 129 share the View and Help
 * popups, and 132 and 133 share the tab-group items through small builders. ToolbarLayout gives
 * flat id lists with 0 as a separator.
 */
#include "commands.h"

#include <QCoreApplication>

namespace nlt {

namespace {
// Menu texts are marked for translation in the "Commands" context and turn
// into the interface language's texts here.
QString Tr(const char* text) { return QCoreApplication::translate("Commands", text); }
// A null text leaves the item's text empty, so the command's own text is used; a given text is
// translated and replaces it in this menu only.
MenuEntry Item(int id, const char* text = nullptr) { return {id, text != nullptr ? Tr(text) : QString(), {}}; }
// A separator is id 0 with no text and no children, which CommandCategories also skips.
MenuEntry Sep() { return {0, {}, {}}; }
// A popup has id kPopup and a translated title; its children keep their own structure, so popups
// can nest, as Отладка inside Операции does.
MenuEntry Popup(const char* title, std::vector<MenuEntry> items) { return {kPopup, Tr(title), std::move(items)}; }
// The popup menus' resource names: never shown.
MenuEntry Resource(const char* name, std::vector<MenuEntry> items) {
    // Resource names are taken as Latin-1 and never translated, unlike popup titles.
    return {kPopup, QString::fromLatin1(name), std::move(items)};
}

// A fresh copy is built for each of 128 and 129. The toolbar submenu holds only the ToolbarList
// item.
MenuEntry ViewMenu() {
    return Popup(QT_TRANSLATE_NOOP("Commands", "&Вид"),
                 {Popup(QT_TRANSLATE_NOOP("Commands", "&Панели инструментов"), {Item(cmd::ToolbarList)}),
                  Item(cmd::ViewStatusBar), Sep(), Item(cmd::WriteJournal)});
}
MenuEntry HelpMenu() {
    return Popup(QT_TRANSLATE_NOOP("Commands", "По&мощь"), {Item(cmd::HelpFinder), Sep(), Item(cmd::AppAbout)});
}
// Shared by 132 and 133 so that both tab menus list the same four commands in the same order.
std::vector<MenuEntry> TabGroupItems() {
    return {Item(cmd::TabHorizontalGroup), Item(cmd::TabVerticalGroup), Item(cmd::TabNextGroup),
            Item(cmd::TabPreviousGroup)};
}
}  // namespace

// Any resource other than 128, 129, 130, 132 or 133 yields an empty layout.
std::vector<MenuEntry> MenuLayout(int resource) {
    switch (resource) {
        case 128:
            return {Popup(QT_TRANSLATE_NOOP("Commands", "&Файл"),
                          {Item(cmd::FileNew), Item(cmd::FileOpen), Sep(), Item(cmd::Settings), Sep(),
                           Item(cmd::RecentFileFirst), Sep(), Item(cmd::FileClose), Item(cmd::AppExit)}),
                    ViewMenu(), HelpMenu()};
        case 129:
            return {Popup(QT_TRANSLATE_NOOP("Commands", "&Файл"),
                          {Item(cmd::FileNew), Item(cmd::FileOpen), Item(cmd::FileClose), Item(cmd::FileSave),
                           Item(cmd::FileSaveAs), Item(cmd::Export), Sep(), Item(cmd::FilePrint),
                           Item(cmd::FilePrintSetup), Item(cmd::FilePrintPreview), Sep(), Item(cmd::Settings), Sep(),
                           Item(cmd::RecentFileFirst), Sep(), Item(cmd::AppExit)}),
                    Popup(QT_TRANSLATE_NOOP("Commands", "&Правка"),
                          {Item(cmd::EditUndo), Item(cmd::EditRedo), Sep(), Item(cmd::EditCut), Item(cmd::EditCopy),
                           Item(cmd::EditPaste), Sep(), Item(cmd::EditAddParameter), Item(cmd::EditAddGroup),
                           Item(cmd::EditParameter), Item(cmd::EditDuplicate), Item(cmd::EditDelete),
                           Item(cmd::EditMoveUp), Item(cmd::EditMoveDown)}),
                    Popup(QT_TRANSLATE_NOOP("Commands", "&Операции"),
                          {Item(cmd::StartPolling), Item(cmd::Upload), Sep(), Item(cmd::ScanDevice), Sep(),
                           Item(cmd::CompareDevice), Item(cmd::ReadDevice), Sep(),
                           Item(cmd::ListenLine), Item(cmd::RecordValues), Sep(),
                           Popup(QT_TRANSLATE_NOOP("Commands", "&Отладка"),
                                 {Item(cmd::RequestSize), Item(cmd::RegisterValues)})}),
                    ViewMenu(),
                    Popup(QT_TRANSLATE_NOOP("Commands", "О&кна"),
                          {Item(cmd::WindowNew), Item(cmd::WindowCascade), Item(cmd::WindowTile),
                           Item(cmd::WindowArrange), Item(cmd::WindowSplit), Item(cmd::WindowManager)}),
                    HelpMenu()};
        case 130:
            // Cut, copy and paste get texts without the "\tCtrl+..." part here, so this popup
            // shows no shortcut text for them, unlike the Правка menu.
            return {Resource("_POPUP_", {Item(cmd::EditCut, QT_TRANSLATE_NOOP("Commands", "&Вырезать")),
                                         Item(cmd::EditCopy, QT_TRANSLATE_NOOP("Commands", "&Копировать")),
                                         Item(cmd::EditPaste, QT_TRANSLATE_NOOP("Commands", "Вст&авить")), Sep(),
                                         Item(cmd::EditAddParameter), Item(cmd::EditAddGroup),
                                         Item(cmd::EditParameter), Item(cmd::EditDuplicate), Item(cmd::EditDelete),
                                         Item(cmd::EditMoveUp), Item(cmd::EditMoveDown), Sep(),
                                         Item(cmd::Chart)})};
        case 132: {
            // Save and Close likewise get short texts here. The shared tab items are appended
            // after the separator.
            std::vector<MenuEntry> items{Item(cmd::FileSave, QT_TRANSLATE_NOOP("Commands", "&Сохранить")),
                                         Item(cmd::FileClose, QT_TRANSLATE_NOOP("Commands", "&Закрыть")), Sep()};
            for (auto& e : TabGroupItems()) items.push_back(e);
            return {Resource("DUMMY", items)};
        }
        case 133: {
            // Unlike 132, this menu ends with a separator and TabCancel.
            std::vector<MenuEntry> items = TabGroupItems();
            items.push_back(Sep());
            items.push_back(Item(cmd::TabCancel));
            return {Resource("DUMMY", items)};
        }
        default: return {};
    }
}

// 128 has fifteen entries, three of which are separators; 165 has the single DeviceCommand button;
// any other resource has no buttons.
std::vector<int> ToolbarLayout(int resource) {
    switch (resource) {
        case 128:
            return {cmd::FileNew,      cmd::FileOpen, cmd::FileSave,     0,
                    cmd::EditCut,      cmd::EditCopy, cmd::EditPaste,    0,
                    cmd::FilePrint,    cmd::AppAbout, cmd::ContextHelp,  0,
                    cmd::StartPolling, cmd::Upload,   cmd::CompareDevice};
        case 165: return {cmd::DeviceCommand};
        default: return {};
    }
}

}  // namespace nlt
