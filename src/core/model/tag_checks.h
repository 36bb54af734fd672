// The checks a document's parameters must pass before the document is saved
// or an edited parameter is taken into it: each parameter alone (its read and
// write functions, its size against the function, its addresses) and the
// parameters together (two of one device and function on the same register
// bits). Pure: the GUI and the CLI make their sentences from the problems.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/records.h"

namespace nlt {

enum class TagProblemKind : uint8_t {
    ReadFunctionInvalid,        // the read function is not 01-04
    WriteFunctionDoesNotWrite,  // writable, or a write function given, that is not 05, 06, 15 or 16
    WideValueOnBits,            // a 32-bit value on a coil or discrete-input function
    AddressOutOfRange,          // a register of the read address outside 0-65535
    WriteAddressOutOfRange,     // a register of the write address outside 0-65535
    Overlap,                    // shares register bits with another parameter of its device and function
};

struct TagProblem {
    TagProblemKind kind{};
    int32_t id = 0;       // the parameter's id
    int32_t otherId = 0;  // Overlap: the other parameter's id
    int64_t value = 0;    // the function, or the register, at fault
    bool operator==(const TagProblem&) const = default;
};

inline constexpr int32_t kHighestRegister = 65535;

// Read functions 01-04, write functions 05/06/15/16: what the checks accept.
bool IsReadingFunction(uint8_t function);
bool IsWritingFunction(uint8_t function);
// Coils and discrete inputs (01, 02, 05, 15): one bit an item.
bool IsOneBitFunction(uint8_t function);

// The problems of one parameter alone, in the order of TagProblemKind.
std::vector<TagProblem> CheckTag(const opcTagInfo& tag);
// Every problem of the parameters (group records are skipped), parameter by
// parameter in document order; an overlap is named once, at the later of the two.
std::vector<TagProblem> CheckTags(const std::vector<opcTagInfo>& tags);
// The problems that concern `tag` as it would stand among `tags` (its own
// record in `tags`, found by id, is left out): what an edit is checked with.
std::vector<TagProblem> CheckTagAmong(const opcTagInfo& tag, const std::vector<opcTagInfo>& tags);

// The problem in English without the parameter's name, for the CLI and the log:
// "address 65536 is out of range 0-65535".
std::string TagProblemText(const TagProblem& problem);

}  // namespace nlt
