// The main window's command table: every command's texts, icon and keys,
// described once. The window gives the commands their handlers.
#pragma once

#include <vector>

#include "commands.h"

namespace nlt {

std::vector<Command> CommandTable();

}  // namespace nlt
