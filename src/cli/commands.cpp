/*
 * Builds once, on first call, the list of pointers to every command's definition, in the order
 * --help lists them.
 */
#include "commands.h"

namespace nlt::cli {

const std::vector<const Command*>& Commands() {
    static const std::vector<const Command*> commands = {
        &ConvertCommand(), &DiffCommand(),     &ExportCommand(),   &ImportCommand(), &MonitorCommand(),
        &PlanCommand(),    &PollCommand(),     &PullCommand(),     &ReadCommand(),   &ScanCommand(),
        &ShowCommand(),    &SimulateCommand(), &UploadCommand(),   &WriteCommand(),  &WriteRegistersCommand(),
    };
    return commands;
}

}  // namespace nlt::cli
