/*
 * Builds a scrolling grid with one row per device address from the usage map, in ascending address
 * order as std::map iterates, and later turns the edits back into a map of address to new number.
 * ExchangeAndValidate skips rows still holding their own address and validates the others through
 * ExchangeIntField. It then asks FindMergedAddresses whether the changes would make two devices
 * share one number. On such a clash it reports it with MergedText and focuses the edit to mend.
 * `numbers` is written only when every check passed.
 */
#include "device_numbers_box.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "int_field.h"
#include "model/line_settings.h"
#include "prompts.h"

namespace nlt {

DeviceNumbersBox::DeviceNumbersBox(const std::map<uint8_t, size_t>& use, QWidget* parent)
    : QGroupBox(tr("Номера приборов"), parent), use_(use) {
    setObjectName(QStringLiteral("deviceNumbers"));
    auto* rows = new QWidget;
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(tr("Адрес")), 0, 0);
    grid->addWidget(new QLabel(tr("Параметров")), 0, 1);
    grid->addWidget(new QLabel(tr("Новый номер")), 0, 2);
    for (const auto& [address, count] : use_) {
        // Row 0 holds the three headings, so the first address goes on grid row 1, the second on
        // row 2, and so on.
        const int line = static_cast<int>(rows_.size()) + 1;
        auto* edit = new QLineEdit(QString::number(address));
        edit->setToolTip(tr("Номер, который получат параметры прибора %1").arg(address));
        grid->addWidget(new QLabel(QString::number(address)), line, 0);
        grid->addWidget(new QLabel(QString::number(count)), line, 1);
        grid->addWidget(edit, line, 2);
        rows_.push_back({address, edit});
    }
    // Many devices scroll rather than stretch the sheet.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(rows);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
}

bool DeviceNumbersBox::ExchangeAndValidate(int low, int high, std::map<uint8_t, uint8_t>& numbers) {
    std::map<uint8_t, uint8_t> changed;
    for (const Row& row : rows_) {
        bool ok = false;
        // Both the parsed value and `ok` must hold, so "12x" goes on to validation. An unchanged
        // row passes even when its address lies outside low..high: with high 247, a row for
        // address 250 left as 250 is accepted untouched.
        if (row.edit->text().trimmed().toInt(&ok, 10) == row.address && ok) continue;
        int number = row.address;
        if (!ExchangeIntField(window(), row.edit, low, high, number)) return false;
        // Only a differing number is recorded, so typing the address back in after editing leaves
        // the map without that address.
        if (number != row.address) changed[row.address] = static_cast<uint8_t>(number);
    }
    if (const std::optional<MergedAddresses> merged = FindMergedAddresses(use_, changed)) {
        Prompts::Current().Message(window(), ApplicationTitle(), MergedText(*merged));
        // The edit to mend: the second address's when it was changed, else the first's.
        const uint8_t mend = changed.contains(merged->second) ? merged->second : merged->first;
        for (const Row& row : rows_) {
            if (row.address != mend) continue;
            row.edit->setFocus();
            row.edit->selectAll();
        }
        return false;
    }
    numbers = std::move(changed);
    return true;
}

QString DeviceNumbersBox::MergedText(const MergedAddresses& merged) {
    return tr("Приборы %1 и %2 получили бы один номер %3, и их параметры было бы уже не разделить. "
              "Задайте им разные номера.")
        .arg(merged.first)
        .arg(merged.second)
        .arg(merged.number);
}

}  // namespace nlt
