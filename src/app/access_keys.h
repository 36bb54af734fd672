// Access keys ('&' in a text) for texts that carry none of their own: the
// names of toolbars and panes, which the user may choose, and words shared
// with lists, where an '&' would show.
#pragma once

#include <QList>
#include <QString>

class QAction;
class QWidget;

namespace nlt {

// The access key of a text, lower case; a null character when it has none
// ("&&" is an ampersand).
QChar AccessKeyOf(const QString& text);

// The text with an '&' before its first letter whose lower case is not in
// `taken` (a word's first letter preferred); unchanged when it has a key of
// its own or no free letter. The key given is added to `taken`.
QString WithAccessKey(const QString& text, QString& taken);

// Gives each of the actions that has none a key that no other of them uses.
void GiveAccessKeys(const QList<QAction*>& actions);

}  // namespace nlt
