/*
 * Records polled tag values as CSV rows through a raw file descriptor. Open truncates the file,
 * fixes the recorded columns by remembering each tag's id in order, and writes the header.
 * WriteRow then matches the current tags to those ids, so every row has the same columns even when
 * tags are missing. All output goes through Write, which retries partial writes. Any failure goes
 * through Fail, which closes the file and sets failed_; after that WriteRow refuses every row
 * until Open is called again. The decimal mark comes from DecimalMarkOf or UserDecimalMark and
 * also picks the separator.
 */
#include "model/value_recorder.h"

#include "model/tag_format.h"
#include "text/csv.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "log/log.h"
#include "model/value_codec.h"
#include "text/csv.h"
#include "text/encoding.h"

namespace nlt {

namespace {

// Languages whose numbers carry a decimal comma.
constexpr const char* kCommaLanguages[] = {
    "af", "az", "be", "bg", "bs", "ca", "cs", "da", "de", "el", "es", "et", "eu", "fi", "fo", "fr",
    "gl", "hr", "hu", "hy", "id", "is", "it", "ka", "kk", "ky", "lt", "lv", "mk", "nb", "nl", "nn",
    "no", "pl", "pt", "ro", "ru", "sk", "sl", "sq", "sr", "sv", "tr", "uk", "uz", "vi",
};
// Countries of those languages that write a decimal point.
constexpr const char* kPointTerritories[] = {"de_CH", "de_LI", "it_CH", "es_MX", "es_US"};

std::string LocalTime(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    // Floors toward negative infinity so times before the epoch stay consistent with frac below.
    // For example, ms = -1 gives (-1 - 999) / 1000 = -1 second, and frac = ((-1 % 1000) + 1000) %
    // 1000 = 999, shown as ".999".
    const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm tm{};
    ::localtime_r(&seconds, &tm);
    char buf[40];
    // strftime returns the number of characters written, so only those are copied into the result.
    const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    const int frac = static_cast<int>(((ms % 1000) + 1000) % 1000);
    char msText[8];
    std::snprintf(msText, sizeof msText, ".%03d", frac);
    return std::string(buf, n) + msText;
}

}  // namespace

// Cuts off any codeset and modifier, then checks territories before languages, so a point
// territory overrides its comma language. For example, "de_CH.UTF-8" becomes "de_CH" and gives
// '.', while "ru_RU.UTF-8" has language "ru" and gives ','. "C" matches nothing and gives '.'.
char DecimalMarkOf(const std::string& localeName) {
    // language[_territory][.codeset][@modifier]
    const std::string name = localeName.substr(0, localeName.find_first_of(".@"));
    const std::string language = name.substr(0, name.find('_'));
    for (const char* t : kPointTerritories)
        if (name == t) return '.';
    for (const char* l : kCommaLanguages)
        if (language == l) return ',';
    return '.';
}

char UserDecimalMark() {
    // Only the first variable that is set and not empty decides, so an empty LC_ALL falls through
    // to LC_NUMERIC.
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return DecimalMarkOf(value);
    }
    return '.';
}

// Tags with a format use the grid's text. Other tags are printed with to_chars: a real becomes the
// shortest text that reads back as the same float, and any other value is cast to int64_t, which
// drops its fraction.
std::string EngineeringText(const opcTagInfo& tag, char decimalMark) {
    if (tag.HasFormat()) {
        // As the grid shows it; text keeps its points (the row quotes it).
        std::string text = FormatTagText(tag);
        if (tag.format != ValueFormat::Text)
            for (char& c : text)
                if (c == '.') c = decimalMark;
        return text;
    }
    const double v = EngineeringValue(tag);
    char buf[48];
    const std::to_chars_result r = tag.IsReal() ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                                                : std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(v));
    std::string text(buf, r.ptr);
    for (char& c : text)
        if (c == '.') c = decimalMark;
    return text;
}

ValueRecorder::~ValueRecorder() { Close(); }

bool ValueRecorder::Open(const std::string& path, const std::vector<opcTagInfo>& tags, char decimalMark,
                         const std::string& timeHeader) {
    // Closing first releases any file that is still open, so Open can be called again on the same
    // recorder.
    Close();
    path_ = path;
    decimalMark_ = decimalMark;
    separator_ = CsvSeparatorFor(decimalMark);
    failed_ = false;
    error_.clear();
    rows_ = 0;
    ids_.clear();
    // O_TRUNC empties an existing file. The 0666 mode is still reduced by the process umask.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0) {
        Fail(errno);
        return false;
    }
    std::string header = CsvField(timeHeader, separator_);
    for (const opcTagInfo& t : tags) {
        ids_.push_back(t.id);
        header += separator_;
        header += CsvField(Cp1251ToUtf8(t.name), separator_);
    }
    // If this write fails, Fail marks the recording as failed, yet Open still returns true, so
    // callers must check Failed().
    Write(header + "\n");
    return true;
}

bool ValueRecorder::WriteRow(std::chrono::system_clock::time_point when, const std::vector<opcTagInfo>& tags) {
    // A failed or closed recording writes nothing.
    if (failed_ || fd_ < 0) return false;
    // The tags are rebuilt into a map on every call, so their order or count may differ from the
    // tags given to Open.
    std::unordered_map<int32_t, const opcTagInfo*> byId;
    for (const opcTagInfo& t : tags) byId.emplace(t.id, &t);
    std::string row = LocalTime(when);
    // The separator is written even for an empty field, so the columns stay aligned with the
    // header. A tag that is missing or whose status is not good leaves its field empty.
    for (int32_t id : ids_) {
        row += separator_;
        const auto found = byId.find(id);
        if (found != byId.end() && found->second->status == kStatusGood)
            row += found->second->format == ValueFormat::Text
                       ? CsvField(EngineeringText(*found->second, decimalMark_), separator_)
                       : EngineeringText(*found->second, decimalMark_);
    }
    if (!Write(row + "\n")) return false;
    // Counts only rows that were written in full.
    ++rows_;
    return true;
}

void ValueRecorder::Close() {
    // Setting fd_ to -1 makes Close safe to call repeatedly.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// write may accept only part of the text, so this loops until all of it is written. EINTR retries
// the same write, and a zero return is treated as ENOSPC so the loop cannot spin forever.
bool ValueRecorder::Write(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Fail(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void ValueRecorder::Fail(int error) {
    failed_ = true;
    error_ = std::strerror(error);
    // The file is closed before logging, so a failed recording holds no descriptor.
    Close();
    LogMessage(LogFatal, "FATAL: recording of values to " + path_ + " stopped: " + error_);
}

}  // namespace nlt
