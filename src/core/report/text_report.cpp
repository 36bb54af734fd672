/*
 * Builds the plain-text parameter report in code page 1251 with CR LF line ends and writes it to a
 * file. BuildTextReport draws a boxed header with the title and date, then one row per tag in list
 * order, opening a boxed group heading whenever the group index changes, and ends with a fixed
 * footer. WriteTextReport feeds it the document's tags and a date from FormatReportDate.
 */
#include "report/text_report.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "model/atomic_file.h"
#include "model/file_error.h"
#include "model/tag_format.h"
#include "model/value_codec.h"
#include "text/encoding.h"

namespace nlt {

namespace {

// The report is a text-mode file: every line ends in CR LF.
constexpr std::string_view kEol = "\r\n";
// Width of the text between "| " and the closing "|".
constexpr size_t kFieldWidth = 114;
// Every boxed line and border is 117 bytes: "| " plus 114 plus "|", or "+" plus 115 dashes plus
// "+", the same length the footer lines are checked to have.
constexpr size_t kBorderDashes = 115;

// Labels in code page 1251: "Документ: " and "Дата формирования: ".
constexpr std::string_view kDocumentLabel = "\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2: ";
constexpr std::string_view kDateLabel = "\xC4\xE0\xF2\xE0 \xF4\xEE\xF0\xEC\xE8\xF0\xEE\xE2\xE0\xED\xE8\xFF: ";

constexpr std::string_view kFooterLine1 =
    "| This document written in russian with win-1251 codepage characters. If russian text above is unreadable please    |";
constexpr std::string_view kFooterLine2 =
    "| switch codepage in your editor/viewer.                                                                            |";
static_assert(kFooterLine1.size() == 117 && kFooterLine2.size() == 117);

void AppendBorder(std::string& out) {
    out += '+';
    out.append(kBorderDashes, '-');
    out += '+';
    out += kEol;
}

// "| " + text filled with spaces to 114 bytes + "|"; a longer text is not cut.
void AppendBoxed(std::string& out, std::string_view a, std::string_view b = {}) {
    out += "| ";
    out += a;
    out += b;
    const size_t len = a.size() + b.size();
    if (len < kFieldWidth) out.append(kFieldWidth - len, ' ');
    out += '|';
    out += kEol;
}

std::string ValueText(const opcTagInfo& tag) {
    if (tag.HasFormat()) return FormatTagText(tag);
    char buf[80];
    // The report reads only type 4 as real; type 5 takes the integer path here.
    if (tag.valueType == 4)
        std::snprintf(buf, sizeof buf, "%4.4f", static_cast<double>(DeviceToReal(tag)));
    else
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(DisplayedInteger(tag)));
    return buf;
}

}  // namespace

std::string FormatReportDate(std::time_t when) {
    std::tm local{};
    // A time that localtime_r cannot convert gives an empty date text rather than an error.
    if (localtime_r(&when, &local) == nullptr) return {};
    char buf[64];
    // The date is day, month and year, then the time: 19 characters, well inside the buffer.
    const size_t n = std::strftime(buf, sizeof buf, "%d-%m-%Y %H:%M:%S", &local);
    return std::string(buf, n);
}

std::string BuildTextReport(const std::vector<opcTagInfo>& tags, std::string_view titleUtf8,
                            std::string_view dateText) {
    std::string out;
    out.reserve(1024 + tags.size() * 160);

    AppendBorder(out);
    // Only the title is converted from UTF-8; the date, group names and tag names go in as their
    // bytes stand.
    AppendBoxed(out, kDocumentLabel, Utf8ToCp1251(titleUtf8));
    AppendBoxed(out, kDateLabel, dateText);
    AppendBorder(out);

    size_t longest = 0;
    // The longest name sets the padding, so every value starts after the same number of bytes.
    for (const auto& t : tags) longest = std::max(longest, t.name.size());

    bool haveGroup = false;
    uint8_t lastGroup = 0;
    for (const auto& t : tags) {
        const std::string value = ValueText(t);
        // haveGroup makes the first tag always open a heading, even in group 0; in a list whose
        // groups are not kept together, a group's heading appears again each time the index
        // changes back to it.
        if (!haveGroup || t.groupIndex != lastGroup) {
            AppendBorder(out);
            AppendBoxed(out, t.groupName);
            AppendBorder(out);
            haveGroup = true;
            lastGroup = t.groupIndex;
        }
        // " %s\t %s %s\t %s\t\t \n": number, name, padding, value.
        out += ' ';
        out += t.number.empty() ? std::string_view("---") : std::string_view(t.number);
        out += "\t ";
        out += t.name;
        out += ' ';
        // The padding is the longest length minus this name's length plus 8, after one space: with
        // longest 12, a 5-byte name is followed by 16 spaces.
        out.append(longest - t.name.size() + 8, ' ');
        out += "\t ";
        out += value;
        out += "\t\t ";
        out += kEol;
    }

    AppendBorder(out);
    out += kFooterLine1;
    out += kEol;
    out += kFooterLine2;
    out += kEol;
    AppendBorder(out);
    // A closing line of 117 spaces and an empty line end the report.
    out.append(117, ' ');
    out += kEol;
    out += kEol;
    return out;
}

void WriteTextReport(const std::string& path, const DocumentContent& doc, std::string_view titleUtf8, std::time_t when) {
    // The report is built fully in memory first and handed to WriteTextAtomically in one piece.
    const std::string text = BuildTextReport(doc.GetTags(), titleUtf8, FormatReportDate(when));
    WriteTextAtomically(path, text);
}

}  // namespace nlt
