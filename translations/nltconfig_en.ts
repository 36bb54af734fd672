<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>nlt::CAboutDlg</name>
    <message>
        <source>ОШИБКА ПОЛУЧЕНИЯ ВЕРСИИ ФАЙЛА</source>
        <translation>ERROR RETRIEVING FILE VERSION</translation>
    </message>
    <message>
        <source>Qt %1 (собрано с Qt %2)</source>
        <translation>Qt %1 (built with Qt %2)</translation>
    </message>
    <message>
        <source>О программе NLTConfig</source>
        <translation>About NLTConfig</translation>
    </message>
    <message>
        <source>Разработчики: участники проекта NLTConfig</source>
        <translation>Developers: the NLTConfig project contributors</translation>
    </message>
    <message>
        <source>Дата сборки: %1</source>
        <translation>Build date: %1</translation>
    </message>
</context>
<context>
    <name>nlt::CommandCatalog</name>
    <message>
        <source>Прочие</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>Все команды</source>
        <translation>All Commands</translation>
    </message>
    <message>
        <source>Команда %1</source>
        <translation>Command %1</translation>
    </message>
</context>
<context>
    <name>nlt::CommandKeys</name>
    <message>
        <source>Настройка</source>
        <translation>Customize</translation>
    </message>
    <message>
        <source>Сочетание клавиш %1 уже назначено команде «%2».</source>
        <translation>%1 is already assigned to the command &quot;%2&quot;.</translation>
    </message>
</context>
<context>
    <name>nlt::CustomizeDialog</name>
    <message>
        <source>Настройка</source>
        <translation>Customize</translation>
    </message>
    <message>
        <source>Панели инструментов</source>
        <translation>Toolbars</translation>
    </message>
    <message>
        <source>Команды</source>
        <translation>Commands</translation>
    </message>
    <message>
        <source>Клавиатура</source>
        <translation>Keyboard</translation>
    </message>
    <message>
        <source>Создать...</source>
        <translation>New...</translation>
    </message>
    <message>
        <source>Переименовать...</source>
        <translation>Rename...</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Сбросить</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Панели инструментов:</source>
        <translation>Toolbars:</translation>
    </message>
    <message>
        <source>Новая панель инструментов</source>
        <translation>New Toolbar</translation>
    </message>
    <message>
        <source>Имя панели инструментов:</source>
        <translation>Toolbar name:</translation>
    </message>
    <message>
        <source>Настраиваемая %1</source>
        <translation>Custom %1</translation>
    </message>
    <message>
        <source>Переименование панели инструментов</source>
        <translation>Rename Toolbar</translation>
    </message>
    <message>
        <source>Категории:</source>
        <translation>Categories:</translation>
    </message>
    <message>
        <source>Команды:</source>
        <translation>Commands:</translation>
    </message>
    <message>
        <source>Перетащите команду на панель инструментов, чтобы добавить кнопку. Перетащите кнопку с панели, чтобы удалить её, или в другое место, чтобы переместить.</source>
        <translation>Drag a command onto a toolbar to add a button. Drag a button off its toolbar to remove it, or to another place to move it.</translation>
    </message>
    <message>
        <source>Пользовательский значок %1</source>
        <translation>User image %1</translation>
    </message>
    <message>
        <source>Пользовательские значки (перетащите значок на кнопку пользовательской панели):</source>
        <translation>User images (drag one onto a button of a user-defined toolbar):</translation>
    </message>
    <message>
        <source>Назначить</source>
        <translation>Assign</translation>
    </message>
    <message>
        <source>Сбросить все</source>
        <translation>Reset All</translation>
    </message>
    <message>
        <source>Категория:</source>
        <translation>Category:</translation>
    </message>
    <message>
        <source>Текущие сочетания клавиш:</source>
        <translation>Current keys:</translation>
    </message>
    <message>
        <source>Новое сочетание клавиш:</source>
        <translation>Press new shortcut key:</translation>
    </message>
    <message>
        <source>Удалить</source>
        <comment>shortcut key</comment>
        <translation>Remove</translation>
    </message>
