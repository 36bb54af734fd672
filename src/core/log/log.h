// The leveled log call. A line is shown when its level is not above the debug
// level; shown lines go to the installed sink, and with no sink they are dropped.
// Texts are UTF-8: callers convert code-page-1251 model strings before formatting.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace nlt {

enum LogLevel : int {
    LogFatal = 0,
    LogError = 1,
    LogWarning = 2,
    LogMessageLevel = 3,
    LogInfo = 4,
    LogNotice = 5,
    LogTrace = 6,
    LogDebug = 7,
};

class LogSink {
public:
    virtual ~LogSink() = default;
    // Called from any thread; must keep call order per thread and must not block
    // on the user-interface thread.
    virtual void Append(std::string line) = 0;
};

void LogMessage(int level, std::string text);
// True when a line of this level would be shown (lets callers skip formatting).
bool LogEnabled(int level);

int DebugLevel();
void SetDebugLevel(int level);  // used unchanged, not clamped

// Installs the sink (nullptr removes it). The caller keeps the sink alive until
// it is removed again.
void SetLogSink(LogSink* sink);

// Writes each shown line to standard error followed by a newline.
class StderrLogSink : public LogSink {
public:
    void Append(std::string line) override;
};

// Collects lines in memory; used by tests and by tools that show them later.
class MemoryLogSink : public LogSink {
public:
    void Append(std::string line) override;
    std::vector<std::string> Lines() const;
    void Clear();
    bool Contains(const std::string& text) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Installs a sink for the lifetime of the guard and restores the previous one.
class ScopedLogSink {
public:
    explicit ScopedLogSink(LogSink* sink);
    ~ScopedLogSink();
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    LogSink* previous_;
};

}  // namespace nlt
