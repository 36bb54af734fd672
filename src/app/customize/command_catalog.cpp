/*
 * Groups the registry's commands into categories for the customisation pages by walking the menu
 * layouts of 129 and then 128. Top-level popups with the same title, once '&' is removed, merge
 * into one category. A single `listed` vector is shared by all categories, so each command lands
 * in at most one of them. Commands found in no menu form "Прочие", and "Все команды" holds every
 * id the registry reports.
 */
#include "customize/command_catalog.h"

#include <QAction>
#include <QCoreApplication>
#include <algorithm>
#include <functional>

#include "command_registry.h"
#include "commands.h"

namespace nlt {

std::vector<CommandCategory> CommandCategories(const CommandRegistry& commands) {
    std::vector<CommandCategory> categories;
    std::vector<int> listed;
    std::function<void(const std::vector<MenuEntry>&, std::vector<int>&)> collect =
        [&](const std::vector<MenuEntry>& items, std::vector<int>& into) {
            for (const MenuEntry& e : items) {
                // Nested popups such as Отладка and Панели инструментов are flattened into their
                // top-level category.
                if (e.id == kPopup || !e.items.empty()) {
                    collect(e.items, into);
                    continue;
                }
                // Separators, the RecentFileFirst and ToolbarList items, and ids with no action
                // are never listed.
                if (e.id == 0 || e.id == cmd::RecentFileFirst || e.id == cmd::ToolbarList || commands.Action(e.id) == nullptr)
                    continue;
                if (std::find(listed.begin(), listed.end(), e.id) != listed.end()) continue;
                listed.push_back(e.id);
                into.push_back(e.id);
            }
        };
    // 129 goes first, so the document menus set the order; 128's File, View and Help merge into
    // the same categories and add nothing already listed.
    for (int resource : {129, 128}) {
        for (const MenuEntry& top : MenuLayout(resource)) {
            QString name = top.text;
            name.remove(QLatin1Char('&'));
            auto it = std::find_if(categories.begin(), categories.end(), [&](const CommandCategory& c) { return c.name == name; });
            if (it == categories.end()) {
                categories.push_back({name, {}});
                it = categories.end() - 1;
            }
            collect(top.items, it->commands);
        }
    }
    // A category whose commands were all skipped is dropped.
    categories.erase(std::remove_if(categories.begin(), categories.end(), [](const CommandCategory& c) { return c.commands.empty(); }),
                     categories.end());
    CommandCategory other{QCoreApplication::translate("nlt::CommandCatalog", "Прочие"), {}};
    CommandCategory all{QCoreApplication::translate("nlt::CommandCatalog", "Все команды"), AllCommands(commands)};
    // Any command with an action but no menu item, e.g. Customize, NextPane or the looks, goes to
    // "Прочие".
    for (int id : all.commands)
        if (std::find(listed.begin(), listed.end(), id) == listed.end()) other.commands.push_back(id);
    if (!other.commands.empty()) categories.push_back(std::move(other));
    categories.push_back(std::move(all));
    return categories;
}

std::vector<int> AllCommands(const CommandRegistry& commands) { return commands.Ids(); }

// The name falls back from menu text to tooltip, then prompt, then "Команда N". NextPane yields
// "Следующая область", and an unknown id yields its number.
QString CommandName(const CommandRegistry& commands, int command) {
    const Command* c = commands.FindCommand(command);
    if (c == nullptr) return QString::number(command);
    QString name = c->text.section(QLatin1Char('\t'), 0, 0);
    name.remove(QLatin1Char('&'));
    if (name.isEmpty()) name = c->tooltip;
    if (name.isEmpty()) name = c->prompt;
    if (name.isEmpty()) name = QCoreApplication::translate("nlt::CommandCatalog", "Команда %1").arg(command);
    return name;
}

}  // namespace nlt
