// The commands of nltconfig-cli: each one's definition comes from its own
// cmd_*.cpp, and Commands() lists them in one place.
#pragma once

#include <vector>

#include "command.h"

namespace nlt::cli {

const Command& ConvertCommand();
const Command& DiffCommand();
const Command& ExportCommand();
const Command& ImportCommand();
const Command& MonitorCommand();
const Command& PlanCommand();
const Command& PollCommand();
const Command& PullCommand();
const Command& ReadCommand();
const Command& ScanCommand();
const Command& ShowCommand();
const Command& SimulateCommand();
const Command& UploadCommand();
const Command& WriteCommand();
const Command& WriteRegistersCommand();

// Every command, in the order --help lists them (by name).
const std::vector<const Command*>& Commands();

}  // namespace nlt::cli
