/*
 * Holds one process-wide beep callback behind a mutex; SoundBeep copies it under the lock and
 * calls the copy unlocked.
 */
#include "jobs/beep.h"

#include <mutex>
#include <utility>

namespace nlt {

namespace {
std::mutex g_beepMutex;
std::function<void()> g_beepHook;
}  // namespace

void SetBeepHook(std::function<void()> hook) {
    std::lock_guard lock(g_beepMutex);
    g_beepHook = std::move(hook);
}

void SoundBeep() {
    std::function<void()> hook;
    {
        std::lock_guard lock(g_beepMutex);
        hook = g_beepHook;
    }
    if (hook) hook();
}

}  // namespace nlt
