// The commands of the main window's table as the customisation pages show
// them: by menu category, with names free of accelerator marks.
#pragma once

#include <QString>
#include <vector>

namespace nlt {

class CMainFrame;

struct CommandCategory {
    QString name;
    std::vector<int> commands;
};

// Every command of the table, in table order.
std::vector<int> AllCommands(const CMainFrame& frame);
// The menus' popups (their commands in menu order, each command once), then
// "Other" for the commands of no menu, then "All Commands".
std::vector<CommandCategory> CommandCategories(const CMainFrame& frame);
// The command's menu text without "&" and shortcut text, else its tooltip.
QString CommandName(const CMainFrame& frame, int command);

}  // namespace nlt
