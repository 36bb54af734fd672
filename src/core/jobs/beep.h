// The short beep sounded for a Modbus exception reply. The core has no sound of
// its own: the GUI installs a hook that rings the bell; by default it is silent.
#pragma once

#include <functional>

namespace nlt {

// Thread-safe; an empty function removes the hook.
void SetBeepHook(std::function<void()> hook);
// Calls the installed hook (from the calling thread), if any.
void SoundBeep();

}  // namespace nlt