</context>
<context>
    <name>nlt::DeviceReadCommand</name>
    <message>
        <source>Сравнение с устройством</source>
        <translation>Comparison with the device</translation>
    </message>
    <message>
        <source>Чтение из устройства</source>
        <translation>Reading from the device</translation>
    </message>
    <message>
        <source>идёт загрузка параметров в устройство</source>
        <translation>parameters are being uploaded to the device</translation>
    </message>
    <message>
        <source>идёт чтение параметров из устройства</source>
        <translation>parameters are being read from the device</translation>
    </message>
    <message>
        <source>идёт опрос устройства</source>
        <translation>the device is being polled</translation>
    </message>
    <message>
        <source>Сравнение с устройством: чтение параметров (%1)...</source>
        <translation>Comparison with the device: reading parameters (%1)...</translation>
    </message>
    <message>
        <source>Чтение параметров из устройства (%1)...</source>
        <translation>Reading parameters from the device (%1)...</translation>
    </message>
    <message>
        <source>%1 не началось: %2</source>
        <translation>%1 did not start: %2</translation>
    </message>
    <message>
        <source>%1 не выполнено: не удалось открыть линию устройства%2.</source>
        <translation>%1 failed: the device&apos;s line could not be opened%2.</translation>
    </message>
    <message>
        <source>%1 остановлено</source>
        <translation>%1 stopped</translation>
    </message>
    <message>
        <source>Прочитано из устройства параметров: %1.</source>
        <translation>Parameters read from the device: %1.</translation>
    </message>
    <message>
        <source>Не ответили: %1 (перечислены в окне вывода); в документе у них прежние значения.</source>
        <translation>No answer from %1 (listed in the output pane); they keep their previous values in the document.</translation>
    </message>
    <message>
        <source>%1 невозможно: для этого документа %2. Остановите опрос и повторите.</source>
        <translation>%1 is not possible: %2 for this document. Stop polling and try again.</translation>
    </message>
    <message>
        <source>%1 невозможно: для этого документа %2. Дождитесь окончания.</source>
        <translation>%1 is not possible: %2 for this document. Wait until it finishes.</translation>
    </message>
</context>
<context>
    <name>nlt::DocumentList</name>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Документы и описания устройств (*.nlt *.scf);;Файлы конфигурации NLTConfig (*.nlt);;Файл конфигурации TelmarOPC (*.scf)</source>
        <translation>Documents and device descriptions (*.nlt *.scf);;NLTConfig configuration files (*.nlt);;TelmarOPC configuration file (*.scf)</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Файлы NLTConfig (*.nlt)</source>
        <translation>NLTConfig Files (*.nlt)</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Сохранить как...</source>
        <translation>Save As...</translation>
    </message>
    <message>
        <source>Файлы конфигурации NLTConfig (*.nlt)</source>
        <translation>NLTConfig configuration files (*.nlt)</translation>
    </message>
    <message>
        <source>Сохранить изменения в %1?</source>
        <translation>Save changes to %1?</translation>
    </message>
</context>
<context>
    <name>nlt::ExportCommand</name>
    <message>
        <source>Текстовый файл (*.txt)</source>
        <translation>Text file (*.txt)</translation>
    </message>
    <message>
        <source>Файл конфигурации TelmarOPC (*.scf)</source>
        <translation>TelmarOPC configuration file (*.scf)</translation>
    </message>
    <message>
        <source>Экспортировать...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>неизвестный тип файла</source>
        <translation>unknown file type</translation>
    </message>
    <message>
        <source>Не удалось записать файл %1.
%2</source>
        <translation>Could not write the file %1.
%2</translation>
    </message>
