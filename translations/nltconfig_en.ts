<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>nlt::CAboutDlg</name>
    <message>
        <source>ОШИБКА ПОЛУЧЕНИЯ ВЕРСИИ ФАЙЛА</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Qt %1 (собрано с Qt %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>О программе NLTConfig</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Разработчики: участники проекта NLTConfig</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Дата сборки: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::CommandCatalog</name>
    <message>
        <source>Прочие</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Все команды</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Команда %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::CommandKeys</name>
    <message>
        <source>Настройка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сочетание клавиш %1 уже назначено команде «%2».</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::CustomizeDialog</name>
    <message>
        <source>Настройка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Панели инструментов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Команды</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Клавиатура</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Создать...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Переименовать...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сбросить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Панели инструментов:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Новая панель инструментов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Имя панели инструментов:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настраиваемая %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Переименование панели инструментов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Категории:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Команды:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Перетащите команду на панель инструментов, чтобы добавить кнопку. Перетащите кнопку с панели, чтобы удалить её, или в другое место, чтобы переместить.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пользовательский значок %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пользовательские значки (перетащите значок на кнопку пользовательской панели):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Назначить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сбросить все</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Категория:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Текущие сочетания клавиш:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Новое сочетание клавиш:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::DeviceReadCommand</name>
    <message>
        <source>Сравнение с устройством</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Чтение из устройства</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>идёт загрузка параметров в устройство</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>идёт чтение параметров из устройства</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>идёт опрос устройства</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сравнение с устройством: чтение параметров (%1)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Чтение параметров из устройства (%1)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 не началось: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 не выполнено: не удалось открыть линию устройства%2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 остановлено</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Прочитано из устройства параметров: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не ответили: %1 (перечислены в окне вывода); в документе у них прежние значения.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 невозможно: для этого документа %2. Остановите опрос и повторите.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 невозможно: для этого документа %2. Дождитесь окончания.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::DocumentList</name>
    <message>
        <source>Открыть</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Документы и описания устройств (*.nlt *.scf);;Файлы конфигурации NLTConfig (*.nlt);;Файл конфигурации TelmarOPC (*.scf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файлы NLTConfig (*.nlt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сохранить как...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файлы конфигурации NLTConfig (*.nlt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сохранить изменения в %1?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::ExportCommand</name>
    <message>
        <source>Текстовый файл (*.txt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл конфигурации TelmarOPC (*.scf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Экспортировать...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>неизвестный тип файла</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось записать файл %1.
%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::GridPrinter</name>
    <message>
        <source>%1, cтраница %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Предварительный просмотр</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Печать</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::Help</name>
    <message>
        <source>Справка не установлена: страница руководства nltconfig(1) не найдена.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Справка NLTConfig</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::IntField</name>
    <message>
        <source>Введите целое число.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Введите целое число от %1 до %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::Looks</name>
    <message>
        <source>Вид Office 2000</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вид Office XP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вид Office 2003</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Стандартный вид Windows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вид VS 2005</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вид Office 2007 (синий)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вид Office 2007 (чёрный)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вид Office 2007 (серебристый)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вид Office 2007 (бирюзовый)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вид VS 2008</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вид VS 2010</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вид Office 2010</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вид Windows 7</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::OkCancelButtons</name>
    <message>
        <source>Отмена</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::PortEnumeration</name>
    <message>
        <source>Последовательный порт</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Преобразователь USB - COM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USB-устройство CDC ACM</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::PortMapDialog</name>
    <message>
        <source>Назначение номера порта</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Укажите устройство последовательного порта и номер COM-порта,
под которым оно будет показано в списке портов.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>/dev/serial/by-id/... или /dev/pts/N</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Устройство:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Номер порта:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Укажите путь к устройству.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Устройство %1 не найдено.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::RecentFiles</name>
    <message>
        <source>Недавние файлы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Открыть этот документ</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::ToolbarCustomizer</name>
    <message>
        <source>Параметры панели инструментов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Больше панелей создать нельзя: пользовательских панелей инструментов может быть не более %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Добавить или удалить кнопки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сбросить панель</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::ToolbarLayout</name>
    <message>
        <source>Настраиваемая %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::dlgNewFile</name>
    <message>
        <source>Создать новый документ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файлы *.scf не найдены. Поиск в папках:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Открыть...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::dlgWriteJournal</name>
    <message>
        <source>Журнал изменений</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Время</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Документ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Линия</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Устройство</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Параметр</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Было</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Записано</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Результат</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Журнал не ведётся</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::nltCompareModel</name>
    <message>
        <source>Группа параметров</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Имя параметра</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Значение в документе</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Значение в устройстве</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>нет ответа</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>не читается</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::nltCompareView</name>
    <message>
        <source>Только различия</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Записать в устройство</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Записать значения документа выбранных строк (или всех различий) в устройство</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Взять из устройства</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Записать в документ значения устройства выбранных строк (или всех различий)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Прочитано в %1. Параметров: %2, различий: %3, нет ответа: %4</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::nltConfigDlg</name>
    <message>
        <source>Настройки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Уровень отладочных сообщений:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Язык интерфейса:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Системный</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Язык изменится при следующем запуске программы.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::nltGridModel</name>
    <message>
        <source>Группа параметров</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Адрес Modbus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Номер параметра</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Имя параметра</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Значение параметра</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Диапазон значений</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Комментарий</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Значение не читалось с устройства с открытия документа</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Последнее чтение не удалось; удачное чтение: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Прочитано: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::ppNetwork</name>
    <message>
        <source>Имя узла, адрес IPv4 или IPv6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Миллисекунды, от 100 до 9999</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP-адрес:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Порт:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Протокол:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Номер прибора:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Тайм-аут ответа:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>мс</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modbus RTU поверх TCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Введите IP-адрес или имя узла.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nlt::ppSerial</name>
    <message>
        <source>Назначить номер другому устройству...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Порт COM%1 нельзя использовать: номер порта должен быть от 1 до 255.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Завершать приём ответа сразу после полного кадра</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не ждать тайм-аут тишины после ответа с верной контрольной суммой: опрос идёт быстрее</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Порт:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Скорость:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Четность:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Стоп-биты:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Номер прибора:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Тайм-аут ответа:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Миллисекунды, от 100 до 9999</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>мс</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVEN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ODD</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
