/*
 * Edits one parameter record in a form dialog, previewing its value and checking it before it is
 * accepted. The constructor builds the form from the record and the document's group records, then
 * shows the value once. After that, each change to a field that affects how the registers are read
 * calls ShowValue again. Result() builds a new record from the copy of the original, field by
 * field, and both the preview and accept() use it. accept() closes the dialog only when the
 * scaling steps parse and the parameter check among the other records finds no problem; otherwise
 * it reports the problem and the dialog stays open.
 */
#include "document/parameter_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "document/tag_problem_text.h"
#include "grid_model.h"
#include "model/correction_text.h"
#include "model/tag_checks.h"
#include "prompts.h"
#include "text/encoding.h"

namespace nlt {

namespace {

// Records keep their text as CP1251 bytes, and the widgets show Unicode, so text goes through
// UTF-8 each way.
QString FromCp1251(const std::string& bytes) { return QString::fromStdString(Cp1251ToUtf8(bytes)); }
std::string ToCp1251(const QString& text) { return Utf8ToCp1251(text.toStdString()); }

// Selects the item whose data is `value`, adding one for a value the list lacks.
void SelectData(QComboBox* box, int value, const QString& otherText) {
    // For example, a record with read function 7: findData gives -1, so an item "функция 7" with
    // data 7 is appended and selected. Result() then returns 7 unchanged instead of forcing one of
    // the listed functions.
    int i = box->findData(value);
    if (i < 0) {
        box->addItem(otherText.arg(value), value);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

// Range first, then value, so a value outside the range is clamped by the spin box, not dropped.
QSpinBox* SpinBox(int low, int high, int value, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

}  // namespace

dlgParameter::dlgParameter(const opcTagInfo& tag, std::vector<opcTagInfo> tags, QWidget* parent)
    : QDialog(parent), tag_(tag), tags_(std::move(tags)) {
    setWindowTitle(tr("Параметр"));
    BuildForm();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &dlgParameter::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form_);
    layout->addWidget(buttons);
    ShowValue();
}

void dlgParameter::BuildForm() {
    form_ = new QFormLayout;
    name_ = new QLineEdit(FromCp1251(tag_.name), this);
    number_ = new QLineEdit(FromCp1251(tag_.number), this);

    // Data 0 stands for no group. A groupId that names no group record falls back to this first
    // item, so Result() then writes 0.
    group_ = new QComboBox(this);
    group_->addItem(tr("(без группы)"), 0);
    for (const opcTagInfo& t : tags_)
        if (t.kind == kKindGroup) group_->addItem(FromCp1251(t.name), t.id);
    const int g = group_->findData(tag_.groupId);
    group_->setCurrentIndex(g >= 0 ? g : 0);

    // Device number and priority are 8-bit fields, hence 0..255.
    device_ = SpinBox(0, 255, tag_.deviceAddress, this);

    readFunction_ = new QComboBox(this);
    readFunction_->addItem(tr("01 - катушки"), 1);
    readFunction_->addItem(tr("02 - дискретные входы"), 2);
    readFunction_->addItem(tr("03 - регистры хранения"), 3);
    readFunction_->addItem(tr("04 - входные регистры"), 4);
    SelectData(readFunction_, tag_.readFunction, tr("функция %1"));
    // An address outside 0..kHighestRegister is shown clamped, and Result() writes the clamped
    // value back even if the user touches nothing else.
    address_ = SpinBox(0, kHighestRegister, std::clamp(tag_.address, 0, kHighestRegister), this);

    writeFunction_ = new QComboBox(this);
    writeFunction_->addItem(tr("нет"), 0);
    writeFunction_->addItem(tr("05 - одна катушка"), 5);
    writeFunction_->addItem(tr("06 - один регистр"), 6);
    writeFunction_->addItem(tr("15 - несколько катушек"), 15);
    writeFunction_->addItem(tr("16 - несколько регистров"), 16);
    SelectData(writeFunction_, tag_.writeFunction, tr("функция %1"));
    writeAddress_ = SpinBox(0, kHighestRegister, std::clamp(tag_.writeAddress, 0, kHighestRegister), this);

    size_ = new QComboBox(this);
    size_->addItem(tr("1 бит"), 1);
    size_->addItem(tr("8 бит"), 8);
    size_->addItem(tr("16 бит"), 16);
    size_->addItem(tr("32 бита"), 32);
    SelectData(size_, tag_.sizeBits, tr("%1 бит"));

    valueType_ = new QComboBox(this);
    valueType_->addItem(tr("целое"), 2);
    valueType_->addItem(tr("вещественное"), 4);
    SelectData(valueType_, tag_.valueType, tr("тип %1"));

    format_ = new QComboBox(this);
    // The Legacy item keeps the files' own size and type. Any other format sets size and type
    // itself (see Result and ShowValue).
    format_->addItem(tr("как в файлах (размер и тип)"), static_cast<int>(ValueFormat::Legacy));
    for (ValueFormat f : {ValueFormat::Int16, ValueFormat::UInt16, ValueFormat::Int32, ValueFormat::UInt32,
                          ValueFormat::Int64, ValueFormat::UInt64, ValueFormat::Float32, ValueFormat::Float64,
                          ValueFormat::Text})
        format_->addItem(QString::fromLatin1(ValueFormatName(f)), static_cast<int>(f));
    // An unknown format or word order selects the first item instead of leaving the box empty.
    format_->setCurrentIndex(std::max(format_->findData(static_cast<int>(tag_.format)), 0));
    order_ = new QComboBox(this);
    for (WordOrder o : {WordOrder::ABCD, WordOrder::CDAB, WordOrder::BADC, WordOrder::DCBA})
        order_->addItem(QString::fromLatin1(WordOrderName(o)), static_cast<int>(o));
    order_->setCurrentIndex(std::max(order_->findData(static_cast<int>(tag_.wordOrder)), 0));
    order_->setToolTip(tr("ABCD: старшее слово первым; CDAB: младшее слово первым; BADC и DCBA: байты в "
                          "регистре переставлены"));
    // Shown as at least 1 even for a record holding 0; Result() stores the count only for the Text
    // format.
    textRegisters_ = SpinBox(1, kMaxTextRegisters, std::max<int>(tag_.textRegisters, 1), this);
    display_ = new QComboBox(this);
    display_->addItem(tr("десятичное"), static_cast<int>(DisplayBase::Decimal));
    display_->addItem(tr("шестнадцатеричное"), static_cast<int>(DisplayBase::Hex));
    display_->addItem(tr("двоичное"), static_cast<int>(DisplayBase::Binary));
    display_->setCurrentIndex(std::max(display_->findData(static_cast<int>(tag_.display)), 0));

    steps_ = new QLineEdit(QString::fromStdString(CorrectionsText(tag_.corrections)), this);
    steps_->setToolTip(tr("Шаги по порядку через «;»: +число, *число, <<n, >>n, |маска, &маска (0xFF)"));
    writable_ = new QCheckBox(tr("&Запись разрешена"), this);
    writable_->setChecked(tag_.writable != 0);
    priority_ = SpinBox(0, 255, tag_.priority, this);
    range_ = new QLineEdit(FromCp1251(tag_.range), this);
    comment_ = new QLineEdit(FromCp1251(tag_.comment), this);
    value_ = new QLabel(this);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    form_->addRow(tr("&Имя:"), name_);
    form_->addRow(tr("&Номер параметра:"), number_);
    form_->addRow(tr("&Группа:"), group_);
    form_->addRow(tr("Номер п&рибора:"), device_);
    form_->addRow(tr("&Функция чтения:"), readFunction_);
    form_->addRow(tr("&Адрес:"), address_);
    form_->addRow(tr("Ф&ункция записи:"), writeFunction_);
    form_->addRow(tr("Адр&ес записи:"), writeAddress_);
    form_->addRow(tr("Раз&мер:"), size_);
    form_->addRow(tr("&Тип значения:"), valueType_);
    form_->addRow(tr("Ф&ормат:"), format_);
    form_->addRow(tr("Порядок &байт:"), order_);
    form_->addRow(tr("Регистров в тек&сте:"), textRegisters_);
    form_->addRow(tr("&Вид числа:"), display_);
    form_->addRow(tr("&Шаги пересчёта:"), steps_);
    form_->addRow(QString(), writable_);
    form_->addRow(tr("&Приоритет:"), priority_);
    form_->addRow(tr("&Диапазон значений:"), range_);
    form_->addRow(tr("&Комментарий:"), comment_);
    form_->addRow(tr("Зна&чение:"), value_);
    // Gives the value row's label its mnemonic target, which addRow does not do for a QLabel
    // field.
    if (auto* label = qobject_cast<QLabel*>(form_->labelForField(value_))) label->setBuddy(value_);

    // The value follows every field that changes how the register contents read.
    for (QComboBox* box : {readFunction_, size_, valueType_, format_, order_, display_})
        connect(box, &QComboBox::currentIndexChanged, this, &dlgParameter::ShowValue);
    // Connected only after every box holds its starting value, so building the form calls
    // ShowValue no time at all; the constructor calls it once.
    connect(textRegisters_, &QSpinBox::valueChanged, this, &dlgParameter::ShowValue);
    connect(steps_, &QLineEdit::textChanged, this, &dlgParameter::ShowValue);
}

opcTagInfo dlgParameter::Result() const {
    // Starts from the copy of the original, so record fields without a widget pass through
    // unchanged.
    opcTagInfo t = tag_;
    t.name = ToCp1251(name_->text());
    t.number = ToCp1251(number_->text());
    const int32_t groupId = group_->currentData().toInt();
    t.groupId = groupId;
    t.groupName.clear();
    // The group's name is copied from its group record; with group 0, or an id with no record, it
    // stays empty.
    for (const opcTagInfo& g : tags_)
        if (g.kind == kKindGroup && g.id == groupId) {
            t.groupName = g.name;
            break;
        }
    t.deviceAddress = static_cast<uint8_t>(device_->value());
    t.readFunction = static_cast<uint8_t>(readFunction_->currentData().toInt());
    t.address = address_->value();
    t.writeFunction = static_cast<uint8_t>(writeFunction_->currentData().toInt());
    t.writeAddress = writeAddress_->value();
    t.sizeBits = static_cast<uint8_t>(size_->currentData().toInt());
    t.valueType = static_cast<int16_t>(valueType_->currentData().toInt());
    t.format = static_cast<ValueFormat>(format_->currentData().toInt());
    t.wordOrder = static_cast<WordOrder>(order_->currentData().toInt());
    t.display = static_cast<DisplayBase>(display_->currentData().toInt());
    // The text register count is kept only for Text; any other format stores 0.
    t.textRegisters = t.format == ValueFormat::Text ? static_cast<uint8_t>(textRegisters_->value()) : 0;
    // With a format set, size and type come from it. For example, Float32 gives FormatBits' width,
    // Text gives 16, and valueType and rawValue are reset to 0.
    if (t.HasFormat()) {
        // A format gives the size; the files' own size and type say nothing of it.
        t.sizeBits = static_cast<uint8_t>(t.format == ValueFormat::Text ? 16 : FormatBits(t.format));
        t.valueType = 0;
        t.rawValue = 0;
    }
    // The document's value stays only while it is the value of the same format.
    if (t.format != tag_.format || t.wordOrder != tag_.wordOrder ||
        static_cast<int>(t.registers.size()) != FormatRegisters(t.format, t.textRegisters))
        t.registers.clear();
    // Steps whose text is as it was keep their records whole.
    if (steps_->text() != QString::fromStdString(CorrectionsText(tag_.corrections)))
        if (auto steps = ParseCorrections(steps_->text().toStdString())) t.corrections = *steps;
    t.writable = writable_->isChecked() ? 1 : 0;
    t.priority = static_cast<uint8_t>(priority_->value());
    t.range = ToCp1251(range_->text());
    t.comment = ToCp1251(comment_->text());
    return t;
}

void dlgParameter::ShowValue() {
    // Size and value type apply only to Legacy, and word order only to a real format; the text
    // register count only to Text.
    const bool formatted = format_->currentData().toInt() != static_cast<int>(ValueFormat::Legacy);
    size_->setEnabled(!formatted);
    valueType_->setEnabled(!formatted);
    order_->setEnabled(formatted);
    textRegisters_->setEnabled(format_->currentData().toInt() == static_cast<int>(ValueFormat::Text));
    // Invalid steps show a notice instead of a value; Result() is not called for the preview then.
    if (!ParseCorrections(steps_->text().toStdString())) {
        value_->setText(tr("шаги пересчёта не разобраны"));
        return;
    }
    // The preview uses the grid's own text for the record as entered, so it matches what the grid
    // will show after OK.
    value_->setText(nltGridModel::TagValueText(Result()));
}

void dlgParameter::accept() {
    // Steps are checked first, because Result() would otherwise silently keep the old corrections.
    if (!ParseCorrections(steps_->text().toStdString())) {
        Prompts::Current().Message(this, QStringLiteral("NLTConfig"),
                                   tr("Шаги пересчёта не разобраны: \"%1\".").arg(steps_->text()));
        steps_->setFocus();
        return;
    }
    const opcTagInfo result = Result();
    // tags_ still holds this parameter's old record, if it had one. The check is against that
    // list.
    const std::vector<TagProblem> problems = CheckTagAmong(result, tags_);
    if (!problems.empty()) {
        // The parameter by its new name, the others by theirs.
        std::vector<opcTagInfo> named{result};
        named.insert(named.end(), tags_.begin(), tags_.end());
        Prompts::Current().Message(this, QStringLiteral("NLTConfig"),
                                   tr("Параметр не принят:\n%1").arg(TagProblemsText(problems, named)));
        return;
    }
    QDialog::accept();
}

}  // namespace nlt