</context>
<context>
    <name>nlt::GridPrinter</name>
    <message>
        <source>%1, cтраница %2</source>
        <translation>%1, page %2</translation>
    </message>
    <message>
        <source>Предварительный просмотр</source>
        <translation>Print Preview</translation>
    </message>
    <message>
        <source>Печать</source>
        <translation>Print</translation>
    </message>
</context>
<context>
    <name>nlt::Help</name>
    <message>
        <source>Справка не установлена: страница руководства nltconfig(1) не найдена.</source>
        <translation>Help is not installed: the manual page nltconfig(1) was not found.</translation>
    </message>
    <message>
        <source>Справка NLTConfig</source>
        <translation>NLTConfig Help</translation>
    </message>
</context>
<context>
    <name>nlt::IntField</name>
    <message>
        <source>Введите целое число.</source>
        <translation>Enter an integer.</translation>
    </message>
    <message>
        <source>Введите целое число от %1 до %2.</source>
        <translation>Enter an integer between %1 and %2.</translation>
    </message>
</context>
<context>
    <name>nlt::Looks</name>
    <message>
        <source>Вид Office 2000</source>
        <translation>Office 2000 Look</translation>
    </message>
    <message>
        <source>Вид Office XP</source>
        <translation>Office XP Look</translation>
    </message>
    <message>
        <source>Вид Office 2003</source>
        <translation>Office 2003 Look</translation>
    </message>
    <message>
        <source>Стандартный вид Windows</source>
        <translation>Windows Native Look</translation>
    </message>
    <message>
        <source>Вид VS 2005</source>
        <translation>VS 2005 Look</translation>
    </message>
    <message>
        <source>Вид Office 2007 (синий)</source>
        <translation>Office 2007 Look (Blue)</translation>
    </message>
    <message>
        <source>Вид Office 2007 (чёрный)</source>
        <translation>Office 2007 Look (Black)</translation>
    </message>
    <message>
        <source>Вид Office 2007 (серебристый)</source>
        <translation>Office 2007 Look (Silver)</translation>
    </message>
    <message>
        <source>Вид Office 2007 (бирюзовый)</source>
        <translation>Office 2007 Look (Aqua)</translation>
    </message>
    <message>
        <source>Вид VS 2008</source>
        <translation>VS 2008 Look</translation>
    </message>
    <message>
        <source>Вид VS 2010</source>
        <translation>VS 2010 Look</translation>
    </message>
    <message>
        <source>Вид Office 2010</source>
        <translation>Office 2010 Look</translation>
    </message>
    <message>
        <source>Вид Windows 7</source>
        <translation>Windows 7 Look</translation>
    </message>
</context>
<context>
    <name>nlt::OkCancelButtons</name>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>nlt::PortEnumeration</name>
    <message>
        <source>Последовательный порт</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>Преобразователь USB - COM</source>
        <translation>USB to serial adapter</translation>
    </message>
    <message>
        <source>USB-устройство CDC ACM</source>
        <translation>USB CDC ACM device</translation>
    </message>
</context>
<context>
    <name>nlt::PortMapDialog</name>
    <message>
        <source>Назначение номера порта</source>
        <translation>Assign a Port Number</translation>
    </message>
    <message>
        <source>Укажите устройство последовательного порта и номер COM-порта,
под которым оно будет показано в списке портов.</source>
        <translation>Choose a serial port device and the COM port number
under which it will be shown in the port list.</translation>
    </message>
    <message>
        <source>/dev/serial/by-id/... или /dev/pts/N</source>
        <translation>/dev/serial/by-id/... or /dev/pts/N</translation>
    </message>
    <message>
        <source>Устройство:</source>
        <translation>Device:</translation>
    </message>
    <message>
        <source>Номер порта:</source>
        <translation>Port number:</translation>
    </message>
    <message>
        <source>Укажите путь к устройству.</source>
        <translation>Enter the device path.</translation>
    </message>
    <message>
        <source>Устройство %1 не найдено.</source>
        <translation>Device %1 not found.</translation>
    </message>
