<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>Commands</name>
    <message>
        <source>&amp;Новый	Ctrl+N</source>
        <translation>&amp;New	Ctrl+N</translation>
    </message>
    <message>
        <source>Создать новый документ
Создать</source>
        <translation>Create a new document
New</translation>
    </message>
    <message>
        <source>&amp;Открыть...	Ctrl+O</source>
        <translation>&amp;Open...	Ctrl+O</translation>
    </message>
    <message>
        <source>Открыть существующий документ
Открыть</source>
        <translation>Open an existing document
Open</translation>
    </message>
    <message>
        <source>&amp;Закрыть</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Закрыть активный документ
Закрыть</source>
        <translation>Close the active document
Close</translation>
    </message>
    <message>
        <source>&amp;Сохранить	Ctrl+S</source>
        <translation>&amp;Save	Ctrl+S</translation>
    </message>
    <message>
        <source>Сохранить активный документ
Сохранить</source>
        <translation>Save the active document
Save</translation>
    </message>
    <message>
        <source>Сохранить &amp;как...</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <source>Сохранить активный документ под новым именем
Сохранить как</source>
        <translation>Save the active document with a new name
Save As</translation>
    </message>
    <message>
        <source>&amp;Экспортировать...</source>
        <translation>&amp;Export...</translation>
    </message>
    <message>
        <source>&amp;Печать</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>Напечатать активный документ
Печать</source>
        <translation>Print the active document
Print</translation>
    </message>
    <message>
        <source>Настройка пе&amp;чати</source>
        <translation>P&amp;rint Setup</translation>
    </message>
    <message>
        <source>Выбрать принтер и параметры печати
Настройка печати</source>
        <translation>Change the printer and printing options
Print Setup</translation>
    </message>
    <message>
        <source>П&amp;редварительный просмотр</source>
        <translation>Print Pre&amp;view</translation>
    </message>
    <message>
        <source>Показать страницы целиком
Предварительный просмотр</source>
        <translation>Display full pages
Print Preview</translation>
    </message>
    <message>
        <source>Н&amp;астройки</source>
        <translation>Se&amp;ttings</translation>
    </message>
    <message>
        <source>&amp;Выход</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Выйти из программы, предложив сохранить документы
Выход</source>
        <translation>Quit the application; prompts to save documents
Exit</translation>
    </message>
    <message>
        <source>&amp;Отменить	Ctrl+Z</source>
        <translation>&amp;Undo	Ctrl+Z</translation>
    </message>
    <message>
        <source>Отменить последнее действие
Отменить</source>
        <translation>Undo the last action
Undo</translation>
    </message>
    <message>
        <source>&amp;Вырезать	Ctrl+X</source>
        <translation>Cu&amp;t	Ctrl+X</translation>
    </message>
    <message>
        <source>Вырезать выделенное и поместить в буфер обмена
Вырезать</source>
        <translation>Cut the selection and put it on the Clipboard
Cut</translation>
    </message>
    <message>
        <source>&amp;Копировать	Ctrl+C</source>
        <translation>&amp;Copy	Ctrl+C</translation>
    </message>
    <message>
        <source>Копировать выделенное в буфер обмена
Копировать</source>
        <translation>Copy the selection and put it on the Clipboard
Copy</translation>
    </message>
    <message>
        <source>Вст&amp;авить	Ctrl+V</source>
        <translation>&amp;Paste	Ctrl+V</translation>
    </message>
    <message>
        <source>Вставить содержимое буфера обмена
Вставить</source>
        <translation>Insert Clipboard contents
Paste</translation>
    </message>
    <message>
        <source>&amp;Поиск устройства...</source>
        <translation>&amp;Find Device...</translation>
    </message>
    <message>
        <source>Найти адрес и настройки линии, на которых отвечает устройство
Поиск устройства</source>
        <translation>Find the address and line settings at which the device answers
Find Device</translation>
    </message>
    <message>
        <source>&amp;Сравнить с устройством</source>
        <translation>&amp;Compare with Device</translation>
    </message>
    <message>
        <source>Прочитать параметры устройства и сравнить их со значениями документа
Сравнить с устройством</source>
        <translation>Read the device&apos;s parameters and compare them with the document&apos;s values
Compare with Device</translation>
    </message>
    <message>
        <source>П&amp;рочитать из устройства</source>
        <translation>&amp;Read from Device</translation>
    </message>
    <message>
        <source>Прочитать все параметры из устройства в документ
Прочитать из устройства</source>
        <translation>Read all parameters from the device into the document
Read from Device</translation>
    </message>
    <message>
        <source>Прослушивание &amp;линии...</source>
        <translation>&amp;Listen to Line...</translation>
    </message>
    <message>
        <source>Показать обмен на линии, которую опрашивает другой мастер, ничего не передавая
Прослушивание линии</source>
        <translation>Show the traffic on a line polled by another master, without sending anything
Listen to Line</translation>
    </message>
    <message>
        <source>Записывать значения в &amp;файл...</source>
        <translation>Record &amp;Values to File...</translation>
    </message>
    <message>
        <source>Записывать значения параметров в файл CSV, пока идёт опрос
Записывать значения в файл</source>
        <translation>Record the parameters&apos; values to a CSV file while polling
Record Values to File</translation>
    </message>
    <message>
        <source>Установка &amp;размера запроса</source>
        <translation>Set Request &amp;Size</translation>
    </message>
    <message>
        <source>Установка &amp;значений регистров</source>
        <translation>Set Register &amp;Values</translation>
    </message>
    <message>
        <source>&amp;Строка состояния</source>
        <translation>&amp;Status Bar</translation>
    </message>
    <message>
        <source>Показать или скрыть строку состояния
Строка состояния</source>
        <translation>Show or hide the status bar
Toggle Status Bar</translation>
    </message>
    <message>
        <source>&amp;Настройка...</source>
        <translation>&amp;Customize...</translation>
    </message>
    <message>
        <source>&amp;Журнал изменений</source>
        <translation>Change &amp;Journal</translation>
    </message>
    <message>
        <source>Показать значения, записанные в устройства
Журнал изменений</source>
        <translation>Show the values written to devices
Change Journal</translation>
    </message>
    <message>
        <source>&amp;Новое окно</source>
        <translation>&amp;New Window</translation>
    </message>
    <message>
        <source>Открыть ещё одно окно для активного документа
Новое окно</source>
        <translation>Open another window for the active document
New Window</translation>
    </message>
    <message>
        <source>&amp;Каскадом</source>
        <translation>&amp;Cascade</translation>
    </message>
    <message>
        <source>Расположить окна каскадом
Окна каскадом</source>
        <translation>Arrange windows so they overlap
Cascade Windows</translation>
    </message>
    <message>
        <source>&amp;Мозаикой</source>
        <translation>&amp;Tile</translation>
    </message>
    <message>
        <source>Расположить окна мозаикой, без перекрытия
Окна мозаикой</source>
        <translation>Arrange windows as non-overlapping tiles
Tile Windows</translation>
    </message>
    <message>
        <source>&amp;Упорядочить значки</source>
        <translation>&amp;Arrange Icons</translation>
    </message>
    <message>
        <source>Упорядочить значки в нижней части окна
Упорядочить значки</source>
        <translation>Arrange icons at the bottom of the window
Arrange Icons</translation>
    </message>
    <message>
        <source>&amp;Разделить</source>
        <translation>S&amp;plit</translation>
    </message>
    <message>
        <source>Разделить активное окно на области
Разделить</source>
        <translation>Split the active window into panes
Split</translation>
    </message>
    <message>
        <source>&amp;Окна...</source>
        <translation>&amp;Windows...</translation>
    </message>
    <message>
        <source>Управление открытыми окнами
Окна</source>
        <translation>Manage the open windows
Windows</translation>
    </message>
    <message>
        <source>Перейти к следующей области окна
Следующая область</source>
        <translation>Switch to the next window pane
Next Pane</translation>
    </message>
    <message>
        <source>Вернуться к предыдущей области окна
Предыдущая область</source>
        <translation>Switch back to the previous window pane
Previous Pane</translation>
    </message>
    <message>
        <source>&amp;Вызов справки</source>
        <translation>&amp;Help Topics</translation>
    </message>
    <message>
        <source>Показать разделы справки
Вызов справки</source>
        <translation>List Help topics
Help Topics</translation>
    </message>
    <message>
        <source>Показать справку по текущей задаче или команде
Справка</source>
        <translation>Display help for current task or command
Help</translation>
    </message>
    <message>
        <source>Показать справку по выбранной кнопке, меню или окну
Справка</source>
        <translation>Display help for clicked buttons, menus and windows
Help</translation>
    </message>
    <message>
        <source>&amp;О программе...</source>
        <translation>&amp;About...</translation>
    </message>
    <message>
        <source>Показать сведения о программе, номер версии и авторские права
О программе</source>
        <translation>Display program information, version number and copyright
About</translation>
    </message>
    <message>
        <source>Начать опрос устройства
