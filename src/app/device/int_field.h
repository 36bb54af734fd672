// Taking an integer out of a dialog's edit with the usual validation texts:
// "Введите целое число." or "Введите целое число от %1 до %2.".
#pragma once

class QLineEdit;
class QWidget;

namespace nlt {

// On failure shows the text over `owner`, puts the focus back into the edit,
// selects its text and returns false; `out` is then unchanged.
bool ExchangeIntField(QWidget* owner, QLineEdit* edit, int low, int high, int& out);

}  // namespace nlt
