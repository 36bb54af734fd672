#include "commands.h"

namespace nlt::cli {

const std::vector<const Command*>& Commands() {
    static const std::vector<const Command*> commands = {
        &ConvertCommand(),  &DiffCommand(),   &ExportCommand(), &ImportCommand(), &MonitorCommand(), &PlanCommand(),   &PollCommand(), &PullCommand(),
        &ScanCommand(),     &ShowCommand(),   &SimulateCommand(), &UploadCommand(), &WriteCommand(),
    };
    return commands;
}

}  // namespace nlt::cli