Начать опрос устройства</source>
        <translation>Start polling the device
Start polling the device</translation>
    </message>
    <message>
        <source>Загрузить параметры в устроство
Загрузить параметры в устроство</source>
        <translation>Upload the parameters to the device
Upload the parameters to the device</translation>
    </message>
    <message>
        <source>Построить &amp;график параметра</source>
        <translation>Plot the Parameter&apos;s C&amp;hart</translation>
    </message>
    <message>
        <source>Новая &amp;горизонтальная группа вкладок</source>
        <translation>New &amp;Horizontal Tab Group</translation>
    </message>
    <message>
        <source>Новая &amp;вертикальная группа вкладок</source>
        <translation>New &amp;Vertical Tab Group</translation>
    </message>
    <message>
        <source>Перенести в с&amp;ледующую группу вкладок</source>
        <translation>Move to Ne&amp;xt Tab Group</translation>
    </message>
    <message>
        <source>Перенести в п&amp;редыдущую группу вкладок</source>
        <translation>Move to P&amp;revious Tab Group</translation>
    </message>
    <message>
        <source>&amp;Отмена</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>&amp;Вид</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;Панели инструментов</source>
        <translation>&amp;Toolbars</translation>
    </message>
    <message>
        <source>По&amp;мощь</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Файл</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Правка</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>&amp;Операции</source>
        <translation>&amp;Operations</translation>
    </message>
    <message>
        <source>&amp;Отладка</source>
        <translation>&amp;Debugging</translation>
    </message>
    <message>
        <source>О&amp;кна</source>
        <translation>&amp;Window</translation>
    </message>
    <message>
        <source>&amp;Вырезать</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>&amp;Копировать</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>Вст&amp;авить</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>&amp;Сохранить</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>Команды устройства
Команды устройства</source>
        <translation>Device commands
Device commands</translation>
    </message>
    <message>
        <source>&amp;Начать опрос устройства	F5</source>
        <translation>Start &amp;Polling	F5</translation>
    </message>
    <message>
        <source>&amp;Загрузить параметры в устройство...	Ctrl+U</source>
        <translation>&amp;Upload Parameters to Device...	Ctrl+U</translation>
    </message>
    <message>
        <source>&amp;Повторить	Ctrl+Y</source>
        <translation>&amp;Redo	Ctrl+Y</translation>
    </message>
    <message>
        <source>Повторить отменённое действие
Повторить</source>
        <translation>Redo the last undone action
Redo</translation>
    </message>
    <message>
        <source>&amp;Добавить параметр...	Ins</source>
        <translation>&amp;Add Parameter...	Ins</translation>
    </message>
    <message>
        <source>Добавить параметр после выбранного
Добавить параметр</source>
        <translation>Add a parameter after the selected one
Add Parameter</translation>
    </message>
    <message>
        <source>Добавить г&amp;руппу...</source>
        <translation>Add &amp;Group...</translation>
    </message>
    <message>
        <source>Добавить группу параметров с её первым параметром
Добавить группу</source>
        <translation>Add a parameter group with its first parameter
Add Group</translation>
    </message>
    <message>
        <source>&amp;Изменить параметр...	Alt+Enter</source>
        <translation>&amp;Edit Parameter...	Alt+Enter</translation>
    </message>
    <message>
        <source>Изменить поля выбранного параметра или имя группы
Изменить параметр</source>
        <translation>Edit the fields of the selected parameter or the group&apos;s name
Edit Parameter</translation>
    </message>
    <message>
        <source>Ду&amp;блировать	Ctrl+D</source>
        <translation>&amp;Duplicate	Ctrl+D</translation>
    </message>
    <message>
        <source>Добавить копии выбранных параметров или групп
Дублировать</source>
        <translation>Add copies of the selected parameters or groups
Duplicate</translation>
    </message>
    <message>
        <source>&amp;Удалить	Del</source>
        <translation>De&amp;lete	Del</translation>
    </message>
    <message>
        <source>Удалить выбранные параметры или группы
Удалить</source>
        <translation>Delete the selected parameters or groups
Delete</translation>
    </message>
    <message>
        <source>Переместить вв&amp;ерх	Alt+Up</source>
        <translation>Mo&amp;ve Up	Alt+Up</translation>
    </message>
    <message>
        <source>Переместить выбранное на одно место вверх
Переместить вверх</source>
        <translation>Move the selection one place up
Move Up</translation>
    </message>
    <message>
        <source>Переместить в&amp;низ	Alt+Down</source>
        <translation>Move Dow&amp;n	Alt+Down</translation>
    </message>
    <message>
        <source>Переместить выбранное на одно место вниз
Переместить вниз</source>
        <translation>Move the selection one place down
Move Down</translation>
    </message>
    <message>
        <source>&amp;Импорт карты регистров (CSV)...</source>
        <translation>&amp;Import Register Map (CSV)...</translation>
    </message>
    <message>
        <source>Создать документ из карты регистров в CSV
Импорт карты регистров</source>
        <translation>Make a document from a register map in CSV
Import Register Map</translation>
    </message>
    <message>
        <source>Экспорт карты ре&amp;гистров (CSV)...</source>
        <translation>Export Register &amp;Map (CSV)...</translation>
    </message>
    <message>
        <source>Записать параметры документа картой регистров в CSV
Экспорт карты регистров</source>
        <translation>Write the document&apos;s parameters as a register map in CSV
Export Register Map</translation>
    </message>
