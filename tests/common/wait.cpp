/*
 * Polls a condition every 2 ms until it holds or the time limit passes.
 */
#include "common/wait.h"

#include <thread>

namespace nlt::test {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The deadline is checked only after a false result.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace nlt::test
