/*
 * A standalone window that polls a chosen range of device registers and lets the user write them
 * one value at a time. It owns two private contents, each with its own session: doc_ polls the
 * range set in the form, and writer_ runs single write jobs. Because of this split, a write can
 * start while polling runs. A 200 ms timer drives Refresh, which copies polled values into
 * RegisterValuesModel, shows counters or a final status, and turns a finished write into a row
 * mark. Table edits reach WriteValue through the model's writer callback, and
 * CreateDocumentFromSelection turns the selected rows into parameters of a new document that
 * carries the window's line.
 */
#include "register_window.h"

#include <QBrush>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "child_frame.h"
#include "connect_dialog.h"
#include "document.h"
#include "jobs/poller.h"
#include "main_window.h"
#include "text/encoding.h"

namespace nlt {

namespace {

// The --format words of the command line, in the format box's order.
struct FormatChoice {
    const char* name;
    ValueFormat format;
    DisplayBase display;
};
// The format box is filled in this order, and CurrentLayout indexes this array by the box
// position. Hex and binary both read uint16 values and only show them in another base.
constexpr FormatChoice kFormats[] = {
    {"int16", ValueFormat::Int16, DisplayBase::Decimal},     {"uint16", ValueFormat::UInt16, DisplayBase::Decimal},
    {"int32", ValueFormat::Int32, DisplayBase::Decimal},     {"uint32", ValueFormat::UInt32, DisplayBase::Decimal},
    {"int64", ValueFormat::Int64, DisplayBase::Decimal},     {"uint64", ValueFormat::UInt64, DisplayBase::Decimal},
    {"float32", ValueFormat::Float32, DisplayBase::Decimal}, {"float64", ValueFormat::Float64, DisplayBase::Decimal},
    {"text", ValueFormat::Text, DisplayBase::Decimal},       {"hex", ValueFormat::UInt16, DisplayBase::Hex},
    {"binary", ValueFormat::UInt16, DisplayBase::Binary},
};
// This is an index into kFormats, so it must follow that array's order.
constexpr int kDefaultFormat = 1;  // uint16

// The value cells' editor is filled from the model once, when it opens: the
// table refreshes its whole column while polling, and a refresh must not
// replace what the user is typing with the value the device holds.
class TypingDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The property marks an editor that has been filled once. Later calls, which come from each
    // dataChanged during polling, leave the typed text alone. A new editor starts without the
    // property, so every edit opens with the current value.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static const char* const kFilled = "nltFilled";
        if (editor->property(kFilled).toBool()) return;
        editor->setProperty(kFilled, true);
        QStyledItemDelegate::setEditorData(editor, index);
    }
};

// The network address is stored in CP1251 and converted for display. A serial line shows its port
// and baud rate, for example "COM3, 9600".
QString LineText(const opcDeviceInfo& d) {
    if (d.connectionType == kConnectionNetwork)
        return QStringLiteral("%1:%2").arg(QString::fromStdString(Cp1251ToUtf8(d.ipAddress))).arg(d.ipPort);
    return QStringLiteral("COM%1, %2").arg(d.comPort).arg(d.baudRate);
}

}  // namespace

// Display and edit roles give the same data; the address column returns an int, and the value
// column returns the text last polled.
QVariant RegisterValuesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (index.column() == ColAddress) return int(row.address);
        return row.text;
    }
    // Colours and tooltips apply only to the value column. A failed row gets red text, a row with
    // no value yet gets gray text, and a verified write gets a green background. The failure
    // reason shows as the tooltip.
    if (index.column() != ColValue) return {};
    if (role == Qt::ForegroundRole) {
        if (row.mark == Mark::Failed) return QBrush(Qt::red);
        if (row.text.isEmpty()) return QBrush(Qt::gray);
    }
    if (role == Qt::BackgroundRole && row.mark == Mark::Held) return QBrush(QColor(0xC8, 0xF0, 0xC8));
    if (role == Qt::ToolTipRole && !row.why.isEmpty()) return row.why;
    return {};
}

QVariant RegisterValuesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == ColAddress ? tr("Адрес") : tr("Значение");
}

Qt::ItemFlags RegisterValuesModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Value cells are editable only while Reset has marked the range writable.
    if (writable_ && index.column() == ColValue) f |= Qt::ItemIsEditable;
    return f;
}

bool RegisterValuesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // rows_ is not changed here: the cell shows the device's value again at the next Update. The
    // writer callback's result tells the view whether the edit was taken.
    if (role != Qt::EditRole || index.column() != ColValue || !writable_ || !writer_) return false;
    return writer_(index.row(), value.toString().trimmed());
}

