// The toolbar layout as kept in the settings under "Settings/Toolbars", and
// its encoding both ways. Each value is a comma-separated list:
//   <bar>/Buttons  buttons in order, e.g. "57600,57603h,0,32860:2": a command
//                  id (0 a separator), ":N" a user image, "h" a hidden button;
//   <bar>/Name     the title of a user toolbar;
//   User           the ids of the user toolbars, e.g. "59432,59433".
// Decoding skips what it cannot read (a command that is gone, a toolbar id out
// of range, a repeated toolbar) and keeps the rest; a list read back as a
// string list (written without quotes) reads the same as one string.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <map>
#include <vector>

namespace nlt {

// One button of a toolbar; command 0 is a separator.
struct ToolbarButton {
    int command = 0;
    int image = -1;  // a user image instead of the command's icon (user toolbars only)
    bool hidden = false;
    bool operator==(const ToolbarButton&) const = default;
};

struct UserToolbar {
    int id = 0;  // kFirstUserToolbar to kLastUserToolbar
    QString name;
    std::vector<ToolbarButton> buttons;
    bool operator==(const UserToolbar&) const = default;
};

inline constexpr int kFirstUserToolbar = 59432;
inline constexpr int kLastUserToolbar = 59441;

struct SavedToolbarLayout {
    std::map<QString, std::vector<ToolbarButton>> builtIn;  // built-in toolbars that differ from their own, by key
    std::vector<UserToolbar> user;                          // in the order made
    bool operator==(const SavedToolbarLayout&) const = default;
};

// The settings key of a user toolbar: "User59432".
QString UserToolbarKey(int id);

// The values to keep, by their keys under "Settings/Toolbars".
QVariantMap EncodeToolbarLayout(const SavedToolbarLayout& layout);
// Reads values by the same keys; `known` tells a command that still exists.
SavedToolbarLayout DecodeToolbarLayout(const QVariantMap& values, const std::function<bool(int)>& known);

QString EncodeToolbarButtons(const std::vector<ToolbarButton>& buttons);
std::vector<ToolbarButton> DecodeToolbarButtons(const QVariant& value, const std::function<bool(int)>& known);

}  // namespace nlt
