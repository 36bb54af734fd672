/*
 * Converts between a SavedToolbarLayout and the flat key-to-value map kept in the settings, with
 * one comma-separated string per key. Encoding writes each built-in bar's buttons, each user bar's
 * buttons and name, and the list of user ids. Decoding first reads the id list to build the user
 * bars. It then takes every other "<key>/Buttons" entry whose key is not "User" followed by a
 * number as a built-in bar. Both directions share the button-list codec, and the `known` predicate
 * drops commands that no longer exist.
 */
#include "customize/toolbar_layout.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

namespace nlt {

namespace {

const QString kButtons = QStringLiteral("/Buttons");
const QString kName = QStringLiteral("/Name");
// Key of the id list, and also the prefix of every user toolbar's key.
const QString kUser = QStringLiteral("User");

// The items of a comma-separated list, trimmed, empty ones dropped. A value
// written without quotes comes back from the settings as a string list.
QStringList Items(const QVariant& value) {
    // Rejoining a string list with commas makes it parse like one string: ["1", " 2"] gives items
    // "1" and "2".
    const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                  : value.toString();
    QStringList items;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString item = part.trimmed(); !item.isEmpty()) items << item;
    return items;
}

}  // namespace

QString UserToolbarKey(int id) { return QStringLiteral("User%1").arg(id); }

// Each button is its command, then ":image" when an image is set, then "h" when hidden; command
// 57603 with image 2, hidden, gives "57603:2h".
QString EncodeToolbarButtons(const std::vector<ToolbarButton>& buttons) {
    QStringList items;
    for (const ToolbarButton& b : buttons) {
        QString item = QString::number(b.command);
        if (b.image >= 0) item += QStringLiteral(":%1").arg(b.image);
        if (b.hidden) item += QLatin1Char('h');
        items << item;
    }
    return items.join(QLatin1Char(','));
}

// Undoes the encoding in reverse: a trailing "h" is stripped first, then the command is read
// before ':' and the image after it. An item without an integer command, or with a non-zero
// command that `known` rejects, is dropped. An unreadable image leaves the button with image -1:
// "57603:xh" gives command 57603, hidden, no image.
std::vector<ToolbarButton> DecodeToolbarButtons(const QVariant& value, const std::function<bool(int)>& known) {
    std::vector<ToolbarButton> buttons;
    for (QString item : Items(value)) {
        ToolbarButton b;
        if (item.endsWith(QLatin1Char('h'))) {
            b.hidden = true;
            item.chop(1);
        }
        bool ok = false;
        b.command = item.section(QLatin1Char(':'), 0, 0).toInt(&ok);
        if (!ok || (b.command != 0 && !known(b.command))) continue;  // a command that is gone
        if (item.contains(QLatin1Char(':'))) {
            const int image = item.section(QLatin1Char(':'), 1, 1).toInt(&ok);
            if (ok && image >= 0) b.image = image;
        }
        buttons.push_back(b);
    }
    return buttons;
}

QVariantMap EncodeToolbarLayout(const SavedToolbarLayout& layout) {
    QVariantMap values;
    // Ids are listed in the order of layout.user, so decoding restores the bars' order.
    for (const auto& [key, buttons] : layout.builtIn) values.insert(key + kButtons, EncodeToolbarButtons(buttons));
    QStringList ids;
    for (const UserToolbar& bar : layout.user) {
        const QString key = UserToolbarKey(bar.id);
        values.insert(key + kButtons, EncodeToolbarButtons(bar.buttons));
        values.insert(key + kName, bar.name);
        ids << QString::number(bar.id);
    }
    // With no user bars the key is left out, and decoding then yields none.
    if (!ids.isEmpty()) values.insert(kUser, ids.join(QLatin1Char(',')));
    return values;
}

SavedToolbarLayout DecodeToolbarLayout(const QVariantMap& values, const std::function<bool(int)>& known) {
    SavedToolbarLayout layout;
    for (const QString& item : Items(values.value(kUser))) {
        bool ok = false;
        const int id = item.toInt(&ok);
        // Out-of-range ids are skipped, and for a repeated id the first occurrence wins.
        if (!ok || id < kFirstUserToolbar || id > kLastUserToolbar) continue;
        if (std::any_of(layout.user.begin(), layout.user.end(), [id](const UserToolbar& u) { return u.id == id; }))
            continue;
        const QString key = UserToolbarKey(id);
        UserToolbar bar{id, values.value(key + kName).toString().trimmed(), {}};
        // A blank name becomes a numbered default title, with N = id - kFirstUserToolbar + 1; the
        // third possible id gets 3.
        if (bar.name.isEmpty())
            bar.name =
                QCoreApplication::translate("nlt::ToolbarLayout", "Настраиваемая %1").arg(id - kFirstUserToolbar + 1);
        bar.buttons = DecodeToolbarButtons(values.value(key + kButtons), known);
        layout.user.push_back(std::move(bar));
    }
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString& path = it.key();
        if (!path.endsWith(kButtons)) continue;
        // The bar's key is the path without "/Buttons"; keys that are empty or nested are skipped.
        const QString key = path.left(path.size() - kButtons.size());
        if (key.isEmpty() || key.contains(QLatin1Char('/'))) continue;
        bool userKey = false;
        // A key of "User" followed by an integer belongs to a user bar even when it is not in the
        // id list, so its buttons are dropped rather than read as a built-in bar.
        if (key.startsWith(kUser)) key.mid(kUser.size()).toInt(&userKey);
        if (userKey) continue;  // a user toolbar, listed or not
        layout.builtIn[key] = DecodeToolbarButtons(it.value(), known);
    }
    return layout;
}

}  // namespace nlt