// A full reset is needed because the number of rows and whether they can be edited both change
// with the range and format.
void RegisterValuesModel::Reset(std::vector<Row> rows, bool writable) {
    beginResetModel();
    rows_ = std::move(rows);
    writable_ = writable;
    endResetModel();
}

void RegisterValuesModel::Update(const std::vector<RangeValue>& values) {
    // Values are matched to rows by position, and surplus values or rows are ignored. A single
    // dataChanged covers the whole updated span of the value column.
    const size_t n = std::min(values.size(), rows_.size());
    for (size_t i = 0; i < n; ++i) rows_[i].text = QString::fromStdString(values[i].text);
    if (n > 0) emit dataChanged(index(0, ColValue), index(int(n) - 1, ColValue));
}

// A row outside the current rows is ignored, such as when a write finishes after a rebuild has
// left fewer rows.
void RegisterValuesModel::SetMark(int row, Mark mark, const QString& why) {
    if (row < 0 || row >= rowCount()) return;
    rows_[static_cast<size_t>(row)].mark = mark;
    rows_[static_cast<size_t>(row)].why = why;
    emit dataChanged(index(row, ColValue), index(row, ColValue));
}

// The active document's line and parameters are copied in. doc_'s lock is taken first and held
// while lineFrom's lock is taken for the parameters.
RegisterWindow::RegisterWindow(CMainFrame& frame, const nltConfigDoc* lineFrom) : QDialog(&frame), frame_(frame) {
    setWindowTitle(tr("Установка значений регистров"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    if (lineFrom != nullptr) {
        std::lock_guard lock(doc_.Mutex());
        doc_.device = lineFrom->GetDevice();
        std::lock_guard other(lineFrom->Mutex());
        doc_.parameters = lineFrom->parameters;
    }
    doc_.Session().SetName(tr("Окно регистров").toStdString());
    writer_.Session().SetName(tr("Окно регистров").toStdString());

    auto* form = new QFormLayout;
    auto* lineRow = new QHBoxLayout;
    line_ = new QLabel(this);
    lineButton_ = new QPushButton(tr("&Линия..."), this);
    lineRow->addWidget(line_, 1);
    lineRow->addWidget(lineButton_);
    form->addRow(tr("Линия:"), lineRow);

    device_ = new QSpinBox(this);
    device_->setRange(0, 255);
    device_->setValue(1);
    form->addRow(tr("&Адрес прибора:"), device_);
    function_ = new QComboBox(this);
    function_->addItem(tr("01 - дискретные выходы (coils)"), 1);
    function_->addItem(tr("02 - дискретные входы"), 2);
    function_->addItem(tr("03 - регистры хранения"), 3);
    function_->addItem(tr("04 - входные регистры"), 4);
    // Index 2 preselects function 03, the holding registers.
    function_->setCurrentIndex(2);
    form->addRow(tr("&Функция:"), function_);
    start_ = new QSpinBox(this);
    start_->setRange(0, 65535);
    form->addRow(tr("&Начальный регистр:"), start_);
    count_ = new QSpinBox(this);
    count_->setRange(1, 2000);
    count_->setValue(10);
    form->addRow(tr("&Количество:"), count_);
    format_ = new QComboBox(this);
    for (const FormatChoice& c : kFormats) format_->addItem(QString::fromLatin1(c.name));
    format_->setCurrentIndex(kDefaultFormat);
    form->addRow(tr("Фо&рмат:"), format_);
    order_ = new QComboBox(this);
    for (WordOrder o : {WordOrder::ABCD, WordOrder::CDAB, WordOrder::BADC, WordOrder::DCBA})
        order_->addItem(QString::fromLatin1(WordOrderName(o)));
    form->addRow(tr("&Порядок байтов:"), order_);
    // Links each form label to its field, so the & mnemonic moves focus to that field. On the line
    // row the field is a layout, which has no widget to link.
    for (int i = 0; i < form->rowCount(); ++i)
        if (auto* label = qobject_cast<QLabel*>(form->itemAt(i, QFormLayout::LabelRole) ? form->itemAt(i, QFormLayout::LabelRole)->widget() : nullptr))
            label->setBuddy(form->itemAt(i, QFormLayout::FieldRole)->widget());

    auto* buttons = new QHBoxLayout;
    startButton_ = new QPushButton(tr("П&уск"), this);
    stopButton_ = new QPushButton(tr("&Стоп"), this);
    createButton_ = new QPushButton(tr("Создать &документ из выбранного"), this);
    buttons->addWidget(startButton_);
    buttons->addWidget(stopButton_);
    buttons->addStretch(1);
    buttons->addWidget(createButton_);

    // Every accepted edit of a value cell reaches WriteValue through this callback.
    model_ = new RegisterValuesModel([this](int row, const QString& text) { return WriteValue(row, text); }, this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    // TypingDelegate keeps an open editor's text through the 200 ms refreshes.
    table_->setItemDelegate(new TypingDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    status_ = new QLabel(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(table_, 1);
    layout->addWidget(status_);

    connect(lineButton_, &QPushButton::clicked, this, &RegisterWindow::ShowLineSheet);
    connect(startButton_, &QPushButton::clicked, this, &RegisterWindow::StartPolling);
    connect(stopButton_, &QPushButton::clicked, this, &RegisterWindow::StopPolling);
    connect(createButton_, &QPushButton::clicked, this, &RegisterWindow::CreateDocumentFromSelection);
    // Another format or order shows the same registers anew.
    connect(format_, &QComboBox::currentIndexChanged, this, [this] {
        if (Polling()) RebuildRows();
    });
    connect(order_, &QComboBox::currentIndexChanged, this, [this] {
        if (Polling()) RebuildRows();
    });
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &RegisterWindow::Refresh);
    // The timer runs for the whole life of the window, whether or not anything is polling.
    timer_->start(200);
    SetEditable(false);
    ShowLine();
    resize(480, 560);
}

// Both sessions are stopped and waited for before the members they use are destroyed.
RegisterWindow::~RegisterWindow() {
    doc_.Session().StopAndWait();
    writer_.Session().StopAndWait();
}

// poller_ stays set after its job ends, so Finished() is what tells a running poll from an ended
// one.
bool RegisterWindow::Polling() const { return poller_ != nullptr && !poller_->Finished(); }

RegisterRange RegisterWindow::CurrentRange() const {
    RegisterRange range;
    range.device = static_cast<uint8_t>(device_->value());
    range.function = static_cast<uint8_t>(function_->currentData().toInt());
    range.start = static_cast<uint16_t>(start_->value());
    const RangeLayout layout = CurrentLayout();
    // Bit functions and text count items directly. Other formats multiply by the registers per
    // value: if FormatRegisters gives 2 for float32, then 10 values read 20 registers.
    if (range.Bits() || layout.format == ValueFormat::Text)
        range.count = count_->value();
    else
        range.count = count_->value() * FormatRegisters(layout.format, 0);
    return range;
}

RangeLayout RegisterWindow::CurrentLayout() const {
    // Both indexes are clamped, so an unset box (-1) maps to the first entry instead of reading
    // outside kFormats. The order box position is cast straight to WordOrder.
    const FormatChoice& c = kFormats[std::clamp(format_->currentIndex(), 0, int(std::size(kFormats)) - 1)];
    RangeLayout layout;
    layout.format = c.format;
    layout.display = c.display;
    layout.order = static_cast<WordOrder>(std::clamp(order_->currentIndex(), 0, 3));
    return layout;
}

void RegisterWindow::ShowLine() { line_->setText(LineText(doc_.GetDevice())); }

void RegisterWindow::ShowLineSheet() {
    // The form's range goes into doc_ first, so the sheet edits parameters that match what is on
    // screen.
    SetRegisterRange(doc_, CurrentRange());
    QSettings settings;
    dlgConnect sheet(doc_, settings, this);
    // Here the sheet only sets the line; polling starts only with the Пуск button.
    sheet.SetStartsPolling(false);
    if (sheet.exec() != QDialog::Accepted) return;
    // The sheet's device number went into every parameter.
    const std::vector<opcTagInfo> tags = doc_.GetTags();
    // The first parameter's device address is copied back into the address box, so the form and
    // the parameters agree.
    if (!tags.empty()) device_->setValue(tags.front().deviceAddress);
    ShowLine();
}

// While polling, the range fields and the line button are locked. Format and order stay enabled,
// because they only change how values are shown.
void RegisterWindow::SetEditable(bool polling) {
    for (QWidget* w : std::initializer_list<QWidget*>{device_, function_, start_, count_, lineButton_})
        w->setEnabled(!polling);
    startButton_->setEnabled(!polling);
    stopButton_->setEnabled(polling);
}

void RegisterWindow::StartPolling() {
    if (Polling()) return;
    const RegisterRange range = CurrentRange();
    // Each refusal only writes to the status line and leaves the window stopped.
    if (!range.Valid()) {
        status_->setText(tr("Регистры за пределами 0-65535"));
        return;
    }
    if (CurrentLayout().format == ValueFormat::Text && range.count > kMaxTextRegisters) {
        status_->setText(tr("Текст занимает не больше %1 регистров").arg(kMaxTextRegisters));
        return;
    }
    // The range is written into doc_'s parameters before the poll starts. polled_ keeps it, so
    // rows, refreshes, writes and created documents follow the range that was actually polled,
    // even after the form changes.
    SetRegisterRange(doc_, range);
    polled_ = range;
    PollerOptions options;
    options.journalDocument = "register window";
    SessionJob running = SessionJob::None;
    // Start returns null when the session is busy. running is filled in, but only the null result
    // is used.
    poller_ = PollerJob::Start(doc_, options, &running);
    if (!poller_) {
        status_->setText(tr("Устройство занято другой операцией"));
        return;
    }
    RebuildRows();
    SetEditable(true);
    status_->setText(tr("Опрос..."));
}

void RegisterWindow::StopPolling() {
    // Waits until the poll has ended. poller_ is kept, so the next Refresh shows the final values
    // and the stopped status.
    doc_.Session().StopAndWait();
    SetEditable(false);
}

void RegisterWindow::RebuildRows() {
    const RangeLayout layout = CurrentLayout();
    std::vector<RegisterValuesModel::Row> rows;
    // All-zero values of the polled length are passed only so that RangeValuesOf yields each row's
    // address under the current layout.
    const RangeValues none{std::vector<uint16_t>(static_cast<size_t>(polled_.count)),
                           std::vector<bool>(static_cast<size_t>(polled_.count))};
    for (const RangeValue& v : RangeValuesOf(polled_, layout, none)) rows.push_back({v.address, {}, {}, {}});
    model_->Reset(std::move(rows), polled_.Writable());
    Refresh();
}

void RegisterWindow::Refresh() {
    // Runs on every tick while a poller exists, finished or not, so the last values and the final
    // status stay in view.
    if (poller_) {
        const std::vector<RangeValue> values =
            RangeValuesOf(polled_, CurrentLayout(), RegisterRangeValues(doc_.GetTags()));
        model_->Update(values);
        const auto c = doc_.Session().Snapshot().counters;
        if (poller_->Finished()) {
            SetEditable(false);
            // A link error means the port did not open; any other end counts as a stop.
            if (poller_->Error() != LinkError::None) status_->setText(tr("Порт не открывается"));
            else status_->setText(tr("Опрос остановлен"));
        } else {
            // The error count is the sum of failures, CRC errors and exception replies.
            status_->setText(tr("Запросов: %1, ответов: %2, ошибок: %3")
                                 .arg(c[CounterFramesSent])
                                 .arg(c[CounterGoodReplies])
                                 .arg(c[CounterFailures] + c[CounterCrcErrors] + c[CounterExceptions]));
        }
    }
    // A finished write marks its row once and is then dropped, which lets the next write start. An
    // outcome that is none of the listed ones counts as unconfirmed.
    if (writeJob_ && writeJob_->Finished()) {
        const RegisterWriteResult result = writeJob_->Result();
        if (writeJob_->Error() != LinkError::None)
            model_->SetMark(writeRow_, RegisterValuesModel::Mark::Failed, tr("Порт не открывается"));
        else if (result.outcome == WriteOutcome::Verified)
            model_->SetMark(writeRow_, RegisterValuesModel::Mark::Held);
        else if (result.outcome == WriteOutcome::Differs)
            model_->SetMark(writeRow_, RegisterValuesModel::Mark::Failed, tr("Устройство хранит другое значение"));
        else if (result.outcome == WriteOutcome::Refused)
            model_->SetMark(writeRow_, RegisterValuesModel::Mark::Failed,
                            tr("Устройство отказало (код %1)").arg(result.exceptionCode));
        else
            model_->SetMark(writeRow_, RegisterValuesModel::Mark::Failed, tr("Запись не подтверждена"));
        writeJob_.reset();
    }
}

// doc_'s lock is released before other's lock is taken, so the two locks are never held at the
// same time.
void RegisterWindow::CopyLineInto(DocumentContent& other) const {
    const opcDeviceInfo device = doc_.GetDevice();
    std::vector<opcParameter> parameters;
    {
        std::lock_guard lock(doc_.Mutex());
        parameters = doc_.parameters;
    }
    std::lock_guard lock(other.Mutex());
    other.device = device;
    other.parameters = std::move(parameters);
}

bool RegisterWindow::WriteValue(int row, const QString& text) {
    // Refuses when the row no longer exists or the polled range cannot be written. A false result
    // means the view did not take the edit.
    if (row < 0 || row >= model_->rowCount() || !polled_.Writable()) return false;
    // Only one write runs at a time; a second edit is refused until the first one finishes.
    if (writeJob_ && !writeJob_->Finished()) {
        status_->setText(tr("Предыдущая запись ещё не завершена"));
        return false;
    }
    const RangeLayout layout = CurrentLayout();
    RegisterWriteOptions options;
    options.device = polled_.device;
    options.coils = polled_.Bits();
    // The write goes to the row's own address and uses the layout shown now.
    options.start = model_->RowAt(row).address;
    options.layout = layout;
    options.journalName = "register window";
    if (options.coils) {
        // A coil accepts exactly "0" or "1"; any other text marks the row as failed.
        if (text != QLatin1String("0") && text != QLatin1String("1")) {
            model_->SetMark(row, RegisterValuesModel::Mark::Failed, tr("Бит принимает 0 или 1"));
            return false;
        }
        options.values = {static_cast<uint16_t>(text == QLatin1String("1") ? 1 : 0)};
    } else {
        // Text gets the register count that the polled length yields; every other format passes 0.
        const int textRegisters = layout.format == ValueFormat::Text ? ValueRegisters(layout, polled_.count) : 0;
        const auto parsed = ParseValueText(layout.format, text.toStdString(), textRegisters);
        if (!std::holds_alternative<DeviceValue>(parsed)) {
            model_->SetMark(row, RegisterValuesModel::Mark::Failed, tr("Значение не подходит формату"));
            return false;
        }
        options.values = EncodeValue(layout.format, layout.order, textRegisters, std::get<DeviceValue>(parsed));
    }
    // writer_ gets doc_'s current line before each write, so the write uses the same line as the
    // poll.
    CopyLineInto(writer_);
    SessionJob running = SessionJob::None;
    writeJob_ = RegisterWriteJob::Start(writer_, options, &running);
    // If the writer session is busy, the edit is refused without a message and the row keeps its
    // earlier mark.
    if (!writeJob_) return false;
    writeRow_ = row;
    model_->SetMark(row, RegisterValuesModel::Mark::Writing);
    return true;
}

void RegisterWindow::CreateDocumentFromSelection() {
    // Uses the polled range once rows exist; otherwise it uses the range in the form.
    const RegisterRange range = polled_.count > 0 && model_->rowCount() > 0 ? polled_ : CurrentRange();
    const RangeLayout layout = CurrentLayout();
    std::vector<int> rows;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    if (rows.empty()) {
        status_->setText(tr("Выберите строки таблицы"));
        return;
    }
    // Each selected row becomes one parameter spanning this many registers; bit functions always
    // use one.
    const int registers = range.Bits() ? 1 : ValueRegisters(layout, range.count);
    const std::string group = Utf8ToCp1251(tr("Регистры").toStdString());
    std::vector<opcTagInfo> tags;
    for (int row : rows) {
        opcTagInfo t;
        // Ids run from 1 in row order, and index is the same number counted from zero.
        t.id = static_cast<int32_t>(tags.size()) + 1;
        t.index = t.id - 1;
        t.kind = kKindPolled;
        t.deviceAddress = range.device;
        t.readFunction = range.function;
        t.address = model_->RowAt(row).address;
        t.name = Utf8ToCp1251(tr("Регистр %1").arg(t.address).toStdString());
        t.groupName = group;
        if (range.Bits()) {
            t.sizeBits = 1;
        } else {
            t.format = layout.format;
            t.wordOrder = layout.order;
            t.display = layout.display;
            t.textRegisters = static_cast<uint8_t>(layout.format == ValueFormat::Text ? registers : 0);
            t.sizeBits = static_cast<uint8_t>(registers == 1 ? 16 : 32);
        }
        if (range.Writable()) {
            t.writable = 1;
            // Coils (function 1) are written with 5, and registers with 6 for a one-register value
            // or 16 otherwise. A writable parameter keeps the read address as its write address.
            t.writeFunction = range.function == 1 ? 5 : (registers == 1 ? 6 : 16);
            t.writeAddress = t.address;
        }
        tags.push_back(std::move(t));
    }
    // The new document receives the window's line first, and then the built tags, moved in under
    // its mutex.
    frame_.NewUntitledDocument([&](nltConfigDoc& doc) {
        CopyLineInto(doc);
        std::lock_guard lock(doc.Mutex());
        doc.tags = std::move(tags);
    });
}

// Each call opens another independent window, which WA_DeleteOnClose frees when it closes. The
// active document, if there is one, supplies the line and parameters it starts with.
void OpenRegisterWindow(CMainFrame& frame) {
    const nltDocument* active = frame.ActiveDocument();
    auto* window = new RegisterWindow(frame, active != nullptr ? &active->Doc() : nullptr);
    window->show();
}

}  // namespace nlt