</context>
<context>
    <name>CoreTexts</name>
    <message>
        <source>Идет запись параметров...</source>
        <translation>Uploading parameters...</translation>
    </message>
    <message>
        <source>Запись параметров завершена успешно</source>
        <translation>Parameter upload completed successfully</translation>
    </message>
    <message>
        <source>Запись параметров прекращена</source>
        <translation>Parameter upload stopped</translation>
    </message>
    <message>
        <source>Ошибка записи параметра. Повторить запись?</source>
        <translation>Parameter write error. Write it again?</translation>
    </message>
    <message>
        <source>Устройство не отвечает. Повторить запись?</source>
        <translation>The device does not answer. Write it again?</translation>
    </message>
    <message>
        <source>Some error occured</source>
        <translation>A reply names a parameter the document no longer holds</translation>
    </message>
    <message>
        <source>для этого документа идёт запись параметров</source>
        <translation>a parameter upload is running on this document</translation>
    </message>
    <message>
        <source>для этого документа идёт чтение устройства</source>
        <translation>the device is being read for this document</translation>
    </message>
    <message>
        <source>для этого документа идёт опрос; сначала остановите его</source>
        <translation>polling is running on this document; stop it first</translation>
    </message>
    <message>
        <source>нет ошибки</source>
        <translation>no error</translation>
    </message>
    <message>
        <source>порт занят: им пользуется другая программа</source>
        <translation>port busy: another program is using it</translation>
    </message>
    <message>
        <source>нет такого устройства: проверьте номер порта или путь и подключён ли адаптер</source>
        <translation>no such device: check the port number or path and that the adapter is plugged in</translation>
    </message>
    <message>
        <source>нет доступа: пользователь не входит в группу dialout; выполните &quot;sudo usermod -aG dialout $USER&quot; и войдите снова</source>
        <translation>permission denied: the user is not in the dialout group; run &quot;sudo usermod -aG dialout $USER&quot; and log in again</translation>
    </message>
    <message>
        <source>связь с устройством потеряна (адаптер отключён или линия закрыта)</source>
        <translation>the device was lost (adapter unplugged or line closed)</translation>
    </message>
    <message>
        <source>параметры линии не удалось применить к порту</source>
        <translation>the line settings could not be applied to the port</translation>
    </message>
    <message>
        <source>узел не найден: проверьте адрес</source>
        <translation>host not found: check the address</translation>
    </message>
    <message>
        <source>в соединении отказано: по этому адресу и порту никто не ждёт соединений</source>
        <translation>connection refused: nothing listens at that address and port</translation>
    </message>
    <message>
        <source>нет ответа на соединение: проверьте адрес и включено ли устройство</source>
        <translation>no answer to the connection: check the address and that the device is on</translation>
    </message>
    <message>
        <source>сеть недоступна: проверьте адрес и настройки сети</source>
        <translation>network unreachable: check the address and the network settings</translation>
    </message>
    <message>
        <source>порт не удалось открыть</source>
        <translation>the port could not be opened</translation>
    </message>
    <message>
        <source>Ошибка записи значения - не найден параметр (внутренняя ошибка)!</source>
        <translation>Value write error - parameter not found (internal error)!</translation>
    </message>
    <message>
        <source>Ошибка записи значения! Допустимо от %1 до %2 с шагом %3.</source>
        <translation>Value write error! Allowed from %1 to %2 in steps of %3.</translation>
    </message>
    <message>
        <source>Ошибка записи значения! %1</source>
        <translation>Value write error! %1</translation>
    </message>
    <message>
        <source>Не число формата %1.</source>
        <translation>Not a number of format %1.</translation>
    </message>
    <message>
        <source>Число вне диапазона формата %1.</source>
        <translation>A number outside the range of format %1.</translation>
    </message>
    <message>
        <source>В тексте символ вне печатных ASCII.</source>
        <translation>The text has a character outside printable ASCII.</translation>
    </message>
    <message>
        <source>Текст длиннее %1 символов.</source>
        <translation>The text is longer than %1 characters.</translation>
    </message>
    <message>
        <source>Ошибка записи значения!</source>
        <translation>Value write error!</translation>
    </message>
    <message>
        <source>Ошибка записи значения: %1-разрядное значение нельзя записать функцией %2!</source>
        <translation>Value write error: a %1-bit value cannot be written with function %2!</translation>
    </message>
    <message>
        <source>Ошибка записи значения: функция записи %1 не поддерживается (только 5, 6, 15 и 16)!</source>
        <translation>Value write error: write function %1 is not supported (only 5, 6, 15 and 16)!</translation>
    </message>
    <message>
        <source>Неизвестный тип файла выбрал ты.</source>
        <translation>The file name selects no known file type.</translation>
    </message>
    <message>
        <source>нет такого файла или папки</source>
        <translation>No such file or directory</translation>
    </message>
    <message>
        <source>доступ запрещён</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>операция не разрешена</source>
        <translation>Operation not permitted</translation>
    </message>
    <message>
        <source>на устройстве не осталось места</source>
        <translation>No space left on device</translation>
    </message>
    <message>
        <source>превышена дисковая квота</source>
        <translation>Disk quota exceeded</translation>
    </message>
    <message>
        <source>файловая система доступна только для чтения</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>это папка</source>
        <translation>Is a directory</translation>
    </message>
    <message>
        <source>часть пути не является папкой</source>
        <translation>Not a directory</translation>
    </message>
    <message>
        <source>слишком длинное имя файла</source>
        <translation>File name too long</translation>
    </message>
    <message>
        <source>ошибка ввода-вывода</source>
        <translation>Input/output error</translation>
    </message>
    <message>
        <source>канал закрыт</source>
        <translation>Broken pipe</translation>
    </message>
    <message>
        <source>устройство или ресурс занято</source>
        <translation>Device or resource busy</translation>
    </message>
    <message>
        <source>не удаётся открыть файл</source>
        <translation>cannot open the file</translation>
    </message>
    <message>
        <source>это папка, а не файл</source>
        <translation>is a folder, not a file</translation>
    </message>
    <message>
        <source>попытка чтения за концом файла</source>
        <translation>attempted to read past the end of the file</translation>
    </message>
    <message>
        <source>строка в файле имеет невозможную длину</source>
        <translation>a string in the file has an impossible length</translation>
    </message>
    <message>
        <source>ошибка чтения</source>
        <translation>read failed</translation>
    </message>
    <message>
        <source>ошибка записи</source>
        <translation>write failed</translation>
    </message>
    <message>
        <source>Документ данной версии не поддерживается, обновите программу.</source>
        <translation>This version of the document is not supported; update the program.</translation>
    </message>
    <message>
        <source>не удаётся открыть для записи</source>
        <translation>cannot open for writing</translation>
    </message>
    <message>
        <source>канал никто не читает</source>
        <translation>the pipe has no reader</translation>
    </message>
    <message>
        <source>файл был заменён во время открытия</source>
        <translation>was replaced while it was being opened</translation>
    </message>
    <message>
        <source>не удаётся записать</source>
        <translation>cannot write</translation>
    </message>
    <message>
        <source>не удаётся записать файл</source>
        <translation>cannot write the file</translation>
    </message>
    <message>
        <source>не удаётся заменить файл</source>
        <translation>cannot replace the file</translation>
    </message>
    <message>
        <source>не удаётся создать файл в его папке</source>
        <translation>cannot create a file in its folder</translation>
    </message>
    <message>
        <source>это сокет: записать можно только в файл, канал или символьное устройство</source>
        <translation>is a socket: only a file, a pipe or a character device can be written</translation>
    </message>
    <message>
        <source>это блочное устройство: записать можно только в файл, канал или символьное устройство</source>
        <translation>is a block device: only a file, a pipe or a character device can be written</translation>
    </message>
    <message>
        <source>это не обычный файл: записать можно только в файл, канал или символьное устройство</source>
        <translation>is not a regular file: only a file, a pipe or a character device can be written</translation>
    </message>
    <message>
        <source>неизвестная ошибка при записи файла</source>
        <translation>unknown error while writing the file</translation>
    </message>
    <message>
        <source>недопустимая функция</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>недопустимый адрес данных</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>недопустимое значение данных</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>отказ устройства</source>
        <translation>server device failure</translation>
    </message>
    <message>
        <source>запрос принят, обработка не закончена</source>
        <translation>acknowledge</translation>
    </message>
    <message>
        <source>устройство занято</source>
        <translation>server device busy</translation>
    </message>
    <message>
        <source>отрицательное подтверждение</source>
        <translation>negative acknowledge</translation>
    </message>
    <message>
        <source>ошибка чётности памяти</source>
        <translation>memory parity error</translation>
    </message>
    <message>
        <source>путь шлюза недоступен</source>
        <translation>gateway path unavailable</translation>
    </message>
    <message>
        <source>устройство за шлюзом не ответило</source>
        <translation>gateway target failed</translation>
    </message>
    <message>
        <source>неизвестное исключение</source>
        <translation>unknown exception</translation>
    </message>
    <message>
        <source>не запрошен</source>
        <translation>not asked</translation>
    </message>
    <message>
        <source>ответы повреждены</source>
        <translation>damaged replies</translation>
    </message>
    <message>
        <source>ответ не соответствует запросу</source>
        <translation>a reply that does not fit the request</translation>
    </message>
    <message>
        <source>устройство отказало: %1 (%2)</source>
        <translation>the device refused: %1 (%2)</translation>
    </message>
    <message>
        <source>нет ответа</source>
        <translation>no answer</translation>
    </message>
    <message>
        <source>для этого документа идёт запись значения</source>
        <translation>a value is being written on this document</translation>
    </message>
    <message>
        <source>Запись параметров завершена, не все значения подтверждены</source>
        <translation>Parameter upload completed, not every value confirmed</translation>
    </message>
    <message>
        <source>порт занят другим документом с другими параметрами линии (скорость, чётность, стоп-биты)</source>
        <translation>another document uses the port with other line settings (speed, parity, stop bits)</translation>
    </message>
</context>
<context>
    <name>DeviceCommands</name>
    <message>
        <source> - График</source>
        <translation> - Chart</translation>
    </message>
