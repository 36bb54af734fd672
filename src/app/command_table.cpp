/*
 * Builds the main window's command table: one Command per id with its translated menu text,
 * status-bar prompt, tooltip, icon and key list, pushed in menu-section order and ending with the
 * looks. QT_TRANSLATE_NOOP only marks each literal for extraction into the "Commands" context and
 * yields it unchanged. Make does the lookup with QCoreApplication::translate at call time, so the
 * texts come out in whatever language the installed translator gives when CommandTable runs. Build
 * then splits the prompt and derives the tooltip. No entry gets run, enabled or checked here, so
 * every command leaves this file without a handler.
 */
#include "command_table.h"

#include <QCoreApplication>

#include "icons.h"
#include "looks.h"

namespace nlt {

namespace {

// A command's texts: the framework's standard prompt ("prompt\ntooltip").
Command Build(int id, const QString& text, const QString& prompt, QList<QKeySequence> keys) {
    // Only id, texts, icon and keys are filled; run, enabled and checked stay empty until the
    // window assigns handlers.
    Command c;
    c.id = id;
    c.text = text;
    // The split happens at the first newline only: "Создать новый документ\nСоздать" gives the
    // prompt "Создать новый документ" and the tooltip "Создать"; any later newlines stay in the
    // tooltip.
    int nl = prompt.indexOf(QLatin1Char('\n'));
    c.prompt = nl >= 0 ? prompt.left(nl) : prompt;
    // Without a newline the whole prompt is both prompt and tooltip. With an empty prompt the
    // tooltip is the menu text with every '&' removed and cut at the first tab:
    // "&Экспортировать..." gives "Экспортировать...", and "&Новый\tCtrl+N" would give "Новый". The
    // tooltip is empty only when text and prompt are both empty.
    c.tooltip = nl >= 0 ? prompt.mid(nl + 1)
                        : (prompt.isEmpty() ? QString(c.text).remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0)
                                            : prompt);
    // The icon depends on the id alone, not on any of the texts.
    c.icon = CommandIcon(id);
    // These sequences are what get bound; the "\tCtrl+N" part of a menu text is only displayed. A
    // changed key must therefore be changed in both places, or the menu will name a key that does
    // nothing.
    c.keys = std::move(keys);
    return c;
}

// A command whose texts are marked for translation in the "Commands" context:
// they turn into the interface language's texts here.
Command Make(int id, const char* text, const char* prompt = "", QList<QKeySequence> keys = {}) {
    // An empty literal skips the translation lookup and becomes an empty QString. This keeps
    // entries such as NextPane, whose text is "", without a menu text, so their tooltip comes from
    // the second line of the prompt.
    auto tr = [](const char* source) {
        return *source != '\0' ? QCoreApplication::translate("Commands", source) : QString();
    };
    return Build(id, tr(text), tr(prompt), std::move(keys));
}

}  // namespace

