// The desktop program's answer to the core's beep: each exception reply of a
// device rings the bell of the windowing system once, on the UI thread.
#pragma once

#include <cstdint>

namespace nlt {

// Installs the beep hook (workers may call it from any thread); Remove takes it away.
void InstallDesktopBell();
void RemoveDesktopBell();

// Rings the bell now: on X11 at 1000 Hz for 10 ms, the user's own bell
// settings put back at once; elsewhere the platform's plain beep.
void RingBell();

// How many times the bell was rung on the UI thread since the start.
uint64_t BellsRung();

}  // namespace nlt
