/*
 * Works out Qt access keys for texts that have none. AccessKeyOf reads a text's own key, and
 * WithAccessKey places one at a free letter and records it in the shared `taken` string.
 * GiveAccessKeys first collects every key the actions already own, then hands out keys in list
 * order, so earlier actions get the first free letters.
 */
#include "access_keys.h"

#include <QAction>

namespace nlt {

QChar AccessKeyOf(const QString& text) {
    const QString shown = text.section(QLatin1Char('\t'), 0, 0);
    // Only the part before a tab counts, and "&&" is skipped as a literal ampersand: "Save &&
    // &Close" gives 'c'.
    for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
        if (shown[i] != QLatin1Char('&')) continue;
        if (shown[i + 1] != QLatin1Char('&')) return shown[i + 1].toLower();
        ++i;
    }
    return QChar();
}

QString WithAccessKey(const QString& text, QString& taken) {
    if (const QChar own = AccessKeyOf(text); !own.isNull()) {
        taken += own;
        return text;
    }
    qsizetype best = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\t')) break;
        if (!c.isLetterOrNumber() || taken.contains(c.toLower())) continue;
        const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
        if (wordStart) {
            best = i;
            break;
        }
        // A letter inside a word is only a fallback, and a later word start still wins: with 's'
        // taken, "Stop" becomes "S&top".
        if (best < 0) best = i;
    }
    if (best < 0) return text;
    taken += text[best].toLower();
    return QString(text).insert(best, QLatin1Char('&'));
}

void GiveAccessKeys(const QList<QAction*>& actions) {
    QString taken;
    for (const QAction* a : actions)
        if (const QChar own = AccessKeyOf(a->text()); !own.isNull()) taken += own;
    for (QAction* a : actions)
        if (!a->isSeparator() && !a->text().isEmpty() && AccessKeyOf(a->text()).isNull())
            a->setText(WithAccessKey(a->text(), taken));
}

}  // namespace nlt
