// "Параметр": every field of one parameter in a form (name, number, group,
// device number, read function and address, write function and address,
// size, value type, scaling steps, writable, priority, range, comment), with
// its value as the grid would show the register contents it holds now under
// the fields as entered. OK takes the fields only when the parameter passes
// the checks of model/tag_checks.h among the document's other parameters;
// otherwise it names the problems and stays open.
#pragma once

#include <QDialog>
#include <vector>

#include "model/records.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace nlt {

class dlgParameter : public QDialog {
    Q_OBJECT

public:
    // tag: the record to edit (a new one has an id not yet in tags); tags: the
    // document's records, for the groups offered and the overlap check.
    dlgParameter(const opcTagInfo& tag, std::vector<opcTagInfo> tags, QWidget* parent = nullptr);

    // The record with the fields as entered (the steps as they were when their text is not valid).
    opcTagInfo Result() const;

    // The form of the fields, one row a field: a further field of the
    // parameter is one more row here (see BuildForm).
    QFormLayout* Form() const { return form_; }
    QLineEdit* NameEdit() const { return name_; }
    QComboBox* GroupBox() const { return group_; }
    QComboBox* ReadFunctionBox() const { return readFunction_; }
    QSpinBox* AddressBox() const { return address_; }
    QComboBox* WriteFunctionBox() const { return writeFunction_; }
    QSpinBox* WriteAddressBox() const { return writeAddress_; }
    QComboBox* SizeBox() const { return size_; }
    QComboBox* ValueTypeBox() const { return valueType_; }
    QComboBox* FormatBox() const { return format_; }
    QComboBox* OrderBox() const { return order_; }
    QLineEdit* StepsEdit() const { return steps_; }
    QCheckBox* WritableBox() const { return writable_; }
    QSpinBox* PriorityBox() const { return priority_; }
    QSpinBox* DeviceBox() const { return device_; }
    QLineEdit* RangeEdit() const { return range_; }
    QLineEdit* CommentEdit() const { return comment_; }
    QLabel* ValueLabel() const { return value_; }

    void accept() override;

private:
    void BuildForm();
    void ShowValue();

    opcTagInfo tag_;
    std::vector<opcTagInfo> tags_;
    QFormLayout* form_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* number_ = nullptr;
    QComboBox* group_ = nullptr;
    QSpinBox* device_ = nullptr;
    QComboBox* readFunction_ = nullptr;
    QSpinBox* address_ = nullptr;
    QComboBox* writeFunction_ = nullptr;
    QSpinBox* writeAddress_ = nullptr;
    QComboBox* size_ = nullptr;
    QComboBox* valueType_ = nullptr;
    QComboBox* format_ = nullptr;
    QComboBox* order_ = nullptr;
    QSpinBox* textRegisters_ = nullptr;
    QComboBox* display_ = nullptr;
    QLineEdit* steps_ = nullptr;
    QCheckBox* writable_ = nullptr;
    QSpinBox* priority_ = nullptr;
    QLineEdit* range_ = nullptr;
    QLineEdit* comment_ = nullptr;
    QLabel* value_ = nullptr;
};

}  // namespace nlt