</context>
<context>
    <name>LineCommands</name>
    <message>
        <source>Запись в файл: </source>
        <translation>Recording to file: </translation>
    </message>
    <message>
        <source>Записывать значения в файл</source>
        <translation>Record Values to File</translation>
    </message>
    <message>
        <source>Файлы CSV (*.csv);;Все файлы (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>Запись значений в файл %1 закончена, строк: %2</source>
        <translation>Recording values to file %1 finished, rows: %2</translation>
    </message>
</context>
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
    <message>
        <source>Файл настроек: %1</source>
        <translation>Settings file: %1</translation>
    </message>
    <message>
        <source>Журнал изменений: не ведётся</source>
        <translation>Change journal: not kept</translation>
    </message>
    <message>
        <source>Журнал изменений: %1</source>
        <translation>Change journal: %1</translation>
    </message>
    <message>
        <source>Руководство: не найдено</source>
        <translation>Manual: not found</translation>
    </message>
    <message>
        <source>Руководство: %1</source>
        <translation>Manual: %1</translation>
    </message>
    <message>
        <source>Лицензия: проприетарная, все права защищены. Распространяется производителем среди пользователей его приборов.</source>
        <translation>Licence: proprietary, all rights reserved. Distributed by the maker to the users of its devices.</translation>
    </message>
</context>
<context>
    <name>nlt::CMainFrame</name>
    <message>
        <source>Стандартная</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Команды устройства</source>
        <translation>Device Commands</translation>
    </message>
    <message>
        <source>Готово</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>Окна</source>
        <translation>Windows</translation>
    </message>
    <message>
        <source>&amp;Активировать</source>
        <translation>&amp;Activate</translation>
    </message>
    <message>
        <source>&amp;Закрыть окно</source>
        <translation>&amp;Close Window</translation>
    </message>
</context>
<context>
    <name>nlt::COutputBar</name>
    <message>
        <source>Вывод</source>
        <translation>Output</translation>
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
        <source>&amp;Создать...</source>
        <translation>&amp;New...</translation>
    </message>
    <message>
        <source>Пе&amp;реименовать...</source>
        <translation>&amp;Rename...</translation>
    </message>
    <message>
        <source>&amp;Удалить</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>С&amp;бросить</source>
        <translation>R&amp;eset</translation>
    </message>
    <message>
        <source>&amp;Панели инструментов:</source>
        <translation>&amp;Toolbars:</translation>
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
        <source>&amp;Категории:</source>
        <translation>&amp;Categories:</translation>
    </message>
    <message>
        <source>Ко&amp;манды:</source>
        <translation>Co&amp;mmands:</translation>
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
        <source>Пользовательские &amp;значки (перетащите значок на кнопку пользовательской панели):</source>
        <translation>User &amp;images (drag one onto a button of a user-defined toolbar):</translation>
    </message>
    <message>
        <source>Н&amp;азначить</source>
        <translation>&amp;Assign</translation>
    </message>
    <message>
        <source>С&amp;бросить все</source>
        <translation>R&amp;eset All</translation>
    </message>
    <message>
        <source>&amp;Категория:</source>
        <translation>&amp;Category:</translation>
    </message>
    <message>
        <source>&amp;Текущие сочетания клавиш:</source>
        <translation>C&amp;urrent keys:</translation>
    </message>
    <message>
        <source>&amp;Новое сочетание клавиш:</source>
        <translation>&amp;Press new shortcut key:</translation>
    </message>
    <message>
        <source>&amp;Удалить</source>
        <comment>shortcut key</comment>
        <translation>&amp;Remove</translation>
    </message>
</context>
<context>
    <name>nlt::DeviceNumbersBox</name>
    <message>
        <source>Номера приборов</source>
        <translation>Device numbers</translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Параметров</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>Новый номер</source>
        <translation>New number</translation>
    </message>
    <message>
        <source>Номер, который получат параметры прибора %1</source>
        <translation>The number the parameters of device %1 are to take</translation>
    </message>
    <message>
        <source>Приборы %1 и %2 получили бы один номер %3, и их параметры было бы уже не разделить. Задайте им разные номера.</source>
        <translation>Devices %1 and %2 would both take number %3, and their parameters could no longer be told apart. Give them different numbers.</translation>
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
        <source>Не прочитаны: %1 (перечислены с причинами в окне вывода); в документе у них прежние значения.</source>
        <translation>Not read: %1 (listed with the reasons in the output pane); they keep their previous values in the document.</translation>
    </message>
    <message>
        <source>%1 невозможно: для этого документа %2. Остановите опрос и повторите.</source>
        <translation>%1 is not possible: %2 for this document. Stop polling and try again.</translation>
    </message>
    <message>
        <source>%1 невозможно: для этого документа %2. Дождитесь окончания.</source>
        <translation>%1 is not possible: %2 for this document. Wait until it finishes.</translation>
    </message>
    <message>
        <source>идёт запись значения в устройство</source>
        <translation>a value is being written to the device</translation>
    </message>
    <message>
        <source>Документ изменён. Заменить значения параметров в документе значениями из устройства? Несохранённые изменения будут потеряны.</source>
        <translation>The document has been modified. Replace the parameter values in the document with the device&apos;s? Unsaved changes will be lost.</translation>
    </message>
    <message>
        <source>Прочитать из устройства</source>
        <translation>Read from the device</translation>
    </message>
</context>
<context>
    <name>nlt::DocumentEditor</name>
    <message>
        <source>Новый параметр</source>
        <translation>New parameter</translation>
    </message>
    <message>
        <source>&amp;Имя группы:</source>
        <translation>Group &amp;name:</translation>
    </message>
    <message>
        <source>Документ не изменён: %1.</source>
        <translation>The document was not changed: %1.</translation>
    </message>
    <message>
        <source>Добавление параметра</source>
        <translation>Add parameter</translation>
    </message>
    <message>
        <source>Новая группа</source>
        <translation>New group</translation>
    </message>
    <message>
        <source>Добавление группы</source>
        <translation>Add group</translation>
    </message>
    <message>
        <source>Группа</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>Переименование группы</source>
        <translation>Rename group</translation>
    </message>
    <message>
        <source>Изменение параметра</source>
        <translation>Edit parameter</translation>
    </message>
    <message>
        <source>Дублирование</source>
        <translation>Duplicate</translation>
    </message>
    <message>
        <source>Удаление</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Перемещение вверх</source>
        <translation>Move up</translation>
    </message>
    <message>
        <source>Перемещение вниз</source>
        <translation>Move down</translation>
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
    <message>
        <source>Файл OPC-сервера не может хранить форматы значений этих параметров:
%1
Файл не записан.</source>
        <translation>The OPC server&apos;s file cannot carry the value formats of these parameters:
%1
Nothing was written.</translation>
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
    <message>
        <source>&lt; &amp;Назад</source>
        <translation>&lt; &amp;Back</translation>
    </message>
    <message>
        <source>&amp;Вперёд &gt;</source>
        <translation>&amp;Forward &gt;</translation>
    </message>
    <message>
        <source>&amp;Содержание</source>
        <translation>&amp;Contents</translation>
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
    <name>nlt::LineFramesModel</name>
    <message>
        <source>запрос</source>
        <translation>request</translation>
    </message>
    <message>
        <source>ответ</source>
        <translation>reply</translation>
    </message>
    <message>
        <source>шум</source>
        <translation>noise</translation>
    </message>
    <message>
        <source>нет ответа</source>
        <translation>no reply</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Направление</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>Байты</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>Расшифровка</source>
        <translation>Meaning</translation>
    </message>
    <message>
        <source>Параметры</source>
        <translation>Parameters</translation>
    </message>
</context>
<context>
    <name>nlt::LineMonitorWindow</name>
    <message>
        <source>Не удалось открыть порт COM%1 для прослушивания: %2 (%3).</source>
        <translation>Could not open port COM%1 for listening: %2 (%3).</translation>
    </message>
    <message>
        <source>Прослушивание линии COM%1</source>
        <translation>Listening to line COM%1</translation>
    </message>
    <message>
        <source>Прослушивание линии COM%1 - %2</source>
        <translation>Listening to line COM%1 - %2</translation>
    </message>
    <message>
        <source>&amp;Остановить</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>&amp;Закрыть</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Прослушивание COM%1 (%2): %3 бод, чётность %4, стоп-биты %5</source>
        <translation>Listening to COM%1 (%2): %3 baud, parity %4, stop bits %5</translation>
    </message>
    <message>
        <source>Порт COM%1 пропал: прослушивание остановлено. Кадров: %2</source>
        <translation>Port COM%1 has gone: listening stopped. Frames: %2</translation>
    </message>
    <message>
        <source>Прослушивание остановлено. Кадров: %1</source>
        <translation>Listening stopped. Frames: %1</translation>
    </message>
    <message>
        <source>&amp;Пауза</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>Остановить список, не прекращая прослушивания</source>
        <translation>Hold the list still without ending the listening</translation>
    </message>
    <message>
        <source>&amp;Сохранить...</source>
        <translation>&amp;Save...</translation>
    </message>
    <message>
        <source>Пауза: кадров не показано: %1</source>
        <translation>Paused: frames not shown: %1</translation>
    </message>
    <message>
        <source>Сохранить кадры</source>
        <translation>Save frames</translation>
    </message>
    <message>
        <source>кадры.txt</source>
        <translation>frames.txt</translation>
    </message>
    <message>
        <source>Текстовый файл (*.txt)</source>
        <translation>Text file (*.txt)</translation>
    </message>
    <message>
        <source>Не удалось сохранить кадры в файл %1: %2</source>
        <translation>Could not save the frames to file %1: %2</translation>
    </message>
</context>
<context>
    <name>nlt::LinesDock</name>
    <message>
        <source>Линии</source>
        <translation>Lines</translation>
    </message>
    <message>
        <source>&amp;Линии</source>
        <translation>&amp;Lines</translation>
    </message>
    <message>
        <source>Начать опрос линии</source>
        <translation>Start Polling the Line</translation>
    </message>
    <message>
        <source>Начать опрос всех открытых документов этой линии, которые не опрашиваются</source>
        <translation>Start polling every open document on this line that is not polled</translation>
    </message>
    <message>
        <source>Остановить опрос линии</source>
        <translation>Stop Polling the Line</translation>
    </message>
    <message>
        <source>Остановить опрос всех документов этой линии</source>
        <translation>Stop polling every document on this line</translation>
    </message>
    <message>
        <source>Перейти к документу</source>
        <translation>Go to the Document</translation>
    </message>
    <message>
        <source>Не удалось запустить опрос устройства:
%1</source>
        <translation>Could not start polling the device:
%1</translation>
    </message>
</context>
<context>
    <name>nlt::LinesModel</name>
    <message>
        <source>ожидание ответа</source>
        <translation>waiting for an answer</translation>
    </message>
    <message>
        <source>отвечает</source>
        <translation>answering</translation>
    </message>
    <message>
        <source>нет ответа %1 с</source>
        <translation>no answer for %1 s</translation>
    </message>
    <message>
        <source>порт потерян</source>
        <translation>port lost</translation>
    </message>
    <message>
        <source>нет связи</source>
        <translation>no connection</translation>
    </message>
    <message>
        <source>нет связи: %1</source>
        <translation>no connection: %1</translation>
    </message>
    <message>
        <source>остановлен</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>загрузка параметров</source>
        <translation>uploading parameters</translation>
    </message>
    <message>
        <source>чтение из устройства</source>
        <translation>reading the device</translation>
    </message>
    <message>
        <source>запись значения</source>
        <translation>writing a value</translation>
    </message>
    <message>
        <source>занимает линию</source>
        <translation>holds the line</translation>
    </message>
    <message>
        <source>закрыта</source>
        <translation>closed</translation>
    </message>
    <message>
        <source>открыта</source>
        <translation>open</translation>
    </message>
    <message>
        <source>%1, адрес %2</source>
        <translation>%1, address %2</translation>
    </message>
    <message>
        <source>Линия, устройство</source>
        <translation>Line, device</translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Запросов/с</source>
        <translation>Requests/s</translation>
    </message>
    <message>
        <source>Ошибок</source>
        <translation>Errors</translation>
    </message>
    <message>
        <source>Последний ответ, мс</source>
        <translation>Last response, ms</translation>
    </message>
</context>
<context>
    <name>nlt::LinkIndicator</name>
    <message>
        <source>порт занят другой программой</source>
        <translation>the port is in use by another program</translation>
    </message>
    <message>
        <source>нет такого порта</source>
        <translation>no such port</translation>
    </message>
    <message>
        <source>нет прав на порт</source>
        <translation>no permission for the port</translation>
    </message>
    <message>
        <source>порт пропал</source>
        <translation>the port has gone</translation>
    </message>
    <message>
        <source>не удалось настроить порт</source>
        <translation>could not set up the port</translation>
    </message>
    <message>
        <source>порт не открылся</source>
        <translation>the port did not open</translation>
    </message>
    <message>
        <source>адрес не найден</source>
        <translation>address not found</translation>
    </message>
    <message>
        <source>соединение отклонено</source>
        <translation>connection refused</translation>
    </message>
    <message>
        <source>нет ответа на соединение</source>
        <translation>no answer to the connection</translation>
    </message>
    <message>
        <source>сеть недоступна</source>
        <translation>network unreachable</translation>
    </message>
    <message>
        <source>Запросов: %1
Ответов: %2
Ошибок CRC: %3
Без ответа или не тот ответ: %4
Неудач подряд: %5
Ответов-исключений: %6</source>
        <translation>Requests: %1
Replies: %2
CRC errors: %3
No reply or wrong reply: %4
Failures in a row: %5
Exception replies: %6</translation>
    </message>
    <message>
        <source>

Обмен на линии:
Запросов: %1, ответов: %2
Без ответа: %3, ошибок CRC: %4, исключений: %5</source>
        <translation>

Traffic on the line:
Requests: %1, replies: %2
No reply: %3, CRC errors: %4, exceptions: %5</translation>
    </message>
    <message>
        <source>
Время ответа: среднее %1 мс, 95% %2 мс</source>
        <translation>
Response time: mean %1 ms, 95% %2 ms</translation>
    </message>
    <message>
        <source>Загрузка параметров</source>
        <translation>Uploading parameters</translation>
    </message>
    <message>
        <source>Порт потерян</source>
        <translation>Port lost</translation>
    </message>
    <message>
        <source>Нет ответа %1 с</source>
        <translation>No reply for %1 s</translation>
    </message>
    <message>
        <source>Устройство отвечает</source>
        <translation>Device answering</translation>
    </message>
    <message>
        <source>Опрос: ожидание ответа</source>
        <translation>Polling: waiting for a reply</translation>
    </message>
    <message>
        <source>Нет связи: %1</source>
        <translation>No link: %1</translation>
    </message>
    <message>
        <source>Опрос остановлен</source>
        <translation>Polling stopped</translation>
    </message>
    <message>
        <source>

По приборам:</source>
        <translation>

By device:</translation>
    </message>
    <message>
        <source>
Прибор %1: запросов %2, ответов %3, ошибок %4</source>
        <translation>
Device %1: requests %2, replies %3, errors %4</translation>
    </message>
    <message>
        <source>, нет ответа</source>
        <translation>, no answer</translation>
    </message>
    <message>
        <source>Нет ответа от прибора %1</source>
        <translation>No answer from device %1</translation>
    </message>
    <message>
        <source>Нет ответа от приборов %1</source>
        <translation>No answer from devices %1</translation>
    </message>
    <message>
        <source>порт занят документом с другими параметрами линии</source>
        <translation>port used by a document with other line settings</translation>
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
        <source>&amp;Устройство:</source>
        <translation>&amp;Device:</translation>
    </message>
    <message>
        <source>&amp;Номер порта:</source>
        <translation>Port &amp;number:</translation>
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
        <source>Недавние &amp;файлы</source>
        <translation>Recent &amp;Files</translation>
    </message>
    <message>
        <source>Открыть этот документ</source>
        <translation>Open this document</translation>
    </message>
</context>
<context>
    <name>nlt::RegisterMapCommand</name>
    <message>
        <source>Карта регистров CSV (*.csv);;Все файлы (*)</source>
        <translation>CSV register map (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>нет строки заголовка</source>
        <translation>no header row</translation>
    </message>
    <message>
        <source>неизвестный столбец &quot;%1&quot;</source>
        <translation>unknown column &quot;%1&quot;</translation>
    </message>
    <message>
        <source>столбец &quot;%1&quot; назван дважды</source>
        <translation>column &quot;%1&quot; named twice</translation>
    </message>
    <message>
        <source>нет столбца &quot;%1&quot;</source>
        <translation>no column &quot;%1&quot;</translation>
    </message>
    <message>
        <source>полей больше, чем столбцов в заголовке</source>
        <translation>more fields than the header has columns</translation>
    </message>
    <message>
        <source>кавычка не закрыта до конца файла</source>
        <translation>a quote is not closed before the end of the file</translation>
    </message>
    <message>
        <source>столбец &quot;%1&quot;: текст не в UTF-8</source>
        <translation>column &quot;%1&quot;: the text is not UTF-8</translation>
    </message>
    <message>
        <source>столбец &quot;%1&quot;: знак, которого не может хранить файл документа</source>
        <translation>column &quot;%1&quot;: a character a document file cannot hold</translation>
    </message>
    <message>
        <source>столбец &quot;%1&quot;: &quot;%2&quot; — недопустимое значение</source>
        <translation>column &quot;%1&quot;: &quot;%2&quot; is no value of this column</translation>
    </message>
    <message>
        <source>у значения с форматом указан type или другой bits</source>
        <translation>a value with a format also has a type, or other bits</translation>
    </message>
    <message>
        <source>указаны и scale/offset, и steps</source>
        <translation>both scale/offset and steps are given</translation>
    </message>
    <message>
        <source>id %1 уже был</source>
        <translation>id %1 given twice</translation>
    </message>
    <message>
        <source>строка %1: %2</source>
        <translation>line %1: %2</translation>
    </message>
    <message>
        <source>Импорт карты регистров (CSV)</source>
        <translation>Import Register Map (CSV)</translation>
    </message>
    <message>
        <source>Файл %1 не открыт: %2</source>
        <translation>The file %1 was not opened: %2</translation>
    </message>
    <message>
        <source>Параметры</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>Карта регистров %1 не прочитана:
%2</source>
        <translation>The register map %1 was not read:
%2</translation>
    </message>
    <message>
        <source>Экспорт карты регистров (CSV)</source>
        <translation>Export Register Map (CSV)</translation>
    </message>
</context>
<context>
    <name>nlt::RegisterValuesModel</name>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Значение</source>
        <translation>Value</translation>
    </message>
</context>
<context>
    <name>nlt::RegisterWindow</name>
    <message>
        <source>Установка значений регистров</source>
        <translation>Register values</translation>
    </message>
    <message>
        <source>Окно регистров</source>
        <translation>Register window</translation>
    </message>
    <message>
        <source>&amp;Линия...</source>
        <translation>&amp;Line...</translation>
    </message>
    <message>
        <source>Линия:</source>
        <translation>Line:</translation>
    </message>
    <message>
        <source>&amp;Адрес прибора:</source>
        <translation>De&amp;vice address:</translation>
    </message>
    <message>
        <source>01 - дискретные выходы (coils)</source>
        <translation>01 - coils</translation>
    </message>
    <message>
        <source>02 - дискретные входы</source>
        <translation>02 - discrete inputs</translation>
    </message>
    <message>
        <source>03 - регистры хранения</source>
        <translation>03 - holding registers</translation>
    </message>
    <message>
        <source>04 - входные регистры</source>
        <translation>04 - input registers</translation>
    </message>
    <message>
        <source>&amp;Функция:</source>
        <translation>&amp;Function:</translation>
    </message>
    <message>
        <source>&amp;Начальный регистр:</source>
        <translation>First &amp;register:</translation>
    </message>
    <message>
        <source>&amp;Количество:</source>
        <translation>&amp;Count:</translation>
    </message>
    <message>
        <source>Фо&amp;рмат:</source>
        <translation>F&amp;ormat:</translation>
    </message>
    <message>
        <source>&amp;Порядок байтов:</source>
        <translation>&amp;Byte order:</translation>
    </message>
    <message>
        <source>П&amp;уск</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>&amp;Стоп</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>Создать &amp;документ из выбранного</source>
        <translation>Create &amp;document from selection</translation>
    </message>
    <message>
        <source>Регистры за пределами 0-65535</source>
        <translation>Registers beyond 0-65535</translation>
    </message>
    <message>
        <source>Текст занимает не больше %1 регистров</source>
        <translation>A text takes at most %1 registers</translation>
    </message>
    <message>
        <source>Устройство занято другой операцией</source>
        <translation>The device is busy with another operation</translation>
    </message>
    <message>
        <source>Опрос...</source>
        <translation>Polling...</translation>
    </message>
    <message>
        <source>Порт не открывается</source>
        <translation>The port could not be opened</translation>
    </message>
    <message>
        <source>Опрос остановлен</source>
        <translation>Polling stopped</translation>
    </message>
    <message>
        <source>Запросов: %1, ответов: %2, ошибок: %3</source>
        <translation>Requests: %1, replies: %2, errors: %3</translation>
    </message>
    <message>
        <source>Устройство хранит другое значение</source>
        <translation>The device holds another value</translation>
    </message>
    <message>
        <source>Устройство отказало (код %1)</source>
        <translation>The device refused (code %1)</translation>
    </message>
    <message>
        <source>Запись не подтверждена</source>
        <translation>Write not verified</translation>
    </message>
    <message>
        <source>Предыдущая запись ещё не завершена</source>
        <translation>The previous write has not finished yet</translation>
    </message>
    <message>
        <source>Бит принимает 0 или 1</source>
        <translation>A bit takes 0 or 1</translation>
    </message>
    <message>
        <source>Значение не подходит формату</source>
        <translation>The value does not fit the format</translation>
    </message>
    <message>
        <source>Выберите строки таблицы</source>
        <translation>Select rows of the table</translation>
    </message>
    <message>
        <source>Регистры</source>
        <translation>Registers</translation>
    </message>
    <message>
        <source>Регистр %1</source>
        <translation>Register %1</translation>
    </message>
</context>
<context>
    <name>nlt::TagProblemTexts</name>
    <message>
        <source>функция чтения %1 не читает (нужна 01-04)</source>
        <translation>read function %1 does not read (01-04 needed)</translation>
    </message>
    <message>
        <source>функция записи %1 не пишет (нужна 05, 06, 15 или 16)</source>
        <translation>write function %1 does not write (05, 06, 15 or 16 needed)</translation>
    </message>
    <message>
        <source>32-битное значение не помещается в катушки и дискретные входы (функция %1)</source>
        <translation>a 32-bit value does not fit coils and discrete inputs (function %1)</translation>
    </message>
    <message>
        <source>адрес %1 вне диапазона 0-65535</source>
        <translation>address %1 is out of range 0-65535</translation>
    </message>
    <message>
        <source>адрес записи %1 вне диапазона 0-65535</source>
        <translation>write address %1 is out of range 0-65535</translation>
    </message>
    <message>
        <source>регистр %1 занят параметром «%2» того же прибора и функции</source>
        <translation>register %1 is taken by parameter &quot;%2&quot; of the same device and function</translation>
    </message>
    <message>
        <source>«%1»: %2</source>
        <translation>&quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>и ещё ошибок: %1</source>
        <translation>and %1 more problems</translation>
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
    <name>nlt::TrafficDock</name>
    <message>
        <source>Обмен</source>
        <translation>Traffic</translation>
    </message>
    <message>
        <source>Только ошибки</source>
        <translation>Errors only</translation>
    </message>
    <message>
        <source>Напр.</source>
        <translation>Dir.</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Не добавлять новые кадры (запись в журнал обмена продолжается)</source>
        <translation>Do not add new frames (the traffic log keeps recording)</translation>
    </message>
    <message>
        <source>Очистить</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Копировать выделенные строки (%1)</source>
        <translation>Copy the selected rows (%1)</translation>
    </message>
    <message>
        <source>Сохранить как...</source>
        <translation>Save As...</translation>
    </message>
    <message>
        <source>Кадры</source>
        <translation>Frames</translation>
    </message>
    <message>
        <source>Запросов</source>
        <translation>Requests</translation>
    </message>
    <message>
        <source>Ответов</source>
        <translation>Replies</translation>
    </message>
    <message>
        <source>Без ответа</source>
        <translation>No reply</translation>
    </message>
    <message>
        <source>Ошибок CRC</source>
        <translation>CRC errors</translation>
    </message>
    <message>
        <source>Исключений</source>
        <translation>Exceptions</translation>
    </message>
    <message>
        <source>Не тот ответ</source>
        <translation>Wrong reply</translation>
    </message>
    <message>
        <source>Последнее, мс</source>
        <translation>Last, ms</translation>
    </message>
    <message>
        <source>Мин., мс</source>
        <translation>Min., ms</translation>
    </message>
    <message>
        <source>Среднее, мс</source>
        <translation>Mean, ms</translation>
    </message>
    <message>
        <source>Макс., мс</source>
        <translation>Max., ms</translation>
    </message>
    <message>
        <source>95%, мс</source>
        <translation>95%, ms</translation>
    </message>
    <message>
        <source>Сбросить</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Начать статистику обмена заново</source>
        <translation>Start the traffic statistics afresh</translation>
    </message>
    <message>
        <source>Статистика</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>Сохранить как</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>обмен.csv</source>
        <translation>traffic.csv</translation>
    </message>
    <message>
        <source>CSV (*.csv);;Текст (*.txt);;Все файлы (*)</source>
        <translation>CSV (*.csv);;Text (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>Не удалось сохранить файл &quot;%1&quot;.
%2</source>
        <translation>Could not save the file &quot;%1&quot;.
%2</translation>
    </message>
    <message>
        <source>Код %1: %2</source>
        <translation>Code %1: %2</translation>
    </message>
    <message>
        <source>Линия</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Устройство %1</source>
        <translation>Device %1</translation>
    </message>
</context>
<context>
    <name>nlt::TrafficModel</name>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Напр.</source>
        <translation>Dir.</translation>
    </message>
    <message>
        <source>Байты</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>Расшифровка</source>
        <translation>Meaning</translation>
    </message>
</context>
<context>
    <name>nlt::ValueRecording</name>
    <message>
        <source>Запись значений в файл %1 прекращена: %2</source>
        <translation>Recording values to file %1 stopped: %2</translation>
    </message>
    <message>
        <source>опрос устройства не идёт</source>
        <translation>the device is not being polled</translation>
    </message>
</context>
<context>
    <name>nlt::WriteJobTexts</name>
    <message>
        <source>Значение не записано: %1.</source>
        <translation>The value was not written: %1.</translation>
    </message>
    <message>
        <source>Значение не записано: не удалось открыть линию устройства%1.</source>
        <translation>The value was not written: the device&apos;s line could not be opened%1.</translation>
    </message>
</context>
<context>
    <name>nlt::dlgConnect</name>
    <message>
        <source>Подключение</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>Последовательная линия</source>
        <translation>Serial line</translation>
    </message>
    <message>
        <source>Сеть</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>0: каждый неиспользуемый регистр разделяет запросы</source>
        <translation>0: every unused register splits the requests</translation>
    </message>
    <message>
        <source>Читать через пропуски &amp;до</source>
        <translation>Read across &amp;gaps of up to</translation>
    </message>
    <message>
        <source>регистров</source>
        <translation>registers</translation>
    </message>
    <message>
        <source>0: опрашивать так часто, как отвечает устройство</source>
        <translation>0: poll as often as the device answers</translation>
    </message>
    <message>
        <source>Период &amp;опроса, мс</source>
        <translation>Poll peri&amp;od, ms</translation>
    </message>
    <message>
        <source>Не удалось запустить опрос устройства: %1</source>
        <translation>Polling could not be started: %1</translation>
    </message>
    <message>
        <source>Не выбран последовательный порт. Выберите порт в списке &quot;Порт:&quot; или назначьте номер устройству.</source>
        <translation>No serial port is selected. Choose a port in the &quot;Port:&quot; list or assign a number to the device.</translation>
    </message>
</context>
<context>
    <name>nlt::dlgListenLine</name>
    <message>
        <source>Прослушивание линии</source>
        <translation>Listen to Line</translation>
    </message>
    <message>
        <source>Сколько ждать ответа на запрос, прежде чем показать его без ответа: от 100 до 9999 мс</source>
        <translation>How long to wait for the reply to a request before showing it without a reply: 100 to 9999 ms</translation>
    </message>
    <message>
        <source>Порт открывается только на чтение: в линию не передаётся ни один байт.</source>
        <translation>The port is opened for reading only: not a single byte is sent to the line.</translation>
    </message>
    <message>
        <source>Не выбран последовательный порт. Выберите порт в списке &quot;Порт:&quot; или назначьте номер устройству.</source>
        <translation>No serial port is selected. Choose a port in the &quot;Port:&quot; list or assign a number to the device.</translation>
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
        <source>&amp;Открыть...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>&amp;Пустой документ</source>
        <translation>&amp;Empty Document</translation>
    </message>
</context>
<context>
    <name>nlt::dlgParameter</name>
    <message>
        <source>Параметр</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>(без группы)</source>
        <translation>(no group)</translation>
    </message>
    <message>
        <source>01 - катушки</source>
        <translation>01 - coils</translation>
    </message>
    <message>
        <source>02 - дискретные входы</source>
        <translation>02 - discrete inputs</translation>
    </message>
    <message>
        <source>03 - регистры хранения</source>
        <translation>03 - holding registers</translation>
    </message>
    <message>
        <source>04 - входные регистры</source>
        <translation>04 - input registers</translation>
    </message>
    <message>
        <source>функция %1</source>
        <translation>function %1</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>none</translation>
    </message>
    <message>
        <source>05 - одна катушка</source>
        <translation>05 - single coil</translation>
    </message>
    <message>
        <source>06 - один регистр</source>
        <translation>06 - single register</translation>
    </message>
    <message>
        <source>15 - несколько катушек</source>
        <translation>15 - multiple coils</translation>
    </message>
    <message>
        <source>16 - несколько регистров</source>
        <translation>16 - multiple registers</translation>
    </message>
    <message>
        <source>1 бит</source>
        <translation>1 bit</translation>
    </message>
    <message>
        <source>8 бит</source>
        <translation>8 bits</translation>
    </message>
    <message>
        <source>16 бит</source>
        <translation>16 bits</translation>
    </message>
    <message>
        <source>32 бита</source>
        <translation>32 bits</translation>
    </message>
    <message>
        <source>%1 бит</source>
        <translation>%1 bits</translation>
    </message>
    <message>
        <source>целое</source>
        <translation>integer</translation>
    </message>
    <message>
        <source>вещественное</source>
        <translation>real</translation>
    </message>
    <message>
        <source>тип %1</source>
        <translation>type %1</translation>
    </message>
    <message>
        <source>Шаги по порядку через «;»: +число, *число, &lt;&lt;n, &gt;&gt;n, |маска, &amp;маска (0xFF)</source>
        <translation>Steps in order, separated by &quot;;&quot;: +number, *number, &lt;&lt;n, &gt;&gt;n, |mask, &amp;mask (0xFF)</translation>
    </message>
    <message>
        <source>&amp;Запись разрешена</source>
        <translation>&amp;Writable</translation>
    </message>
    <message>
        <source>&amp;Имя:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>&amp;Номер параметра:</source>
        <translation>Parameter n&amp;umber:</translation>
    </message>
    <message>
        <source>&amp;Группа:</source>
        <translation>&amp;Group:</translation>
    </message>
    <message>
        <source>Номер п&amp;рибора:</source>
        <translation>&amp;Device number:</translation>
    </message>
    <message>
        <source>&amp;Функция чтения:</source>
        <translation>&amp;Read function:</translation>
    </message>
    <message>
        <source>&amp;Адрес:</source>
        <translation>&amp;Address:</translation>
    </message>
    <message>
        <source>Ф&amp;ункция записи:</source>
        <translation>Wr&amp;ite function:</translation>
    </message>
    <message>
        <source>Адр&amp;ес записи:</source>
        <translation>Write addr&amp;ess:</translation>
    </message>
    <message>
        <source>Раз&amp;мер:</source>
        <translation>Si&amp;ze:</translation>
    </message>
    <message>
        <source>&amp;Тип значения:</source>
        <translation>&amp;Value type:</translation>
    </message>
    <message>
        <source>&amp;Шаги пересчёта:</source>
        <translation>&amp;Scaling steps:</translation>
    </message>
    <message>
        <source>&amp;Приоритет:</source>
        <translation>&amp;Priority:</translation>
    </message>
    <message>
        <source>&amp;Диапазон значений:</source>
        <translation>Range o&amp;f values:</translation>
    </message>
    <message>
        <source>&amp;Комментарий:</source>
        <translation>&amp;Comment:</translation>
    </message>
    <message>
        <source>шаги пересчёта не разобраны</source>
        <translation>scaling steps not understood</translation>
    </message>
    <message>
        <source>Шаги пересчёта не разобраны: &quot;%1&quot;.</source>
        <translation>Scaling steps not understood: &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Параметр не принят:
%1</source>
        <translation>The parameter was not taken:
%1</translation>
    </message>
    <message>
        <source>как в файлах (размер и тип)</source>
        <translation>as in the files (size and type)</translation>
    </message>
    <message>
        <source>ABCD: старшее слово первым; CDAB: младшее слово первым; BADC и DCBA: байты в регистре переставлены</source>
        <translation>ABCD: high word first; CDAB: low word first; BADC and DCBA: bytes swapped in each register</translation>
    </message>
    <message>
        <source>десятичное</source>
        <translation>decimal</translation>
    </message>
    <message>
        <source>шестнадцатеричное</source>
        <translation>hexadecimal</translation>
    </message>
    <message>
        <source>двоичное</source>
        <translation>binary</translation>
    </message>
    <message>
        <source>Ф&amp;ормат:</source>
        <translation>F&amp;ormat:</translation>
    </message>
    <message>
        <source>Порядок &amp;байт:</source>
        <translation>&amp;Byte order:</translation>
    </message>
    <message>
        <source>Регистров в тек&amp;сте:</source>
        <translation>Te&amp;xt registers:</translation>
    </message>
    <message>
        <source>&amp;Вид числа:</source>
        <translation>Displa&amp;y:</translation>
    </message>
    <message>
        <source>Зна&amp;чение:</source>
        <translation>Va&amp;lue:</translation>
    </message>
</context>
<context>
    <name>nlt::dlgScanDevice</name>
    <message>
        <source>Поиск устройства невозможен, пока идёт опрос устройства или загрузка параметров.</source>
        <translation>A device cannot be searched for while the device is being polled or parameters are being uploaded.</translation>
    </message>
    <message>
        <source>Поиск устройства</source>
        <translation>Find Device</translation>
    </message>
    <message>
        <source>Последо&amp;вательный порт</source>
        <translation>Seria&amp;l port</translation>
    </message>
    <message>
        <source>С&amp;еть</source>
        <translation>Net&amp;work</translation>
    </message>
    <message>
        <source>Имя узла, адрес IPv4 или IPv6</source>
        <translation>Host name, IPv4 or IPv6 address</translation>
    </message>
    <message>
        <source> мс</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>Искать да&amp;льше после первого найденного устройства</source>
        <translation>&amp;Keep searching after the first device found</translation>
    </message>
    <message>
        <source>Подключение:</source>
        <translation>Connection:</translation>
    </message>
    <message>
        <source>IP-&amp;адрес:</source>
        <translation>&amp;IP address:</translation>
    </message>
    <message>
        <source>С&amp;корости:</source>
        <translation>&amp;Baud rates:</translation>
    </message>
    <message>
        <source>Четность:</source>
        <translation>Parity:</translation>
    </message>
    <message>
        <source>А&amp;дреса:</source>
        <translation>Add&amp;resses:</translation>
    </message>
    <message>
        <source>&amp;Тайм-аут ответа:</source>
        <translation>Reply &amp;timeout:</translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Скорость</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>Четность</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>Стоп-биты</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>Ответ</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>&amp;Искать</source>
        <translation>S&amp;earch</translation>
    </message>
    <message>
        <source>&amp;Стоп</source>
        <translation>&amp;Stop</translation>
    </message>
    <message>
        <source>При&amp;менить</source>
        <translation>&amp;Apply</translation>
    </message>
    <message>
        <source>&amp;Закрыть</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Не выбран последовательный порт.</source>
        <translation>No serial port is selected.</translation>
    </message>
    <message>
        <source>Выберите хотя бы одну скорость и одну четность.</source>
        <translation>Choose at least one baud rate and one parity.</translation>
    </message>
    <message>
        <source>Первый адрес больше последнего.</source>
        <translation>The first address is greater than the last.</translation>
    </message>
    <message>
        <source>%1: адрес %2, найдено %3, осталось не более %4 с</source>
        <translation>%1: address %2, found %3, at most %4 s left</translation>
    </message>
    <message>
        <source>Поиск остановлен</source>
        <translation>Search stopped</translation>
    </message>
    <message>
        <source>Поиск завершён</source>
        <translation>Search finished</translation>
    </message>
    <message>
        <source>: найдено устройств: %1, запросов: %2</source>
        <translation>: devices found: %1, requests: %2</translation>
    </message>
    <message>
        <source>Нет связи с %1: %2</source>
        <translation>No link with %1: %2</translation>
    </message>
    <message>
        <source>Порт %1 не открывается: %2</source>
        <translation>Port %1 does not open: %2</translation>
    </message>
    <message>
        <source>Применено: %1, адрес %2</source>
        <translation>Applied: %1, address %2</translation>
    </message>
    <message>
        <source>Применено: %1, адрес %2, %3</source>
        <translation>Applied: %1, address %2, %3</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>none</translation>
    </message>
    <message>
        <source>нечёт</source>
        <translation>odd</translation>
    </message>
    <message>
        <source>чёт</source>
        <translation>even</translation>
    </message>
    <message>
        <source>1 стоп-бит</source>
        <translation>1 stop bit</translation>
    </message>
    <message>
        <source>1,5 стоп-бита</source>
        <translation>1.5 stop bits</translation>
    </message>
    <message>
        <source>2 стоп-бита</source>
        <translation>2 stop bits</translation>
    </message>
    <message>
        <source>%1 бод, четность %2, %3</source>
        <translation>%1 baud, parity %2, %3</translation>
    </message>
    <message>
        <source>П&amp;орт:</source>
        <translation>P&amp;ort:</translation>
    </message>
    <message>
        <source>&amp;Порт:</source>
        <translation>&amp;Port:</translation>
    </message>
</context>
<context>
    <name>nlt::dlgUploadParameters</name>
    <message>
        <source>Нажмите &quot;Загрузить&quot;, чтобы начать запись параметров в устройство</source>
        <translation>Press &quot;Upload&quot; to start writing the parameters to the device</translation>
    </message>
    <message>
        <source>Загрузка параметров в устройство</source>
        <translation>Upload Parameters to the Device</translation>
    </message>
    <message>
        <source>&amp;Только изменённые</source>
        <translation>Changed &amp;only</translation>
    </message>
    <message>
        <source>Прочитать параметры устройства и записать только те, значения которых отличаются</source>
        <translation>Read the device&apos;s parameters and write only those whose values differ</translation>
    </message>
    <message>
        <source>&amp;Загрузить</source>
        <translation>&amp;Upload</translation>
    </message>
    <message>
        <source>За&amp;крыть</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Параметров всего:</source>
        <translation>Parameters in all:</translation>
    </message>
    <message>
        <source>Параметров загружено:</source>
        <translation>Parameters uploaded:</translation>
    </message>
    <message>
        <source>Не удалось запустить запись параметров: %1</source>
        <translation>The parameter upload could not be started: %1</translation>
    </message>
    <message>
        <source>Без изменений: %1</source>
        <translation>Unchanged: %1</translation>
    </message>
    <message>
        <source>Проверено: %1 из %2</source>
        <translation>Verified: %1 of %2</translation>
    </message>
    <message>
        <source>%1: записано %2, в устройстве %3</source>
        <translation>%1: written %2, the device holds %3</translation>
    </message>
    <message>
        <source>%1: не читается (нет функции чтения)</source>
        <translation>%1: cannot be read (no read function)</translation>
    </message>
    <message>
        <source>%1: не удалось прочитать (нет ответа)</source>
        <translation>%1: could not be read (no answer)</translation>
    </message>
    <message>
        <source>%1: записано частично, в устройстве %2</source>
        <translation>%1: written in part, the device holds %2</translation>
    </message>
    <message>
        <source>%1: записано частично, устройство не ответило на чтение</source>
        <translation>%1: written in part, the device did not answer the read-back</translation>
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
    <name>nlt::nltChartView</name>
    <message>
        <source>Время, с</source>
        <translation>Time, s</translation>
    </message>
    <message>
        <source>Значение</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Добавить параметр...</source>
        <translation>Add Parameter...</translation>
    </message>
    <message>
        <source>Сохранить график...</source>
        <translation>Save Chart...</translation>
    </message>
    <message>
        <source>Ожидание значений с устройства...</source>
        <translation>Waiting for values from the device...</translation>
    </message>
    <message>
        <source>Опрос устройства не идёт: значений для графика нет</source>
        <translation>The device is not being polled: no values for the chart</translation>
    </message>
    <message>
        <source>Добавить параметр</source>
        <translation>Add Parameter</translation>
    </message>
    <message>
        <source>Параметр:</source>
        <translation>Parameter:</translation>
    </message>
    <message>
        <source>Сохранить график</source>
        <translation>Save Chart</translation>
    </message>
    <message>
        <source>Изображение PNG (*.png);;Таблица CSV (*.csv)</source>
        <translation>PNG image (*.png);;CSV table (*.csv)</translation>
    </message>
    <message>
        <source>Не удалось сохранить график в файл %1%2</source>
        <translation>Could not save the chart to the file %1%2</translation>
    </message>
    <message>
        <source>график.png</source>
        <translation>chart.png</translation>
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
        <source>не читается</source>
        <translation>not readable</translation>
    </message>
</context>
<context>
    <name>nlt::nltCompareView</name>
    <message>
        <source>&amp;Только различия</source>
        <translation>&amp;Differences only</translation>
    </message>
    <message>
        <source>&amp;Записать в устройство</source>
        <translation>&amp;Write to Device</translation>
    </message>
    <message>
        <source>Записать значения документа выбранных строк (или всех различий) в устройство</source>
        <translation>Write the document&apos;s values of the selected rows (or of all differences) to the device</translation>
    </message>
    <message>
        <source>&amp;Взять из устройства</source>
        <translation>&amp;Take from Device</translation>
    </message>
    <message>
        <source>Записать в документ значения устройства выбранных строк (или всех различий)</source>
        <translation>Write the device&apos;s values of the selected rows (or of all differences) into the document</translation>
    </message>
    <message>
        <source>Прочитано в %1. Параметров: %2, различий: %3, нет ответа: %4</source>
        <translation>Read at %1. Parameters: %2, differences: %3, no answer: %4</translation>
    </message>
    <message>
        <source>Взять из устройства</source>
        <translation>Take from the device</translation>
    </message>
</context>
<context>
    <name>nlt::nltConfigDlg</name>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>&amp;Уровень отладочных сообщений:</source>
        <translation>Debug message &amp;level:</translation>
    </message>
    <message>
        <source>&amp;Язык интерфейса:</source>
        <translation>Interface lan&amp;guage:</translation>
    </message>
    <message>
        <source>Системный</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Язык изменится при следующем запуске программы.</source>
        <translation>The language changes the next time the program starts.</translation>
    </message>
    <message>
        <source>&amp;Оформление:</source>
        <translation>&amp;Theme:</translation>
    </message>
    <message>
        <source>Как в системе</source>
        <translation>As the system</translation>
    </message>
    <message>
        <source>Светлое</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>Тёмное</source>
        <translation>Dark</translation>
    </message>
</context>
<context>
    <name>nlt::nltDocument</name>
    <message>
        <source>Не удалось открыть файл &quot;%1&quot;.
%2</source>
        <translation>Could not open the file &quot;%1&quot;.
%2</translation>
    </message>
    <message>
        <source>Не удалось сохранить файл &quot;%1&quot;.
%2</source>
        <translation>Could not save the file &quot;%1&quot;.
%2</translation>
    </message>
    <message>
        <source>Документ не сохранён: в параметрах есть ошибки.
%1</source>
        <translation>The document was not saved: its parameters have errors.
%1</translation>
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
    <message>
        <source>Значение не записано: %1.</source>
        <translation>The value was not written: %1.</translation>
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
        <source>IP-&amp;адрес:</source>
        <translation>IP &amp;address:</translation>
    </message>
    <message>
        <source>&amp;Порт:</source>
        <translation>&amp;Port:</translation>
    </message>
    <message>
        <source>П&amp;ротокол:</source>
        <translation>Pro&amp;tocol:</translation>
    </message>
    <message>
        <source>&amp;Номер прибора:</source>
        <translation>&amp;Device number:</translation>
    </message>
    <message>
        <source>&amp;Тайм-аут ответа:</source>
        <translation>Reply t&amp;imeout:</translation>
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
        <source>&amp;Завершать приём ответа сразу после полного кадра</source>
        <translation>&amp;End the reply as soon as a complete frame has arrived</translation>
    </message>
    <message>
        <source>Не ждать тайм-аут тишины после ответа с верной контрольной суммой. Снимите флажок только для прибора, который передаёт ответ с паузами.</source>
        <translation>Do not wait for the silence timeout after a reply with a correct checksum. Clear the box only for a device that sends its reply with pauses.</translation>
    </message>
    <message>
        <source>&amp;Порт:</source>
        <translation>&amp;Port:</translation>
    </message>
    <message>
        <source>&amp;Скорость:</source>
        <translation>&amp;Baud rate:</translation>
    </message>
    <message>
        <source>&amp;Четность:</source>
        <translation>Pa&amp;rity:</translation>
    </message>
    <message>
        <source>Стоп-&amp;биты:</source>
        <translation>&amp;Stop bits:</translation>
    </message>
    <message>
        <source>&amp;Номер прибора:</source>
        <translation>&amp;Device number:</translation>
    </message>
    <message>
        <source>&amp;Тайм-аут ответа:</source>
        <translation>Reply t&amp;imeout:</translation>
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
