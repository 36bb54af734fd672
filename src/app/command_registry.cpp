/*
 * Keeps the main window's commands by id, each with one QAction, and builds menus from them. Load
 * makes the actions, and SetCommandHandler attaches the run, enabled and checked functions.
 * UpdateCommands recomputes state for every action and for the proxy actions that menus made under
 * their own text. RunCommand refreshes that state, runs a command only if it is enabled, then
 * refreshes again. BuildMenus makes two menu bar sets, from layouts 128 and 129, and ShowMenuBar
 * swaps which set is shown.
 */
#include "command_registry.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "tab_groups.h"

namespace nlt {

CommandRegistry::CommandRegistry(QMainWindow& window) : QObject(&window), window_(window) {}

void CommandRegistry::Load(std::vector<Command> table) {
    // An entry replaces any earlier one with the same id, and the map keeps ids in order, so
    // actions are made in id order.
    for (Command& c : table) commands_[c.id] = std::move(c);
    for (auto& [id, c] : commands_) {
        auto* a = new QAction(c.icon, c.text, &window_);
        // A toolbar button shows the command's name, without its keys.
        if (!c.text.isEmpty()) a->setIconText(QString(c.text).section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')));
        a->setStatusTip(c.prompt);
        a->setToolTip(c.tooltip);
        a->setShortcuts(c.keys);
        a->setShortcutContext(Qt::WindowShortcut);
        // An action is checkable only when its command has a checked function.
        a->setCheckable(static_cast<bool>(c.checked));
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id = id] { RunCommand(id); });
        window_.addAction(a);  // keys work even when no menu shows the command
        actions_[id] = a;
    }
    // The action group is exclusive by default, so checking one look command unchecks the others.
    auto* looks = new QActionGroup(&window_);
    for (int id = cmd::LookFirst; id <= cmd::LookLast; ++id)
        if (QAction* a = Action(id)) looks->addAction(a);
}

QAction* CommandRegistry::Action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

const Command* CommandRegistry::FindCommand(int id) const {
    auto it = commands_.find(id);
    return it == commands_.end() ? nullptr : &it->second;
}

std::vector<int> CommandRegistry::Ids() const {
    std::vector<int> ids;
    for (const auto& [id, a] : actions_) ids.push_back(id);
    return ids;
}

void CommandRegistry::SetCommandHandler(int id, std::function<void()> run, std::function<bool()> enabled,
                                        std::function<bool()> checked) {
    // operator[] creates the command if the table had none. Such a command has no action, so
    // RunCommand refuses it.
    Command& c = commands_[id];
    c.id = id;
    c.run = std::move(run);
    c.enabled = std::move(enabled);
    // An empty checked function keeps the one set before.
    if (checked) c.checked = std::move(checked);
    if (QAction* a = Action(id)) a->setCheckable(static_cast<bool>(c.checked));
    UpdateCommands();
}

void CommandRegistry::UpdateCommands() {
    auto state = [this](int id, bool& enabled, bool& checked) {
        const Command& c = commands_[id];
        // A command is enabled only with a run function; a missing enabled test counts as true.
        enabled = static_cast<bool>(c.run) && (!c.enabled || c.enabled());
        checked = c.checked ? c.checked() : false;
    };
    for (auto& [id, a] : actions_) {
        bool enabled, checked;
        state(id, enabled, checked);
        // Actions are touched only on a change, so no needless changed signals are sent.
        if (a->isEnabled() != enabled) a->setEnabled(enabled);
        if (a->isCheckable() && a->isChecked() != checked) a->setChecked(checked);
    }
    // A proxy whose menu has been deleted reads null and is dropped here; live proxies get the
    // same enabled state as their command.
    for (auto it = proxies_.begin(); it != proxies_.end();) {
        if (it->second.isNull()) {
            it = proxies_.erase(it);
            continue;
        }
        bool enabled, checked;
        state(it->first, enabled, checked);
        it->second->setEnabled(enabled);
        ++it;
    }
}

