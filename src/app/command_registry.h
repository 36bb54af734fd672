// The commands of the main window as live actions: each command of the table
// becomes one QAction of the window (so its keys work without a menu), the
// menus and popups are built from the menu layouts, and the enabling and check
// marks of every action follow the commands' handlers.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "commands.h"

class QAction;
class QMainWindow;
class QMenu;

namespace nlt {

class CommandRegistry : public QObject {
    Q_OBJECT

public:
    // The actions belong to `window`, whose menu bar shows the menus.
    explicit CommandRegistry(QMainWindow& window);

    // Makes an action for every command of the table.
    void Load(std::vector<Command> table);

    QMainWindow& Window() const { return window_; }
    QAction* Action(int id) const;
    const Command* FindCommand(int id) const;
    // Every command that has an action, in id order.
    std::vector<int> Ids() const;
    // Gives a command its handler (replacing any), e.g. the device commands.
    void SetCommandHandler(int id, std::function<void()> run, std::function<bool()> enabled = {},
                           std::function<bool()> checked = {});
    // Re-evaluates enabling and check marks of every action.
    void UpdateCommands();
    // Runs a command as its menu item would, if it is enabled.
    bool RunCommand(int id);

    // A menu item whose entries are made by the caller (recent files, toolbars).
    using MenuFiller = std::function<void(QMenu*)>;
    void SetMenuFiller(int id, MenuFiller fill);
    // Rebuilds the menu bar's menus of resources 128 and 129.
    void BuildMenus();
    // Shows the menu bar of a resource: 128 without a document, 129 with one.
    void ShowMenuBar(int resource);
    int CurrentMenuResource() const { return menuResource_; }
    // A popup menu built from a menu resource (130, 132, 133) with live actions.
    QMenu* BuildPopup(int resource, int allowedTabActions = 0xF);

private:
    void FillMenu(QMenu* menu, const std::vector<MenuEntry>& items, int allowedTabActions);

    QMainWindow& window_;
    std::map<int, Command> commands_;
    std::map<int, QAction*> actions_;
    std::map<int, MenuFiller> fillers_;
    std::vector<std::pair<int, QPointer<QAction>>> proxies_;  // menu items with their own text
    QList<QMenu*> menuBarMenus_[2];                            // menu bar contents of 128 and 129
    int menuResource_ = 0;
};

}  // namespace nlt
