/*
 * Keeps the debug level and the current sink in process-wide atomics. A line reaches the sink only
 * when a sink is installed and the line's level is not above the debug level. Sinks may be called
 * from several threads at once, so MemoryLogSink guards its lines with a mutex.
 */
#include "log/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace nlt {

namespace {
std::atomic<int> g_debugLevel{0};
std::atomic<LogSink*> g_sink{nullptr};
}  // namespace

bool LogEnabled(int level) {
    // The acquire load pairs with the release store in SetLogSink, so a sink installed by another
    // thread is seen fully built.
    return g_sink.load(std::memory_order_acquire) != nullptr &&
           level <= g_debugLevel.load(std::memory_order_relaxed);
}

void LogMessage(int level, std::string text) {
    LogSink* sink = g_sink.load(std::memory_order_acquire);
    if (sink == nullptr) return;
    if (level > g_debugLevel.load(std::memory_order_relaxed)) return;
    sink->Append(std::move(text));
}

int DebugLevel() { return g_debugLevel.load(std::memory_order_relaxed); }

void SetDebugLevel(int level) { g_debugLevel.store(level, std::memory_order_relaxed); }

void SetLogSink(LogSink* sink) { g_sink.store(sink, std::memory_order_release); }

void StderrLogSink::Append(std::string line) {
    line.push_back('\n');
    // One write per line so lines from several threads do not interleave.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void MemoryLogSink::Append(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

std::vector<std::string> MemoryLogSink::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void MemoryLogSink::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

bool MemoryLogSink::Contains(const std::string& text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

ScopedLogSink::ScopedLogSink(LogSink* sink) : previous_(g_sink.exchange(sink)) {}

// Stores the saved sink unconditionally, overwriting whatever is installed at that moment, so
// nested guards must end in reverse order.
ScopedLogSink::~ScopedLogSink() { g_sink.store(previous_); }

}  // namespace nlt