bool CommandRegistry::RunCommand(int id) {
    // Refreshes state first, so the enabled test sees the current state, such as polling that has
    // just stopped.
    UpdateCommands();
    QAction* a = Action(id);
    const Command* c = FindCommand(id);
    if (a == nullptr || c == nullptr || !a->isEnabled() || !c->run) return false;
    c->run();
    UpdateCommands();
    return true;
}

void CommandRegistry::SetMenuFiller(int id, MenuFiller fill) { fillers_[id] = std::move(fill); }

void CommandRegistry::FillMenu(QMenu* menu, const std::vector<MenuEntry>& items, int allowedTabActions) {
    for (const MenuEntry& e : items) {
        // kPopup, or any entry that has items, becomes a submenu filled recursively with the same
        // allowed tab actions.
        if (e.id == kPopup || !e.items.empty()) {
            QMenu* sub = menu->addMenu(e.text);
            FillMenu(sub, e.items, allowedTabActions);
            continue;
        }
        // An id of 0 stands for a separator.
        if (e.id == 0) {
            menu->addSeparator();
            continue;
        }
        // A tab group command shows only when its bit is set in allowedTabActions; BuildMenus
        // passes 0xF, which allows all four.
        switch (e.id) {
            case cmd::TabVerticalGroup:
                if (!(allowedTabActions & TabGroupArea::AllowVertical)) continue;
                break;
            case cmd::TabHorizontalGroup:
                if (!(allowedTabActions & TabGroupArea::AllowHorizontal)) continue;
                break;
            case cmd::TabPreviousGroup:
                if (!(allowedTabActions & TabGroupArea::AllowPrevious)) continue;
                break;
            case cmd::TabNextGroup:
                if (!(allowedTabActions & TabGroupArea::AllowNext)) continue;
                break;
            default: break;
        }
        // A filler replaces the entry with whatever it adds; a filler registered empty drops the
        // entry.
        if (auto filler = fillers_.find(e.id); filler != fillers_.end()) {
            if (filler->second) filler->second(menu);
            continue;
        }
        QAction* a = Action(e.id);
        if (a == nullptr) continue;
        if (e.text.isEmpty()) {
            menu->addAction(a);
        } else {
            // The same command under this menu's own text.
            auto* proxy = new QAction(a->icon(), e.text, menu);
            proxy->setStatusTip(a->statusTip());
            proxy->setData(e.id);
            proxy->setEnabled(a->isEnabled());
            connect(proxy, &QAction::triggered, this, [this, id = e.id] { RunCommand(id); });
            menu->addAction(proxy);
            proxies_.emplace_back(e.id, proxy);
        }
    }
}

void CommandRegistry::BuildMenus() {
    // Slot 0 comes from layout 128 and slot 1 from 129. Old menus are deleted later, since the
    // menu bar may still show them.
    for (int slot = 0; slot < 2; ++slot) {
        for (QMenu* m : menuBarMenus_[slot]) m->deleteLater();
        menuBarMenus_[slot].clear();
        for (const MenuEntry& top : MenuLayout(slot == 0 ? 128 : 129)) {
            auto* m = new QMenu(top.text, &window_);
            FillMenu(m, top.items, 0xF);
            menuBarMenus_[slot] << m;
        }
    }
    // Keeps the set that was shown. menuResource_ is reset to 0 so that ShowMenuBar does not
    // return early and puts the new menus in.
    int shown = menuResource_ != 0 ? menuResource_ : 128;
    menuResource_ = 0;
    ShowMenuBar(shown);
}

void CommandRegistry::ShowMenuBar(int resource) {
    if (resource == menuResource_) return;
    menuResource_ = resource;
    window_.menuBar()->clear();
    // Any resource other than 128 shows slot 1.
    for (QMenu* m : menuBarMenus_[resource == 128 ? 0 : 1]) window_.menuBar()->addMenu(m);
}

QMenu* CommandRegistry::BuildPopup(int resource, int allowedTabActions) {
    auto* menu = new QMenu(&window_);
    // The popup deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The items of each top-level entry are poured into one flat menu, and top-level texts are not
    // used.
    for (const MenuEntry& top : MenuLayout(resource)) FillMenu(menu, top.items, allowedTabActions);
    UpdateCommands();
    return menu;
}

}  // namespace nlt
