#include "commands.h"

namespace nlt {

namespace {
MenuEntry Item(int id, const char* text = nullptr) { return {id, text != nullptr ? QString::fromUtf8(text) : QString(), {}}; }
MenuEntry Sep() { return {0, {}, {}}; }
MenuEntry Popup(const char* title, std::vector<MenuEntry> items) { return {kPopup, QString::fromUtf8(title), std::move(items)}; }

MenuEntry ViewMenu() {
    return Popup("&Вид", {Popup("&Toolbars", {Item(cmd::ToolbarList)}), Item(cmd::ViewStatusBar), Sep(),
                          Item(cmd::WriteJournal)});
}
MenuEntry HelpMenu() { return Popup("По&мощь", {Item(cmd::HelpFinder), Sep(), Item(cmd::AppAbout)}); }
std::vector<MenuEntry> TabGroupItems() {
    return {Item(cmd::TabHorizontalGroup), Item(cmd::TabVerticalGroup), Item(cmd::TabNextGroup),
            Item(cmd::TabPreviousGroup)};
}
}  // namespace

std::vector<MenuEntry> MenuLayout(int resource) {
    switch (resource) {
        case 128:
            return {Popup("&Файл", {Item(cmd::FileNew), Item(cmd::FileOpen), Sep(), Item(cmd::Settings), Sep(),
                                   Item(cmd::RecentFileFirst), Sep(), Item(cmd::FileClose), Item(cmd::AppExit)}),
                    ViewMenu(), HelpMenu()};
        case 129:
            return {Popup("&Файл", {Item(cmd::FileNew), Item(cmd::FileOpen), Item(cmd::FileClose), Item(cmd::FileSave),
                                   Item(cmd::FileSaveAs), Item(cmd::Export), Sep(), Item(cmd::FilePrint),
                                   Item(cmd::FilePrintSetup), Item(cmd::FilePrintPreview), Sep(), Item(cmd::Settings),
                                   Sep(), Item(cmd::RecentFileFirst), Sep(), Item(cmd::AppExit)}),
                    Popup("&Правка", {Item(cmd::EditUndo), Sep(), Item(cmd::EditCut), Item(cmd::EditCopy),
                                     Item(cmd::EditPaste)}),
                    Popup("&Операции", {Item(cmd::ScanDevice), Sep(), Item(cmd::CompareDevice), Item(cmd::ReadDevice),
                                       Sep(), Item(cmd::ListenLine), Item(cmd::RecordValues), Sep(),
                                       Popup("&Отладка", {Item(cmd::RequestSize), Item(cmd::RegisterValues)})}),
                    ViewMenu(),
                    Popup("О&кна", {Item(cmd::WindowNew), Item(cmd::WindowCascade), Item(cmd::WindowTile),
                                   Item(cmd::WindowArrange), Item(cmd::WindowSplit), Item(cmd::WindowManager)}),
                    HelpMenu()};
        case 130:
            return {Popup("_POPUP_", {Item(cmd::EditCut, "&Вырезать"), Item(cmd::EditCopy, "&Копировать"),
                                      Item(cmd::EditPaste, "Вст&авить"), Sep(), Item(cmd::Chart)})};
        case 132: {
            std::vector<MenuEntry> items{Item(cmd::FileSave, "&Save"), Item(cmd::FileClose, "&Close"), Sep()};
            for (auto& e : TabGroupItems()) items.push_back(e);
            return {Popup("DUMMY", items)};
        }
        case 133: {
            std::vector<MenuEntry> items = TabGroupItems();
            items.push_back(Sep());
            items.push_back(Item(cmd::TabCancel));
            return {Popup("DUMMY", items)};
        }
        default: return {};
    }
}

std::vector<int> ToolbarLayout(int resource) {
    switch (resource) {
        case 128:
            return {cmd::FileNew,   cmd::FileOpen, cmd::FileSave,    0, cmd::EditCut, cmd::EditCopy, cmd::EditPaste, 0,
                    cmd::FilePrint, cmd::AppAbout, cmd::ContextHelp, 0, cmd::StartPolling, cmd::Upload, cmd::CompareDevice};
        case 165: return {cmd::DeviceCommand};
        default: return {};
    }
}

}  // namespace nlt
