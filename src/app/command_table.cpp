#include "command_table.h"

#include "icons.h"
#include "looks.h"

namespace nlt {

namespace {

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

}  // namespace

std::vector<Command> CommandTable() {
    std::vector<Command> t;
    // File. The menu texts name Ctrl+O and Ctrl+S, so those keys open and save
    // as the texts promise.
    t.push_back(Make(cmd::FileNew, "&Новый\tCtrl+N", "Create a new document\nNew", {QKeySequence(Qt::CTRL | Qt::Key_N)}));
    t.push_back(Make(cmd::FileOpen, "&Открыть...\tCtrl+O", "Open an existing document\nOpen",
                 {QKeySequence(Qt::CTRL | Qt::Key_O)}));
    t.push_back(Make(cmd::FileClose, "&Закрыть", "Close the active document\nClose"));
    t.push_back(Make(cmd::FileSave, "&Сохранить\tCtrl+S", "Save the active document\nSave",
                 {QKeySequence(Qt::CTRL | Qt::Key_S)}));
    t.push_back(Make(cmd::FileSaveAs, "Сохранить &как...", "Save the active document with a new name\nSave As"));
    t.push_back(Make(cmd::Export, "&Экспортировать..."));
    t.push_back(Make(cmd::FilePrint, "&Печать", "Print the active document\nPrint"));
    t.push_back(Make(cmd::FilePrintSetup, "Настройка пе&чати", "Change the printer and printing options\nPrint Setup"));
    t.push_back(Make(cmd::FilePrintPreview, "П&редварительный просмотр", "Display full pages\nPrint Preview"));
    t.push_back(Make(cmd::Settings, "Н&астройки"));
    t.push_back(Make(cmd::AppExit, "&Выход", "Quit the application; prompts to save documents\nExit"));

    // Edit: offered, never handled.
    t.push_back(Make(cmd::EditUndo, "&Undo\tCtrl+Z", "Undo the last action\nUndo",
                 {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)}));
    t.push_back(Make(cmd::EditCut, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard\nCut",
                 {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}));
    t.push_back(Make(cmd::EditCopy, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard\nCopy",
                 {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}));
    t.push_back(Make(cmd::EditPaste, "&Paste\tCtrl+V", "Insert Clipboard contents\nPaste",
                 {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}));

    // Operations
    t.push_back(Make(cmd::ScanDevice, "&Поиск устройства...",
                 "Найти адрес и настройки линии, на которых отвечает устройство\nПоиск устройства"));
    t.push_back(Make(cmd::CompareDevice, "&Сравнить с устройством",
                     "Прочитать параметры устройства и сравнить их со значениями документа\nСравнить с устройством"));
    t.push_back(Make(cmd::ReadDevice, "П&рочитать из устройства",
                     "Прочитать все параметры из устройства в документ\nПрочитать из устройства"));
    t.push_back(Make(cmd::ListenLine, "Прослушивание &линии...",
                     "Показать обмен на линии, которую опрашивает другой мастер, ничего не передавая\n"
                     "Прослушивание линии"));
    t.push_back(Make(cmd::RecordValues, "Записывать значения в &файл...",
                     "Записывать значения параметров в файл CSV, пока идёт опрос\nЗаписывать значения в файл"));
    t.push_back(Make(cmd::RequestSize, "Установка &размера запроса"));
    t.push_back(Make(cmd::RegisterValues, "Установка &значений регистров"));

    // View
    t.push_back(Make(cmd::ViewStatusBar, "&Status Bar", "Show or hide the status bar\nToggle StatusBar"));
    t.push_back(Make(cmd::Customize, "Customize..."));
    t.push_back(Make(cmd::WriteJournal, "&Журнал изменений",
                     "Показать значения, записанные в устройства\nЖурнал изменений"));

    // Windows
    t.push_back(Make(cmd::WindowNew, "&New Window", "Open another window for the active document\nNew Window"));
    t.push_back(Make(cmd::WindowCascade, "&Cascade", "Arrange windows so they overlap\nCascade Windows"));
    t.push_back(Make(cmd::WindowTile, "&Tile", "Arrange windows as non-overlapping tiles\nTile Windows"));
    t.push_back(Make(cmd::WindowArrange, "&Arrange Icons", "Arrange icons at the bottom of the window\nArrange Icons"));
    t.push_back(Make(cmd::WindowSplit, "S&plit", "Split the active window into panes\nSplit"));
    t.push_back(Make(cmd::WindowManager, "&Windows...", "Manage the open windows\nWindows"));
    t.push_back(Make(cmd::NextPane, "", "Switch to the next window pane\nNext Pane", {QKeySequence(Qt::Key_F6)}));
    t.push_back(Make(cmd::PrevPane, "", "Switch back to the previous window pane\nPrevious Pane",
                 {QKeySequence(Qt::SHIFT | Qt::Key_F6)}));

    // Help
    t.push_back(Make(cmd::HelpFinder, "&Help Topics", "List Help topics\nHelp Topics"));
    t.push_back(Make(cmd::Help, "", "Display help for current task or command\nHelp", {QKeySequence(Qt::Key_F1)}));
    t.push_back(Make(cmd::ContextHelp, "", "Display help for clicked buttons, menus and windows\nHelp",
                 {QKeySequence(Qt::SHIFT | Qt::Key_F1)}));
    // The About box itself is installed with the device commands.
    t.push_back(Make(cmd::AppAbout, "&О программе...", "Display program information, version number and copyright\nAbout"));

    // Device commands: handlers come with the connection and upload dialogs.
    t.push_back(Make(cmd::StartPolling, "", "Начать опрос устройства\nНачать опрос устройства"));
    t.push_back(Make(cmd::Upload, "", "Загрузить параметры в устроство\nЗагрузить параметры в устроство"));
    t.push_back(Make(cmd::DeviceCommand, ""));
    t.push_back(Make(cmd::Chart, "Построить &график параметра"));

    // Tab groups
    t.push_back(Make(cmd::TabHorizontalGroup, "New &Horizontal Tab Group"));
    t.push_back(Make(cmd::TabVerticalGroup, "New &Vertical Tab Group"));
    t.push_back(Make(cmd::TabNextGroup, "Move to Ne&xt Tab Group"));
    t.push_back(Make(cmd::TabPreviousGroup, "Move to P&revious Tab Group"));
    t.push_back(Make(cmd::TabCancel, "&Cancel"));

    // Looks: offered in no menu; the stored "ApplicationLook" chooses one.
    for (int id = cmd::LookFirst; id <= cmd::LookLast; ++id) t.push_back(Make(id, FindLook(id)->label));
    return t;
}

}  // namespace nlt
