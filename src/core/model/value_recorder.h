// Recording of parameter values to a CSV file while a device is polled: a
// header row of parameter names, then one row per pass with the local time
// and each parameter's converted value. UTF-8. The separator follows the
// user's locale the way spreadsheets read it: ';' where the decimal mark is a
// comma (the numbers then carry a comma too), ',' elsewhere.
//
// A write that fails (a full disk, a lost file system) ends the recording: a
// level-0 log line names the file and the cause, and every later row is
// refused; whoever polls goes on.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "model/records.h"

namespace nlt {

// The decimal mark of a locale name such as "ru_RU.UTF-8", "de_DE@euro" or
// "C": ',' for the languages that write one (ru, uk, be, de, fr, es, it, pt,
// nl, pl, cs, sk, ... except de_CH, de_LI, it_CH, es_MX and es_US), '.' for
// every other name, "C" and "POSIX".
char DecimalMarkOf(const std::string& localeName);

// The decimal mark of the user's numbers: the locale named by LC_ALL, else
// LC_NUMERIC, else LANG (the first of them set and not empty), as Qt's system
// locale reads them.
char UserDecimalMark();

// The CSV separator that goes with a decimal mark: ';' with ',', ',' otherwise.
inline char CsvSeparatorFor(char decimalMark) { return decimalMark == ',' ? ';' : ','; }

// A tag's converted value (EngineeringValue) as text: the shortest form of a
// real value that reads back the same float, an integer otherwise; `decimalMark`
// in place of the point.
std::string EngineeringText(const opcTagInfo& tag, char decimalMark = '.');

class ValueRecorder {
public:
    ValueRecorder() = default;
    ~ValueRecorder();
    ValueRecorder(const ValueRecorder&) = delete;
    ValueRecorder& operator=(const ValueRecorder&) = delete;

    // Creates (or empties) `path` and writes the header: `timeHeader` (the
    // desktop program gives it in the interface language), then the name
    // of each of `tags` (the parameters recorded, in this order). False, with
    // Error() set and the level-0 line logged, when the file cannot be created;
    // a header that cannot be written fails the recording as a row would.
    bool Open(const std::string& path, const std::vector<opcTagInfo>& tags, char decimalMark,
              const std::string& timeHeader = "Time");
    // One row: the local time of `when` to the millisecond ("2026-03-01
    // 14:05:09.250"), then the converted value of each recorded parameter as
    // found in `tags` by id, left empty while it has no good reading.
    // False once the recording has failed.
    bool WriteRow(std::chrono::system_clock::time_point when, const std::vector<opcTagInfo>& tags);
    void Close();

    bool Failed() const { return failed_; }
    // Why the recording failed: "No space left on device".
    const std::string& Error() const { return error_; }
    size_t Rows() const { return rows_; }

private:
    bool Write(const std::string& text);
    void Fail(int error);

    int fd_ = -1;
    std::string path_;
    std::vector<int32_t> ids_;
    char decimalMark_ = '.';
    char separator_ = ',';
    bool failed_ = false;
    std::string error_;
    size_t rows_ = 0;
};

}  // namespace nlt
