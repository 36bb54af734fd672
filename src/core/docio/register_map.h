// A document's parameters as a register map in CSV (UTF-8), the table a
// device's manual gives: one row per parameter, columns named by a header row.
// Import makes the parameters (and their groups) of a new document from it;
// export writes every parameter so that an import gives them back the same.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/records.h"
#include "model/tag_checks.h"

namespace nlt {

// The columns, in the order export writes them. Import takes them in any
// order; "name", "function" and "address" must be there, the others may be
// left out or empty. "raw" is the document's value as the register holds it:
// an integer for the files' own types, the registers ("0x3F80 0x0000") for a
// value format.
inline constexpr const char* kRegisterMapColumns[] = {
    "id",       "name",  "group",  "function", "address", "format",         "order",         "display",
    "bits",     "type",  "scale",  "offset",   "steps",   "writable",       "write_function", "write_address",
    "device",   "priority", "number", "range", "raw",     "description",
};

enum class RegisterMapProblem : uint8_t {
    Empty,             // no header row
    UnknownColumn,     // a header names no column (detail: the name)
    RepeatedColumn,    // detail: the name
    MissingColumn,     // detail: the name
    FieldCount,        // more fields than the header names
    UnclosedQuote,     // a quoted field runs to the end of the file
    NotUtf8,           // detail: the column
    NotCp1251,         // a character the document files cannot hold (detail: the column)
    BadValue,          // detail: the column; text: the field
    FormatWithBits,    // a format with a "type", or "bits" other than the format's
    ScaleWithSteps,    // "scale"/"offset" and "steps" together
    RepeatedId,        // detail: the id
    Check,             // the parameter fails the document's checks (`check`)
};

struct RegisterMapError {
    RegisterMapError() = default;
    RegisterMapError(int atLine, RegisterMapProblem what, std::string inColumn = {}, std::string asGiven = {},
                     TagProblem fault = {})
        : line(atLine), problem(what), column(std::move(inColumn)), field(std::move(asGiven)), check(fault) {}

    int line = 0;  // the file's line (from 1) where the row starts
    RegisterMapProblem problem = RegisterMapProblem::Empty;
    std::string column;  // UTF-8
    std::string field;   // UTF-8, the field as the row has it
    TagProblem check;    // Check: what is wrong (the other parameter of an overlap by id)
};

// The parameters of the rows, each after a group record of its "group" (one
// per group name, in order of first use; `defaultGroup`, UTF-8, for an empty
// one), with ids from the "id" column or numbered after the highest. The
// separator is the first of ',', ';' or a tab in the header row. A row that
// cannot be read, or whose parameter fails the checks a document is saved
// with (CheckTags), gives the first error and no parameters.
std::variant<std::vector<opcTagInfo>, RegisterMapError> ReadRegisterMap(std::string_view csv,
                                                                       const std::string& defaultGroup);

// Every parameter of `tags` (not the group records) as a row under the header
// of kRegisterMapColumns, comma-separated, lines ending in "\r\n".
std::string WriteRegisterMap(const std::vector<opcTagInfo>& tags);

}  // namespace nlt
