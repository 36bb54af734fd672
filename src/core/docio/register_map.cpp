/*
 * Converts between register-map CSV text and the document's tag list. ReadRegisterMap drops a
 * leading UTF-8 byte order mark and splits the text into records with SplitRecords, using the
 * separator that SeparatorOf finds. It then maps header names to columns and parses each row,
 * field by field, into a polled opcTagInfo, stopping at the first bad field. After all rows it
 * numbers the ids still missing, builds one group record per distinct group name, places each
 * group's parameters after it and runs the document checks. WriteRegisterMap goes the other way,
 * writing one row per non-group tag under the full header, in a form the reader parses back.
 */
#include "docio/register_map.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>

#include "model/correction_text.h"
#include "model/groups.h"
#include "text/csv.h"
#include "text/encoding.h"

namespace nlt {

namespace {

// Number of columns; the Column enum below must list them in the same order, and the static_assert
// only checks that the counts agree.
constexpr size_t kColumnCount = std::size(kRegisterMapColumns);

// Linear search of an already trimmed and lowercased header name; -1 for a name that is no column,
// which the header loop turns into UnknownColumn.
int ColumnIndex(std::string_view name) {
    for (size_t i = 0; i < kColumnCount; ++i)
        if (name == kRegisterMapColumns[i]) return static_cast<int>(i);
    return -1;
}

// Indexes into kRegisterMapColumns and the `at` table, entry for entry: ColRaw is 20 because "raw"
// is the 21st name.
enum Column : int {
    ColId, ColName, ColGroup, ColFunction, ColAddress, ColFormat, ColOrder, ColDisplay, ColBits, ColType,
    ColScale, ColOffset, ColSteps, ColWritable, ColWriteFunction, ColWriteAddress, ColDevice, ColPriority,
    ColNumber, ColRange, ColRaw, ColDescription,
};
static_assert(kColumnCount == ColDescription + 1);

// Strips only spaces and tabs, so line breaks kept inside a quoted field survive.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// ASCII-only lowercasing; the bytes of multi-byte UTF-8 characters pass through unchanged, so
// non-ASCII words compared after it must match exactly.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Structural UTF-8 check: each lead byte fixes how many continuation bytes (top bits 10) must
// follow; lead bytes 0x80–0xC1 and above 0xF4 are refused outright.
bool IsUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        if (c < 0x80) extra = 0;
        else if (c >= 0xC2 && c <= 0xDF) extra = 1;
        else if (c >= 0xE0 && c <= 0xEF) extra = 2;
        else if (c >= 0xF0 && c <= 0xF4) extra = 3;
        else return false;
        // A lead byte whose continuation bytes would run past the end, such as a lone 0xC3 as the
        // last byte, fails here before any index goes beyond the string.
        if (i + extra >= s.size() && extra > 0) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// One CSV record: its fields and the line it starts on.
struct Record {
    int line = 0;
    std::vector<std::string> fields;
};

// Splits the text into records (quoted fields may hold separators, quotes
// doubled and line breaks). False for a quote left open; `openLine` is its row.
bool SplitRecords(std::string_view text, char separator, std::vector<Record>& records, int& openLine) {
    size_t i = 0;
    int line = 1;
    // Each pass of the outer loop builds one record; `line` counts physical lines, including
    // breaks inside quoted fields, so every record starts on its true line.
    while (i < text.size()) {
        Record record;
        record.line = line;
        std::string field;
        bool quoted = false;
        bool fieldStarted = false;
        for (;;) {
            // At the end of the text the last field is flushed, so a file without a final line
            // break still gives its last row; a quote still open there fails the whole split.
            if (i >= text.size()) {
                if (quoted) {
                    openLine = record.line;
                    return false;
                }
                record.fields.push_back(std::move(field));
                break;
            }
            const char c = text[i];
            if (quoted) {
                if (c == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    quoted = false;
                    ++i;
                    continue;
                }
                if (c == '\n') ++line;
                field += c;
                ++i;
                continue;
            }
            // A quote opens quoting only as the first character of a field; a quote later in an
            // unquoted field is kept as text, and text after a closing quote joins the same field.
            if (c == '"' && !fieldStarted) {
                quoted = true;
                fieldStarted = true;
                ++i;
                continue;
            }
            if (c == separator) {
                record.fields.push_back(std::move(field));
                field.clear();
                fieldStarted = false;
                ++i;
                continue;
            }
            // CRLF, a lone CR and a lone LF each end a record, and CRLF counts as a single line.
            if (c == '\r' || c == '\n') {
                record.fields.push_back(std::move(field));
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                ++i;
                ++line;
                break;
            }
            field += c;
            fieldStarted = true;
            ++i;
        }
        // A line of only spaces or tabs gives one blank field and is dropped; a line of bare
        // separators gives several fields and is kept as a row.
        const bool blank = record.fields.size() == 1 && Trim(record.fields[0]).empty();
        if (!blank) records.push_back(std::move(record));
    }
    return true;
}

// Only the header line is examined: "name;function,address" gives ';'. A header with none of the
// three characters (a single column) falls back to ','.
char SeparatorOf(std::string_view text) {
    const size_t end = text.find_first_of("\r\n");
    const std::string_view header = text.substr(0, end);
    for (char c : header)
        if (c == ',' || c == ';' || c == '\t') return c;
    return ',';
}

// Whole number within [lowest, highest], with an optional sign and a 0x/0X hex prefix: "0x1F"
// gives 31, "-0x10" gives -16 and " 5 " gives 5. "5a", an empty field or an out-of-range value
// give nullopt. The prefix needs a digit after it, so "0x" alone is parsed in decimal and fails.
template <typename T>
std::optional<T> WholeNumber(std::string_view s, T lowest, T highest) {
    s = Trim(s);
    int base = 10;
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    int64_t magnitude = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    const int64_t v = negative ? -magnitude : magnitude;
    if (v < static_cast<int64_t>(lowest) || v > static_cast<int64_t>(highest)) return std::nullopt;
    return static_cast<T>(v);
}

// Finite real number. A comma is read as the decimal point, so "1,5" gives 1.5. A leading '+' is
// dropped because from_chars refuses it, a hex value goes through WholeNumber and must be
// non-negative, and infinities and NaN give nullopt.
std::optional<double> Real(std::string_view s) {
    std::string text(Trim(s));
    std::replace(text.begin(), text.end(), ',', '.');
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    if (text.size() > 2 && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)) {
        auto whole = WholeNumber<int64_t>(text, 0, std::numeric_limits<int64_t>::max());
        if (!whole) return std::nullopt;
        return static_cast<double>(*whole);
    }
    double d = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), d);
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Shortest text that std::to_chars guarantees to read back as the same double, so 0.1 is written
// as "0.1" and export then import keeps scale and offset exact.
std::string Shortest(double d) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

