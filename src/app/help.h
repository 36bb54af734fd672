// The program's help (F1, "Help Topics"): an HTML manual installed with the
// package, shown in the desktop's browser; else the manual page, shown in a
// window of its own; else a message saying that no help is installed.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace nlt {

// Where an HTML manual is looked for, in order (the data folders' doc/nltconfig).
QStringList HtmlManualCandidates();
// The manual page as plain text (man nltconfig), empty when there is none.
QString ManualPageText();
void ShowHelp(QWidget* parent);

}  // namespace nlt