</context>
<context>
    <name>nlt::RecentFiles</name>
    <message>
        <source>Недавние файлы</source>
        <translation>Recent File</translation>
    </message>
    <message>
        <source>Открыть этот документ</source>
        <translation>Open this document</translation>
    </message>
</context>
<context>
    <name>nlt::ToolbarCustomizer</name>
    <message>
        <source>Параметры панели инструментов</source>
        <translation>Toolbar Options</translation>
    </message>
    <message>
        <source>Настройка</source>
        <translation>Customize</translation>
    </message>
    <message>
        <source>Больше панелей создать нельзя: пользовательских панелей инструментов может быть не более %1.</source>
        <translation>No more toolbars can be created: %1 user-defined toolbars is the most.</translation>
    </message>
    <message>
        <source>Добавить или удалить кнопки</source>
        <translation>Add or Remove Buttons</translation>
    </message>
    <message>
        <source>Сбросить панель</source>
        <translation>Reset Toolbar</translation>
    </message>
</context>
<context>
    <name>nlt::ToolbarLayout</name>
    <message>
        <source>Настраиваемая %1</source>
        <translation>Custom %1</translation>
    </message>
</context>
<context>
    <name>nlt::dlgNewFile</name>
    <message>
        <source>Создать новый документ...</source>
        <translation>Create a New Document...</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Файлы *.scf не найдены. Поиск в папках:
%1</source>
        <translation>No *.scf files found. Folders searched:
%1</translation>
    </message>
    <message>
        <source>Открыть...</source>
        <translation>Open...</translation>
    </message>
</context>
<context>
    <name>nlt::dlgWriteJournal</name>
    <message>
        <source>Журнал изменений</source>
        <translation>Change Log</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Документ</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>Линия</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Устройство</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Параметр</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>Было</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>Записано</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>Результат</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Журнал не ведётся</source>
        <translation>No change log is kept</translation>
    </message>
</context>
<context>
    <name>nlt::nltCompareModel</name>
    <message>
        <source>Группа параметров</source>
        <translation>Parameter Group</translation>
    </message>
    <message>
        <source>Имя параметра</source>
        <translation>Parameter Name</translation>
    </message>
    <message>
        <source>Значение в документе</source>
        <translation>Value in Document</translation>
    </message>
    <message>
        <source>Значение в устройстве</source>
        <translation>Value in Device</translation>
    </message>
    <message>
        <source>нет ответа</source>
        <translation>no answer</translation>
    </message>
    <message>
        <source>не читается</source>
        <translation>not readable</translation>
    </message>
</context>
<context>
    <name>nlt::nltCompareView</name>
    <message>
        <source>Только различия</source>
        <translation>Differences only</translation>
    </message>
    <message>
        <source>Записать в устройство</source>
        <translation>Write to Device</translation>
    </message>
    <message>
        <source>Записать значения документа выбранных строк (или всех различий) в устройство</source>
        <translation>Write the document&apos;s values of the selected rows (or of all differences) to the device</translation>
    </message>
    <message>
        <source>Взять из устройства</source>
        <translation>Take from Device</translation>
    </message>
    <message>
        <source>Записать в документ значения устройства выбранных строк (или всех различий)</source>
        <translation>Write the device&apos;s values of the selected rows (or of all differences) into the document</translation>
    </message>
    <message>
        <source>Прочитано в %1. Параметров: %2, различий: %3, нет ответа: %4</source>
        <translation>Read at %1. Parameters: %2, differences: %3, no answer: %4</translation>
    </message>
</context>
<context>
    <name>nlt::nltConfigDlg</name>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Уровень отладочных сообщений:</source>
        <translation>Debug message level:</translation>
    </message>
    <message>
        <source>Язык интерфейса:</source>
        <translation>Interface language:</translation>
    </message>
    <message>
        <source>Системный</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Язык изменится при следующем запуске программы.</source>
        <translation>The language changes the next time the program starts.</translation>
    </message>
