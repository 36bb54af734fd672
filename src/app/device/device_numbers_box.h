// The connection sheet's device numbers for a document whose parameters use
// several device addresses: a row per address with how many parameters use it
// and the number its parameters are to take, the address itself until changed.
#pragma once

#include <QGroupBox>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class QLineEdit;

namespace nlt {

struct MergedAddresses;

class DeviceNumbersBox : public QGroupBox {
    Q_OBJECT
public:
    // `use`: the parameters of each address (model/line_settings.h, DeviceAddressUse).
    explicit DeviceNumbersBox(const std::map<uint8_t, size_t>& use, QWidget* parent = nullptr);

    int Rows() const { return static_cast<int>(rows_.size()); }
    uint8_t Address(int row) const { return rows_.at(static_cast<size_t>(row)).address; }
    QLineEdit* NumberEdit(int row) const { return rows_.at(static_cast<size_t>(row)).edit; }

    // Takes the numbers out of the edits: `numbers` gets each address whose
    // number was changed. A number left as its address changes nothing and is
    // taken whatever the line; a new one must lie in low..high, and no two
    // addresses may end on one number. On failure shows why, puts the focus
    // into the edit and returns false.
    bool ExchangeAndValidate(int low, int high, std::map<uint8_t, uint8_t>& numbers);

    // Why a renumbering is refused: two devices would take one number.
    static QString MergedText(const MergedAddresses& merged);

private:
    struct Row {
        uint8_t address;
        QLineEdit* edit;
    };
    std::map<uint8_t, size_t> use_;
    std::vector<Row> rows_;
};

}  // namespace nlt