// Each call builds a new vector. Its order is the push order below: File, Edit, Operations, View,
// Windows, Help, device commands, tab groups, then the looks.
std::vector<Command> CommandTable() {
    std::vector<Command> t;
    // File. The menu texts name Ctrl+O and Ctrl+S, so those keys open and save
    // as the texts promise.
    t.push_back(Make(cmd::FileNew, QT_TRANSLATE_NOOP("Commands", "&Новый\tCtrl+N"),
                     QT_TRANSLATE_NOOP("Commands", "Создать новый документ\nСоздать"),
                     {QKeySequence(Qt::CTRL | Qt::Key_N)}));
    t.push_back(Make(cmd::FileOpen, QT_TRANSLATE_NOOP("Commands", "&Открыть...\tCtrl+O"),
                     QT_TRANSLATE_NOOP("Commands", "Открыть существующий документ\nОткрыть"),
                     {QKeySequence(Qt::CTRL | Qt::Key_O)}));
    t.push_back(Make(cmd::FileClose, QT_TRANSLATE_NOOP("Commands", "&Закрыть"),
                     QT_TRANSLATE_NOOP("Commands", "Закрыть активный документ\nЗакрыть")));
    t.push_back(Make(cmd::FileSave, QT_TRANSLATE_NOOP("Commands", "&Сохранить\tCtrl+S"),
                     QT_TRANSLATE_NOOP("Commands", "Сохранить активный документ\nСохранить"),
                     {QKeySequence(Qt::CTRL | Qt::Key_S)}));
    t.push_back(Make(cmd::FileSaveAs, QT_TRANSLATE_NOOP("Commands", "Сохранить &как..."),
                     QT_TRANSLATE_NOOP("Commands", "Сохранить активный документ под новым именем\nСохранить как")));
    // With no prompt, the prompt stays empty and the tooltip becomes "Экспортировать..." from the
    // menu text.
    t.push_back(Make(cmd::Export, QT_TRANSLATE_NOOP("Commands", "&Экспортировать...")));
    t.push_back(Make(cmd::ImportRegisterMap, QT_TRANSLATE_NOOP("Commands", "&Импорт карты регистров (CSV)..."),
                     QT_TRANSLATE_NOOP("Commands", "Создать документ из карты регистров в CSV\nИмпорт карты регистров")));
    t.push_back(Make(cmd::ExportRegisterMap, QT_TRANSLATE_NOOP("Commands", "Экспорт карты ре&гистров (CSV)..."),
                     QT_TRANSLATE_NOOP("Commands", "Записать параметры документа картой регистров в CSV\nЭкспорт карты регистров")));
    t.push_back(Make(cmd::FilePrint, QT_TRANSLATE_NOOP("Commands", "&Печать"),
                     QT_TRANSLATE_NOOP("Commands", "Напечатать активный документ\nПечать")));
    t.push_back(Make(cmd::FilePrintSetup, QT_TRANSLATE_NOOP("Commands", "Настройка пе&чати"),
                     QT_TRANSLATE_NOOP("Commands", "Выбрать принтер и параметры печати\nНастройка печати")));
    t.push_back(Make(cmd::FilePrintPreview, QT_TRANSLATE_NOOP("Commands", "П&редварительный просмотр"),
                     QT_TRANSLATE_NOOP("Commands", "Показать страницы целиком\nПредварительный просмотр")));
    // Settings has neither prompt nor keys; it is reached through the File menus of both 128 and
    // 129.
    t.push_back(Make(cmd::Settings, QT_TRANSLATE_NOOP("Commands", "Н&астройки")));
    t.push_back(Make(cmd::AppExit, QT_TRANSLATE_NOOP("Commands", "&Выход"),
                     QT_TRANSLATE_NOOP("Commands", "Выйти из программы, предложив сохранить документы\nВыход")));

    // Edit: copying is handled by the main window, undo, redo and the editing
    // of parameters by the document editor; cutting and pasting are offered, never handled.
    t.push_back(Make(cmd::EditUndo, QT_TRANSLATE_NOOP("Commands", "&Отменить\tCtrl+Z"),
                     QT_TRANSLATE_NOOP("Commands", "Отменить последнее действие\nОтменить"),
                     {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)}));
    // Ctrl+Shift+Z also redoes, and Alt+Backspace also undoes (bound just above); the menu texts
    // show only the first key of each.
    t.push_back(Make(cmd::EditRedo, QT_TRANSLATE_NOOP("Commands", "&Повторить\tCtrl+Y"),
                     QT_TRANSLATE_NOOP("Commands", "Повторить отменённое действие\nПовторить"),
                     {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
    // Insert alone adds a parameter, which is a different sequence from Ctrl+Insert (copy) and
    // Shift+Insert (paste) below, so the three do not collide.
    t.push_back(Make(cmd::EditAddParameter, QT_TRANSLATE_NOOP("Commands", "&Добавить параметр...\tIns"),
                     QT_TRANSLATE_NOOP("Commands", "Добавить параметр после выбранного\nДобавить параметр"),
                     {QKeySequence(Qt::Key_Insert)}));
    t.push_back(Make(cmd::EditAddGroup, QT_TRANSLATE_NOOP("Commands", "Добавить г&руппу..."),
                     QT_TRANSLATE_NOOP("Commands", "Добавить группу параметров с её первым параметром\nДобавить группу")));
    // Both Alt+Return on the main keyboard and Alt+Enter on the keypad (Qt::Key_Enter) are bound,
    // so either one edits the selected parameter.
    t.push_back(Make(cmd::EditParameter, QT_TRANSLATE_NOOP("Commands", "&Изменить параметр...\tAlt+Enter"),
                     QT_TRANSLATE_NOOP("Commands", "Изменить поля выбранного параметра или имя группы\nИзменить параметр"),
                     {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)}));
    t.push_back(Make(cmd::EditDuplicate, QT_TRANSLATE_NOOP("Commands", "Ду&блировать\tCtrl+D"),
                     QT_TRANSLATE_NOOP("Commands", "Добавить копии выбранных параметров или групп\nДублировать"),
                     {QKeySequence(Qt::CTRL | Qt::Key_D)}));
    // Plain Delete deletes, while Shift+Delete is bound to cut below; the modifier keeps the two
    // apart.
    t.push_back(Make(cmd::EditDelete, QT_TRANSLATE_NOOP("Commands", "&Удалить\tDel"),
                     QT_TRANSLATE_NOOP("Commands", "Удалить выбранные параметры или группы\nУдалить"),
                     {QKeySequence(Qt::Key_Delete)}));
    t.push_back(Make(cmd::EditMoveUp, QT_TRANSLATE_NOOP("Commands", "Переместить вв&ерх\tAlt+Up"),
                     QT_TRANSLATE_NOOP("Commands", "Переместить выбранное на одно место вверх\nПереместить вверх"),
                     {QKeySequence(Qt::ALT | Qt::Key_Up)}));
    t.push_back(Make(cmd::EditMoveDown, QT_TRANSLATE_NOOP("Commands", "Переместить в&низ\tAlt+Down"),
                     QT_TRANSLATE_NOOP("Commands", "Переместить выбранное на одно место вниз\nПереместить вниз"),
                     {QKeySequence(Qt::ALT | Qt::Key_Down)}));
    // The second sequence in each of cut, copy and paste gives the Shift+Delete, Ctrl+Insert and
    // Shift+Insert alternates beside Ctrl+X, Ctrl+C and Ctrl+V.
    t.push_back(Make(cmd::EditCut, QT_TRANSLATE_NOOP("Commands", "&Вырезать\tCtrl+X"),
                     QT_TRANSLATE_NOOP("Commands", "Вырезать выделенное и поместить в буфер обмена\nВырезать"),
                     {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}));
    t.push_back(Make(cmd::EditCopy, QT_TRANSLATE_NOOP("Commands", "&Копировать\tCtrl+C"),
                     QT_TRANSLATE_NOOP("Commands", "Копировать выделенное в буфер обмена\nКопировать"),
                     {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}));
    t.push_back(Make(cmd::EditPaste, QT_TRANSLATE_NOOP("Commands", "Вст&авить\tCtrl+V"),
                     QT_TRANSLATE_NOOP("Commands", "Вставить содержимое буфера обмена\nВставить"),
                     {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}));

    // Operations
    t.push_back(
        Make(cmd::ScanDevice, QT_TRANSLATE_NOOP("Commands", "&Поиск устройства..."),
             QT_TRANSLATE_NOOP("Commands",
                               "Найти адрес и настройки линии, на которых отвечает устройство\nПоиск устройства")));
    t.push_back(
        Make(cmd::CompareDevice, QT_TRANSLATE_NOOP("Commands", "&Сравнить с устройством"),
             QT_TRANSLATE_NOOP(
                 "Commands",
                 "Прочитать параметры устройства и сравнить их со значениями документа\nСравнить с устройством")));
    t.push_back(Make(
        cmd::ReadDevice, QT_TRANSLATE_NOOP("Commands", "П&рочитать из устройства"),
        QT_TRANSLATE_NOOP("Commands", "Прочитать все параметры из устройства в документ\nПрочитать из устройства")));
    t.push_back(
        Make(cmd::ListenLine, QT_TRANSLATE_NOOP("Commands", "Прослушивание &линии..."),
             QT_TRANSLATE_NOOP("Commands",
                               "Показать обмен на линии, которую опрашивает другой мастер, ничего не передавая\n"
                               "Прослушивание линии")));
    t.push_back(Make(
        cmd::RecordValues, QT_TRANSLATE_NOOP("Commands", "Записывать значения в &файл..."),
        QT_TRANSLATE_NOOP("Commands",
                          "Записывать значения параметров в файл CSV, пока идёт опрос\nЗаписывать значения в файл")));
    // RequestSize and RegisterValues have only a menu text; they sit in the Отладка submenu of
    // Операции, so their prompt is empty and their tooltip is the menu text without '&'.
    t.push_back(Make(cmd::RequestSize, QT_TRANSLATE_NOOP("Commands", "Установка &размера запроса")));
    t.push_back(Make(cmd::RegisterValues, QT_TRANSLATE_NOOP("Commands", "Установка &значений регистров")));

    // View
    t.push_back(Make(cmd::ViewStatusBar, QT_TRANSLATE_NOOP("Commands", "&Строка состояния"),
                     QT_TRANSLATE_NOOP("Commands", "Показать или скрыть строку состояния\nСтрока состояния")));
    // Customize appears in no menu layout, so CommandCategories files it under "Прочие".
    t.push_back(Make(cmd::Customize, QT_TRANSLATE_NOOP("Commands", "&Настройка...")));
    t.push_back(Make(cmd::WriteJournal, QT_TRANSLATE_NOOP("Commands", "&Журнал изменений"),
                     QT_TRANSLATE_NOOP("Commands", "Показать значения, записанные в устройства\nЖурнал изменений")));

    // Windows
    t.push_back(Make(cmd::WindowNew, QT_TRANSLATE_NOOP("Commands", "&Новое окно"),
                     QT_TRANSLATE_NOOP("Commands", "Открыть ещё одно окно для активного документа\nНовое окно")));
    // The tooltip differs from the menu text here: "Окна каскадом" against "&Каскадом", so that
    // the toolbar hint names what is arranged.
    t.push_back(Make(cmd::WindowCascade, QT_TRANSLATE_NOOP("Commands", "&Каскадом"),
                     QT_TRANSLATE_NOOP("Commands", "Расположить окна каскадом\nОкна каскадом")));
    t.push_back(Make(cmd::WindowTile, QT_TRANSLATE_NOOP("Commands", "&Мозаикой"),
                     QT_TRANSLATE_NOOP("Commands", "Расположить окна мозаикой, без перекрытия\nОкна мозаикой")));
    t.push_back(Make(cmd::WindowArrange, QT_TRANSLATE_NOOP("Commands", "&Упорядочить значки"),
                     QT_TRANSLATE_NOOP("Commands", "Упорядочить значки в нижней части окна\nУпорядочить значки")));
    t.push_back(Make(cmd::WindowSplit, QT_TRANSLATE_NOOP("Commands", "&Разделить"),
                     QT_TRANSLATE_NOOP("Commands", "Разделить активное окно на области\nРазделить")));
    t.push_back(Make(cmd::WindowManager, QT_TRANSLATE_NOOP("Commands", "&Окна..."),
                     QT_TRANSLATE_NOOP("Commands", "Управление открытыми окнами\nОкна")));
    // NextPane and PrevPane have no menu text and appear in no menu; they are reached only by F6
    // and Shift+F6, and their names come from the tooltip.
    t.push_back(Make(cmd::NextPane, "",
                     QT_TRANSLATE_NOOP("Commands", "Перейти к следующей области окна\nСледующая область"),
                     {QKeySequence(Qt::Key_F6)}));
    t.push_back(Make(cmd::PrevPane, "",
                     QT_TRANSLATE_NOOP("Commands", "Вернуться к предыдущей области окна\nПредыдущая область"),
                     {QKeySequence(Qt::SHIFT | Qt::Key_F6)}));

    // Help
    t.push_back(Make(cmd::HelpFinder, QT_TRANSLATE_NOOP("Commands", "&Вызов справки"),
                     QT_TRANSLATE_NOOP("Commands", "Показать разделы справки\nВызов справки")));
    // Help (F1) and ContextHelp (Shift+F1) share the tooltip "Справка", but only ContextHelp is on
    // toolbar 128.
    t.push_back(Make(cmd::Help, "",
                     QT_TRANSLATE_NOOP("Commands", "Показать справку по текущей задаче или команде\nСправка"),
                     {QKeySequence(Qt::Key_F1)}));
    t.push_back(Make(cmd::ContextHelp, "",
                     QT_TRANSLATE_NOOP("Commands", "Показать справку по выбранной кнопке, меню или окну\nСправка"),
                     {QKeySequence(Qt::SHIFT | Qt::Key_F1)}));
    // The About box itself is installed with the device commands.
    t.push_back(Make(
        cmd::AppAbout, QT_TRANSLATE_NOOP("Commands", "&О программе..."),
        QT_TRANSLATE_NOOP("Commands", "Показать сведения о программе, номер версии и авторские права\nО программе")));

    // Device commands: handlers come with the connection and upload dialogs.
    // In the Операции menu too, with keys, so that both are reached without a mouse.
    t.push_back(Make(cmd::StartPolling, QT_TRANSLATE_NOOP("Commands", "&Начать опрос устройства\tF5"),
                     QT_TRANSLATE_NOOP("Commands", "Начать опрос устройства\nНачать опрос устройства"),
                     {QKeySequence(Qt::Key_F5)}));
    // Upload is bound to Ctrl+U and also appears on toolbar 128 and in the Операции menu.
    t.push_back(Make(cmd::Upload, QT_TRANSLATE_NOOP("Commands", "&Загрузить параметры в устройство...\tCtrl+U"),
                     QT_TRANSLATE_NOOP("Commands", "Загрузить параметры в устроство\nЗагрузить параметры в устроство"),
                     {QKeySequence(Qt::CTRL | Qt::Key_U)}));
    // DeviceCommand has no menu text and is the only button of toolbar 165; its name and tooltip
    // come from the prompt.
    t.push_back(Make(cmd::DeviceCommand, "", QT_TRANSLATE_NOOP("Commands", "Команды устройства\nКоманды устройства")));
    // Chart appears only in the grid's popup, resource 130.
    t.push_back(Make(cmd::Chart, QT_TRANSLATE_NOOP("Commands", "Построить &график параметра")));

    // Tab groups
    t.push_back(Make(cmd::TabHorizontalGroup, QT_TRANSLATE_NOOP("Commands", "Новая &горизонтальная группа вкладок")));
    // The four tab-group commands are used only by the tab popups 132 and 133. TabCancel, at the
    // end of this block, appears only in 133.
    t.push_back(Make(cmd::TabVerticalGroup, QT_TRANSLATE_NOOP("Commands", "Новая &вертикальная группа вкладок")));
    t.push_back(Make(cmd::TabNextGroup, QT_TRANSLATE_NOOP("Commands", "Перенести в с&ледующую группу вкладок")));
    t.push_back(Make(cmd::TabPreviousGroup, QT_TRANSLATE_NOOP("Commands", "Перенести в п&редыдущую группу вкладок")));
    t.push_back(Make(cmd::TabCancel, QT_TRANSLATE_NOOP("Commands", "&Отмена")));

    // Looks: offered in no menu; the stored "ApplicationLook" chooses one.
    for (int id = cmd::LookFirst; id <= cmd::LookLast; ++id)
        t.push_back(Build(id, LookLabel(id), QString(), {}));
    // The looks were appended just above, LookFirst through LookLast inclusive, which is 13 ids.
    // They go through Build directly because LookLabel already yields a QString. Their empty
    // prompt makes each tooltip the label without '&'.
    return t;
}

}  // namespace nlt