</context>
<context>
    <name>nlt::nltGridModel</name>
    <message>
        <source>Группа параметров</source>
        <translation>Parameter Group</translation>
    </message>
    <message>
        <source>Адрес Modbus</source>
        <translation>Modbus Address</translation>
    </message>
    <message>
        <source>Номер параметра</source>
        <translation>Parameter Number</translation>
    </message>
    <message>
        <source>Имя параметра</source>
        <translation>Parameter Name</translation>
    </message>
    <message>
        <source>Значение параметра</source>
        <translation>Parameter Value</translation>
    </message>
    <message>
        <source>Диапазон значений</source>
        <translation>Value Range</translation>
    </message>
    <message>
        <source>Комментарий</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>Значение не читалось с устройства с открытия документа</source>
        <translation>The value has not been read from the device since the document was opened</translation>
    </message>
    <message>
        <source>Последнее чтение не удалось; удачное чтение: %1</source>
        <translation>The last read failed; last good read: %1</translation>
    </message>
    <message>
        <source>Прочитано: %1</source>
        <translation>Read: %1</translation>
    </message>
</context>
<context>
    <name>nlt::ppNetwork</name>
    <message>
        <source>Имя узла, адрес IPv4 или IPv6</source>
        <translation>Host name, IPv4 or IPv6 address</translation>
    </message>
    <message>
        <source>Миллисекунды, от 100 до 9999</source>
        <translation>Milliseconds, from 100 to 9999</translation>
    </message>
    <message>
        <source>IP-адрес:</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>Порт:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Протокол:</source>
        <translation>Protocol:</translation>
    </message>
    <message>
        <source>Номер прибора:</source>
        <translation>Device number:</translation>
    </message>
    <message>
        <source>Тайм-аут ответа:</source>
        <translation>Reply timeout:</translation>
    </message>
    <message>
        <source>мс</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>Modbus RTU поверх TCP</source>
        <translation>Modbus RTU over TCP</translation>
    </message>
    <message>
        <source>Введите IP-адрес или имя узла.</source>
        <translation>Enter an IP address or a host name.</translation>
    </message>
</context>
<context>
    <name>nlt::ppSerial</name>
    <message>
        <source>Назначить номер другому устройству...</source>
        <translation>Assign a number to another device...</translation>
    </message>
    <message>
        <source>Порт COM%1 нельзя использовать: номер порта должен быть от 1 до 255.</source>
        <translation>Port COM%1 cannot be used: the port number must be from 1 to 255.</translation>
    </message>
    <message>
        <source>Завершать приём ответа сразу после полного кадра</source>
        <translation>End the reply as soon as a complete frame has arrived</translation>
    </message>
    <message>
        <source>Не ждать тайм-аут тишины после ответа с верной контрольной суммой: опрос идёт быстрее</source>
        <translation>Do not wait for the silence timeout after a reply with a correct checksum: polling goes faster</translation>
    </message>
    <message>
        <source>Порт:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Скорость:</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>Четность:</source>
        <translation>Parity:</translation>
    </message>
    <message>
        <source>Стоп-биты:</source>
        <translation>Stop bits:</translation>
    </message>
    <message>
        <source>Номер прибора:</source>
        <translation>Device number:</translation>
    </message>
    <message>
        <source>Тайм-аут ответа:</source>
        <translation>Reply timeout:</translation>
    </message>
    <message>
        <source>Миллисекунды, от 100 до 9999</source>
        <translation>Milliseconds, from 100 to 9999</translation>
    </message>
    <message>
        <source>мс</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>None</translation>
    </message>
    <message>
        <source>EVEN</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>ODD</source>
        <translation>Odd</translation>
    </message>
</context>
</TS>
