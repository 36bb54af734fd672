// Taking an integer out of a dialog's edit with the framework's validation
// texts: "Enter an integer." or "Enter an integer between %1 and %2.".
#pragma once

class QLineEdit;
class QWidget;

namespace nlt {

// On failure shows the text over `owner`, puts the focus back into the edit,
// selects its text and returns false; `out` is then unchanged.
bool ExchangeIntField(QWidget* owner, QLineEdit* edit, int low, int high, int& out);

}  // namespace nlt