// Read function from a name in any case or a number 0–4: "Holding Registers" and "3" both give 3,
// while "5" or an unknown word give nullopt.
std::optional<uint8_t> FunctionOf(std::string_view s) {
    const std::string name = Lower(Trim(s));
    if (name == "coil" || name == "coils") return 1;
    if (name == "discrete" || name == "discrete input" || name == "discrete inputs") return 2;
    if (name == "holding" || name == "holding register" || name == "holding registers") return 3;
    if (name == "input" || name == "input register" || name == "input registers") return 4;
    return WholeNumber<uint8_t>(name, 0, 4);  // 0: a parameter that is not read
}

// Accepts yes/no words in any ASCII case, and 1/0; anything else is nullopt, which the caller
// reports as BadValue.
std::optional<bool> YesNo(std::string_view s) {
    const std::string v = Lower(Trim(s));
    if (v == "1" || v == "yes" || v == "true" || v == "y" || v == "да") return true;
    if (v == "0" || v == "no" || v == "false" || v == "n" || v == "нет") return false;
    return std::nullopt;
}

// Whether the steps are the scale-and-offset kind: a multiply, an add, or a
// multiply then an add, with no stored integers.
bool ScaleAndOffset(const std::vector<CorrectionInfo>& steps, double& scale, double& offset, bool& hasScale,
                    bool& hasOffset) {
    hasScale = hasOffset = false;
    size_t i = 0;
    // For example, [multiply 0.1, add -40] gives scale 0.1, offset -40 and true. [add 5, multiply
    // 2] leaves the multiply unconsumed and returns false, so export writes it as steps. An empty
    // list returns true with neither flag set.
    if (i < steps.size() && steps[i].operation == CorrectionMultiply && steps[i].auxInt == 0) {
        scale = steps[i++].operand;
        hasScale = true;
    }
    if (i < steps.size() && steps[i].operation == CorrectionAdd && steps[i].auxInt == 0) {
        offset = steps[i++].operand;
        hasOffset = true;
    }
    return i == steps.size();
}

