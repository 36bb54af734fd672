// Waiting for something another thread does.
#pragma once

#include <chrono>
#include <functional>

namespace nlt::test {

// Polls `done` until it holds; false after `limit` (a hung job, not a slow one).
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace nlt::test
