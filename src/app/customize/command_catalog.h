// The commands of the registry as the customisation pages show
// them: by menu category, with names free of accelerator marks.
#pragma once

#include <QString>
#include <vector>

namespace nlt {

class CommandRegistry;

struct CommandCategory {
    QString name;
    std::vector<int> commands;
};

// Every command of the table, in table order.
std::vector<int> AllCommands(const CommandRegistry& commands);
// The menus' popups (their commands in menu order, each command once), then
// "Прочие" for the commands of no menu, then "Все команды".
std::vector<CommandCategory> CommandCategories(const CommandRegistry& commands);
// The command's menu text without "&" and shortcut text, else its tooltip.
QString CommandName(const CommandRegistry& commands, int command);

}  // namespace nlt