// Export form of "raw": the integer rawValue for tags without a format, otherwise each stored
// register as four-digit hex separated by spaces, which the import's word loop reads back through
// the hex prefix.
std::string RawText(const opcTagInfo& tag) {
    if (!tag.HasFormat()) return std::to_string(tag.rawValue);
    std::string out;
    for (uint16_t r : tag.registers) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%04X", r);
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

}  // namespace

std::variant<std::vector<opcTagInfo>, RegisterMapError> ReadRegisterMap(std::string_view csv,
                                                                       const std::string& defaultGroup) {
    // Without this, the mark would become part of the first header name and be reported as an
    // unknown column.
    if (csv.substr(0, 3) == "\xEF\xBB\xBF") csv.remove_prefix(3);
    std::vector<Record> records;
    int openLine = 0;
    // The separator comes from the header line alone and is then applied to every row.
    if (!SplitRecords(csv, SeparatorOf(csv), records, openLine))
        return RegisterMapError{openLine, RegisterMapProblem::UnclosedQuote, {}, {}};
    if (records.empty()) return RegisterMapError{1, RegisterMapProblem::Empty, {}, {}};

    // Which field of a row holds each column (-1: not in the file).
    int at[kColumnCount];
    std::fill(std::begin(at), std::end(at), -1);
    const Record& header = records.front();
    // Every header field must name a known column exactly once; an empty header field, for example
    // after a trailing separator, is also refused as unknown.
    for (size_t i = 0; i < header.fields.size(); ++i) {
        const std::string name = Lower(Trim(header.fields[i]));
        const int column = ColumnIndex(name);
        if (column < 0) return RegisterMapError{header.line, RegisterMapProblem::UnknownColumn, name, {}};
        if (at[column] >= 0) return RegisterMapError{header.line, RegisterMapProblem::RepeatedColumn, name, {}};
        at[column] = static_cast<int>(i);
    }
    for (int required : {ColName, ColFunction, ColAddress})
        if (at[required] < 0)
            return RegisterMapError{header.line, RegisterMapProblem::MissingColumn, kRegisterMapColumns[required], {}};

    std::vector<opcTagInfo> params;
    params.reserve(records.size());
    // Kept in step with params by index: groupOf[i] and lineOf[i] belong to params[i], and are
    // used for grouping and for error lines after the loop.
    std::vector<std::string> groupOf;  // UTF-8, per parameter
    std::vector<int> lineOf;           // the row of each parameter
    groupOf.reserve(records.size());
    // Holds the ids given in the file, so a repeat can be caught; after the loop it also gets the
    // generated ids, so group ids can avoid all of them.
    std::set<int32_t> ids;
    for (size_t r = 1; r < records.size(); ++r) {
        const Record& row = records[r];
        // A short row is allowed, its missing trailing columns reading as empty, but more fields
        // than the header names is an error.
        if (row.fields.size() > header.fields.size())
            return RegisterMapError{row.line, RegisterMapProblem::FieldCount, {}, {}};
        // Gives an empty view when the column is absent from the header or the row is short; every
        // optional column treats empty as not given.
        auto field = [&](int column) -> std::string_view {
            const int i = at[column];
            return i >= 0 && static_cast<size_t>(i) < row.fields.size() ? std::string_view(row.fields[i])
                                                                          : std::string_view();
        };
        auto bad = [&](int column) {
            return RegisterMapError{row.line, RegisterMapProblem::BadValue, kRegisterMapColumns[column],
                                    std::string(field(column))};
        };
        // Checks that the field is UTF-8 and that converting it to CP1251 and back gives the same
        // bytes, so only characters the document can hold pass; on success `out` has the CP1251
        // form.
        auto text = [&](int column, std::string& out) -> std::optional<RegisterMapError> {
            const std::string_view v = field(column);
            if (!IsUtf8(v))
                return RegisterMapError{row.line, RegisterMapProblem::NotUtf8, kRegisterMapColumns[column], {}};
            out = Utf8ToCp1251(v);
            if (Cp1251ToUtf8(out) != v)
                return RegisterMapError{row.line, RegisterMapProblem::NotCp1251, kRegisterMapColumns[column],
                                        std::string(v)};
            return std::nullopt;
        };

        opcTagInfo tag;
        tag.kind = kKindPolled;
        for (auto [column, out] : {std::pair{ColName, &tag.name}, std::pair{ColNumber, &tag.number},
                                   std::pair{ColRange, &tag.range}, std::pair{ColDescription, &tag.comment}})
            if (auto error = text(column, *out)) return *error;
        std::string groupCp;
        // The group is converted only to check it; groupOf keeps the trimmed UTF-8 name, or
        // defaultGroup when it is empty, and that name is converted once per group when the group
        // records are built.
        if (auto error = text(ColGroup, groupCp)) return *error;
        const std::string_view group = Trim(field(ColGroup));
        groupOf.push_back(group.empty() ? defaultGroup : std::string(group));
        if (Trim(tag.name).empty()) return bad(ColName);

        // A given id must be at least 1; rows without an id are left for the numbering after the
        // loop.
        if (!Trim(field(ColId)).empty()) {
            const auto id = WholeNumber<int32_t>(field(ColId), 1, std::numeric_limits<int32_t>::max());
            if (!id) return bad(ColId);
            if (!ids.insert(*id).second)
                return RegisterMapError{row.line, RegisterMapProblem::RepeatedId, "id", std::string(field(ColId))};
            tag.id = *id;
        }
        const auto function = FunctionOf(field(ColFunction));
        if (!function) return bad(ColFunction);
        tag.readFunction = *function;
        const auto address = WholeNumber<int32_t>(field(ColAddress), 0, 65535);
        if (!address) return bad(ColAddress);
        tag.address = *address;

        // Two ways to give the value's size. A named format fixes it, forbids "type" and lets
        // "bits" only repeat the format's size; without a format the files' own bits/type pair is
        // used.
        if (!Trim(field(ColFormat)).empty()) {
            const auto format = ParseValueFormat(Trim(field(ColFormat)));
            if (!format) return bad(ColFormat);
            tag.format = *format;
            if (!Trim(field(ColType)).empty())
                return RegisterMapError{row.line, RegisterMapProblem::FormatWithBits, {}, {}};
            // Text gets 16 here; its real length is textRegisters.
            tag.sizeBits = static_cast<uint8_t>(tag.format == ValueFormat::Text ? 16 : FormatBits(tag.format));
            if (tag.format == ValueFormat::Text) {
                // A text's size is its "bits" (16 a register), else 8 registers.
                tag.textRegisters = 8;
                if (!Trim(field(ColBits)).empty()) {
                    // Text size in bits: "64" gives 4 registers, while "24" is not a multiple of
                    // 16 and is refused; the limit is kMaxTextRegisters registers.
                    const auto size = WholeNumber<int>(field(ColBits), 16, kMaxTextRegisters * 16);
                    if (!size || *size % 16 != 0) return bad(ColBits);
                    tag.textRegisters = static_cast<uint8_t>(*size / 16);
                }
            } else if (!Trim(field(ColBits)).empty()) {
                const auto size = WholeNumber<int>(field(ColBits), 1, 64);
                if (!size || *size != FormatBits(tag.format))
                    return RegisterMapError{row.line, RegisterMapProblem::FormatWithBits, {}, {}};
            }
        } else {
            // Without a format the size defaults by read function: 0, 1 and 2 get 1 bit, register
            // reads get 16, and the type defaults to 2.
            const bool bits = tag.readFunction <= 2;
            tag.sizeBits = bits ? 1 : 16;
            tag.valueType = 2;
            if (!Trim(field(ColBits)).empty()) {
                // 0 is what a record of the files that never set its size holds.
                const auto size = WholeNumber<int>(field(ColBits), 0, 32);
                if (!size || (*size != 0 && *size != 1 && *size != 8 && *size != 16 && *size != 32))
                    return bad(ColBits);
                tag.sizeBits = static_cast<uint8_t>(*size);
            }
            if (!Trim(field(ColType)).empty()) {
                const auto type = WholeNumber<int16_t>(field(ColType), 0, std::numeric_limits<int16_t>::max());
                if (!type) return bad(ColType);
                tag.valueType = *type;
            }
        }
        if (!Trim(field(ColOrder)).empty()) {
            const auto order = ParseWordOrder(Trim(field(ColOrder)));
            if (!order) return bad(ColOrder);
            tag.wordOrder = *order;
        }
        if (!Trim(field(ColDisplay)).empty()) {
            const auto display = ParseDisplayBase(Trim(field(ColDisplay)));
            if (!display) return bad(ColDisplay);
            tag.display = *display;
        }
        // Scale/offset and steps are exclusive ways to give the corrections; with either of the
        // first two, the steps column is never parsed.
        const bool scaled = !Trim(field(ColScale)).empty() || !Trim(field(ColOffset)).empty();
        if (scaled && !Trim(field(ColSteps)).empty())
            return RegisterMapError{row.line, RegisterMapProblem::ScaleWithSteps, {}, {}};
        // The multiply step goes before the add step, the order that ScaleAndOffset expects on
        // export.
        if (!Trim(field(ColScale)).empty()) {
            const auto scale = Real(field(ColScale));
            if (!scale) return bad(ColScale);
            tag.corrections.push_back(CorrectionInfo{CorrectionMultiply, 0, *scale});
        }
        if (!Trim(field(ColOffset)).empty()) {
            const auto offset = Real(field(ColOffset));
            if (!offset) return bad(ColOffset);
            tag.corrections.push_back(CorrectionInfo{CorrectionAdd, 0, *offset});
        }
        // Without scale or offset, the steps field is handed to ParseCorrections even when it is
        // empty.
        if (!scaled) {
            auto steps = ParseCorrections(field(ColSteps));
            if (!steps) return bad(ColSteps);
            tag.corrections = std::move(*steps);
        }

        bool writable = false;
        if (!Trim(field(ColWritable)).empty()) {
            const auto yes = YesNo(field(ColWritable));
            if (!yes) return bad(ColWritable);
            writable = *yes;
        }
        tag.writable = writable ? 1 : 0;
        // Register count, used only to pick a default write function: a bits size above 16 counts
        // as two registers.
        const int registers = tag.HasFormat() ? FormatRegisters(tag.format, tag.textRegisters) : tag.sizeBits > 16 ? 2 : 1;
        if (!Trim(field(ColWriteFunction)).empty()) {
            const auto wf = WholeNumber<uint8_t>(field(ColWriteFunction), 0, 255);
            // Only 0 and the write functions 5, 6, 15 and 16 are accepted.
            if (!wf || (*wf != 0 && *wf != 5 && *wf != 6 && *wf != 15 && *wf != 16)) return bad(ColWriteFunction);
            tag.writeFunction = *wf;
        } else if (writable) {
            // Default for a writable row: reads with function 0–2 write with 5, values spanning
            // several registers with 16, and single registers with 6. A holding register with bits
            // 32 thus gets 16.
            tag.writeFunction = tag.readFunction <= 2 ? 5 : registers > 1 ? 16 : 6;
        }
        if (!Trim(field(ColWriteAddress)).empty()) {
            const auto wa = WholeNumber<int32_t>(field(ColWriteAddress), 0, 65535);
            if (!wa) return bad(ColWriteAddress);
            tag.writeAddress = *wa;
        } else if (writable) {
            // The write address defaults to the read address only for writable rows.
            tag.writeAddress = tag.address;
        }
        tag.deviceAddress = 1;
        if (!Trim(field(ColDevice)).empty()) {
            const auto device = WholeNumber<uint8_t>(field(ColDevice), 0, 255);
            if (!device) return bad(ColDevice);
            tag.deviceAddress = *device;
        }
        if (!Trim(field(ColPriority)).empty()) {
            const auto priority = WholeNumber<uint8_t>(field(ColPriority), 0, 255);
            if (!priority) return bad(ColPriority);
            tag.priority = *priority;
        }
        if (!Trim(field(ColRaw)).empty()) {
            // With a format, raw is space-separated register words whose count must equal the
            // format's register count; the list is capped at kMaxTextRegisters first, so an
            // overlong field fails early.
            if (tag.HasFormat()) {
                std::string_view words = Trim(field(ColRaw));
                std::vector<uint16_t> values;
                while (!words.empty()) {
                    const size_t space = std::min(words.find(' '), words.size());
                    const auto word = WholeNumber<uint16_t>(words.substr(0, space), 0, 65535);
                    if (!word || values.size() >= static_cast<size_t>(kMaxTextRegisters)) return bad(ColRaw);
                    values.push_back(*word);
                    words = Trim(words.substr(space));
                }
                if (static_cast<int>(values.size()) != FormatRegisters(tag.format, tag.textRegisters))
                    return bad(ColRaw);
                tag.registers = std::move(values);
            } else {
                // Without a format, raw is a 32-bit pattern given signed or unsigned: "4294967295"
                // and "-1" both store -1.
                const auto raw = WholeNumber<int64_t>(field(ColRaw), std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<uint32_t>::max());
                if (!raw) return bad(ColRaw);
                tag.rawValue = static_cast<int32_t>(static_cast<uint32_t>(*raw));
            }
        }
        params.push_back(std::move(tag));
        lineOf.push_back(row.line);
    }

    // Ids: the given ones stay; the others are numbered after the highest.
    int32_t next = ids.empty() ? 101 : *ids.rbegin() + 1;
    // Given ids 5 and 7 plus two rows without one, those rows get 8 and 9; when no row gives an
    // id, numbering starts at 101.
    for (opcTagInfo& tag : params)
        if (tag.id == 0) {
            tag.id = next++;
            ids.insert(tag.id);
        }
    // Groups, in order of first use, take the lowest ids no parameter has.
    std::vector<std::string> groupNames;
    // Maps each group name to its position in the order of first use.
    std::unordered_map<std::string, size_t> groupIndex;
    for (const std::string& name : groupOf)
        if (groupIndex.emplace(name, groupNames.size()).second) groupNames.push_back(name);
    std::vector<int32_t> groupIds;
    // Group ids are the lowest positive ids that no parameter uses: parameter ids 5, 7, 8, 9 give
    // two groups 1 and 2, while 1, 2, 101 give 3 and 4.
    for (int32_t id = 1; groupIds.size() < groupNames.size(); ++id)
        if (!ids.count(id)) groupIds.push_back(id);

    std::vector<std::vector<size_t>> members(groupNames.size());
    for (size_t i = 0; i < params.size(); ++i) members[groupIndex[groupOf[i]]].push_back(i);
    std::vector<opcTagInfo> tags;
    tags.reserve(params.size() + groupNames.size());
    // Each group record is followed by its parameters in file order, so the parameters of one
    // group sit together even when the file interleaves groups.
    for (size_t g = 0; g < groupNames.size(); ++g) {
        opcTagInfo group;
        group.id = groupIds[g];
        group.kind = kKindGroup;
        group.name = Utf8ToCp1251(groupNames[g]);
        tags.push_back(std::move(group));
        for (size_t i : members[g]) {
            params[i].groupId = groupIds[g];
            tags.push_back(std::move(params[i]));
        }
    }
    NumberGroups(tags);
    // Only the first problem is reported; its line is looked up by matching the problem's id
    // against the parameters, and stays 0 when no parameter matches.
    const std::vector<TagProblem> problems = CheckTags(tags);
    if (!problems.empty()) {
        RegisterMapError error{0, RegisterMapProblem::Check, {}, {}, problems.front()};
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].id == error.check.id) error.line = lineOf[i];
        return error;
    }
    return tags;
}

