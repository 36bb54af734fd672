#include "session/write_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>

#include "log/log.h"
#include "model/tag_format.h"
#include "model/value_codec.h"
#include "text/csv.h"

namespace nlt {

namespace {

std::mutex g_mutex;
std::optional<std::string> g_path;  // unset: the default
std::set<std::string> g_failedPaths;  // each reported once
bool g_homelessReported = false;      // the journal has no default place

std::string LocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string s(text, n);
    // +0100 -> +01:00, as ISO 8601 writes an offset.
    if (s.size() >= 5) s.insert(s.size() - 2, ":");
    return s;
}

bool MakeFolders(const std::string& file) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;
    const std::string folder = file.substr(0, slash);
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// One write() of the whole text to a file opened for appending, so lines from
// two programs never interleave. A record is in the file whole or not at all:
// a short write (a full disk, a file size limit) is cut back off, and a file
// left ending inside a line (a cut that could not be undone, a program killed
// while writing) gets its next record on a fresh line. 0, or the error.
int AppendText(const std::string& path, const std::string& line) {
    if (!MakeFolders(path)) return errno;
    // Read as well, to see how the file ends; a file that may only be written to
    // is taken as it is.
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return errno;
    std::string text;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    char last = '\n';
    if (st.st_size == 0) text = std::string(kJournalHeader) + "\n";
    else if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') text = "\n";
    text += line;
    size_t done = 0;
    int error = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (error != 0 && done > 0) (void)::ftruncate(fd, st.st_size);
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

std::string WriteJournal::DefaultPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/nltconfig/journal.csv";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state/nltconfig/journal.csv";
    return {};
}

void WriteJournal::SetPath(const std::string& path) {
    std::lock_guard lock(g_mutex);
    g_path = path;
}

void WriteJournal::UseDefaultPath() {
    std::lock_guard lock(g_mutex);
    g_path.reset();
}

std::string WriteJournal::Path() {
    std::lock_guard lock(g_mutex);
    return g_path ? *g_path : DefaultPath();
}

void WriteJournal::Append(const JournalEntry& e) {
    auto field = [](const std::string& text) { return CsvField(text, ',') + ','; };
    const std::string line = field(LocalTime()) + field(e.document) + field(e.line) + std::to_string(e.device) + ',' +
                             std::to_string(e.id) + ',' + field(e.name) + field(e.before) + field(e.written) +
                             CsvField(e.outcome, ',') + '\n';
    std::lock_guard lock(g_mutex);
    const std::string path = g_path ? *g_path : DefaultPath();
    if (path.empty()) {
        // Turned off on purpose (--no-journal), or nowhere to keep it: said once.
        if (!g_path && !g_homelessReported) {
            g_homelessReported = true;
            LogMessage(LogFatal, "FATAL: the write journal is off: neither XDG_STATE_HOME (an absolute path) nor "
                                 "HOME is set; writes go on without it");
        }
        return;
    }
    const int error = AppendText(path, line);
    if (error == 0) return;
    // Reported once per file: a full disk must not flood the log while writing goes on.
    if (g_failedPaths.insert(path).second)
        LogMessage(LogFatal, "FATAL: the write journal " + path + " cannot be written (" + std::strerror(error) +
                                 "); writes go on without it");
}

std::vector<std::vector<std::string>> WriteJournal::Read(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (header) {
            header = false;
            if (line == kJournalHeader) continue;
        }
        if (!line.empty()) rows.push_back(SplitCsv(line));
    }
    return {rows.rbegin(), rows.rend()};
}

std::string JournalValueText(const opcTagInfo& tag, uint32_t raw) {
    opcTagInfo t = tag;
    t.rawValue = static_cast<int32_t>(raw);
    const double v = EngineeringValue(t);
    char buffer[40];
    const auto r = t.IsReal() ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v))
                              : std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(v));
    return std::string(buffer, r.ptr);
}

std::string JournalRegistersText(const opcTagInfo& tag, const std::vector<uint16_t>& registers) {
    opcTagInfo t = tag;
    t.registers = registers;
    return FormatTagText(t);
}

}  // namespace nlt
