// The program's help (F1, "Help Topics"): the HTML manual of the interface
// language, shown in a window of the program (links between its chapters,
// Back and Forward); else the manual page, shown in a window of its own; else
// a message saying that no help is installed.
#pragma once

#include <QString>
#include <QStringList>

#include "text/language.h"

class QWidget;

namespace nlt {

// The manual's folder of a language: "ru" or "en".
QString ManualLanguageFolder(UiLanguage language);
// Where the HTML manual of `language` is looked for, in order: the build
// tree (doc/html/<lang>/index.html beside the executable's bin folder), then
// the data folders' doc/nltconfig/html/<lang>/index.html (the package's
// /usr/share/doc/nltconfig/html/<lang>/index.html among them).
QStringList HtmlManualCandidates(UiLanguage language);
// The first candidate that is a file; empty when there is none.
QString HtmlManualPath(UiLanguage language);
// The manual page as plain text (man nltconfig), empty when there is none.
QString ManualPageText();

// Shows the HTML manual at `path` in the help window (reused while open).
void ShowHtmlManual(QWidget* parent, const QString& path);
// Shows the manual page in a window; false (and nothing shown) when there is none.
bool ShowManualPage(QWidget* parent);
// F1: the manual of the interface language, else the manual page, else a message.
void ShowHelp(QWidget* parent);

}  // namespace nlt