std::string WriteRegisterMap(const std::vector<opcTagInfo>& tags) {
    std::string out;
    // The header always lists every column in kRegisterMapColumns order, whatever the tags use.
    for (size_t i = 0; i < kColumnCount; ++i) {
        if (i) out += ',';
        out += kRegisterMapColumns[i];
    }
    out += "\r\n";
    // Group records are indexed by id to write each parameter's group name; a groupId with no
    // group record gives an empty group field, which import replaces with its default group.
    std::unordered_map<int32_t, const opcTagInfo*> groups;
    for (const opcTagInfo& tag : tags)
        if (tag.kind == kKindGroup) groups.emplace(tag.id, &tag);
    for (const opcTagInfo& tag : tags) {
        if (tag.kind == kKindGroup) continue;
        // Fields left empty here read as not given on import.
        std::string fields[kColumnCount];
        fields[ColId] = std::to_string(tag.id);
        fields[ColName] = Cp1251ToUtf8(tag.name);
        const auto group = groups.find(tag.groupId);
        fields[ColGroup] = group != groups.end() ? Cp1251ToUtf8(group->second->name) : std::string();
        fields[ColFunction] = std::to_string(tag.readFunction);
        fields[ColAddress] = std::to_string(tag.address);
        // Formatted tags write the format and, for text only, bits as registers × 16 (4 registers
        // gives "64"); type stays empty, since import refuses a type together with a format.
        if (tag.HasFormat()) {
            fields[ColFormat] = ValueFormatName(tag.format);
            if (tag.format == ValueFormat::Text) fields[ColBits] = std::to_string(tag.textRegisters * 16);
        } else {
            fields[ColBits] = std::to_string(tag.sizeBits);
            fields[ColType] = std::to_string(tag.valueType);
        }
        fields[ColOrder] = WordOrderName(tag.wordOrder);
        fields[ColDisplay] = DisplayBaseName(tag.display);
        double scale = 1, offset = 0;
        bool hasScale = false, hasOffset = false;
        // Plain scale/offset corrections go to those two columns and everything else to steps, so
        // import never sees both sets filled.
        if (ScaleAndOffset(tag.corrections, scale, offset, hasScale, hasOffset)) {
            if (hasScale) fields[ColScale] = Shortest(scale);
            if (hasOffset) fields[ColOffset] = Shortest(offset);
        } else {
            fields[ColSteps] = CorrectionsText(tag.corrections);
        }
        fields[ColWritable] = tag.writable ? "1" : "0";
        fields[ColWriteFunction] = std::to_string(tag.writeFunction);
        fields[ColWriteAddress] = std::to_string(tag.writeAddress);
        fields[ColDevice] = std::to_string(tag.deviceAddress);
        fields[ColPriority] = std::to_string(tag.priority);
        fields[ColNumber] = Cp1251ToUtf8(tag.number);
        fields[ColRange] = Cp1251ToUtf8(tag.range);
        fields[ColRaw] = RawText(tag);
        fields[ColDescription] = Cp1251ToUtf8(tag.comment);
        for (size_t i = 0; i < kColumnCount; ++i) {
            if (i) out += ',';
            // The same ',' goes to CsvField as is written between fields and in the header.
            out += CsvField(fields[i], ',');
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace nlt
