/*
 * Checks parameter records against Modbus function codes, register limits and each other, and
 * turns each problem into English. CheckTag tests one record alone. CheckTags runs CheckTag over
 * every parameter and finds overlaps through a map keyed by device, read function and first
 * register, so each parameter is compared only with earlier ones that start near it. CheckTagAmong
 * compares one edited record with all the others in a linear pass. Overlapping narrows from a
 * register-range test to a per-register bit test built on OwnMask.
 */
#include "model/tag_checks.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "model/own_bits.h"

namespace nlt {

bool IsReadingFunction(uint8_t function) { return function >= 1 && function <= 4; }
bool IsWritingFunction(uint8_t function) { return function == 5 || function == 6 || function == 15 || function == 16; }
bool IsOneBitFunction(uint8_t function) { return function == 1 || function == 2 || function == 5 || function == 15; }

namespace {

// Registers a value takes: two for a 32-bit value, else one (a bit or a register).
int32_t Span(const opcTagInfo& tag) { return tag.sizeBits == 32 ? 2 : 1; }

// The first register is tested, then the last one the value takes. For example, a 32-bit value at
// 65535 passes the first test but its last register, 65536, fails, so *bad becomes 65536. *bad is
// written only when a test fails.
bool OutOfRange(int64_t first, int32_t span, int64_t* bad) {
    if (first < 0 || first > kHighestRegister) {
        *bad = first;
        return true;
    }
    if (first + span - 1 > kHighestRegister) {
        *bad = first + span - 1;
        return true;
    }
    return false;
}

// Either the flag or a nonzero write function counts, so a stray write function on a read-only
// record is still checked.
bool WriteSideUsed(const opcTagInfo& tag) { return tag.writable != 0 || tag.writeFunction != 0; }

// The bits a parameter takes of each register it reads: its own mask over
// one register, a 32-bit value's high word in the first and low word in the second.
uint32_t MaskInRegister(const opcTagInfo& tag, int32_t registerOffset) {
    const uint32_t mask = OwnMask(tag);
    if (tag.sizeBits != 32) return mask;
    return registerOffset == 0 ? mask >> 16 : mask & 0xFFFFu;
}

bool Overlapping(const opcTagInfo& a, const opcTagInfo& b) {
    if (a.deviceAddress != b.deviceAddress || a.readFunction != b.readFunction) return false;
    if (!IsReadingFunction(a.readFunction)) return false;
    const int64_t aLast = int64_t{a.address} + Span(a) - 1;
    const int64_t bLast = int64_t{b.address} + Span(b) - 1;
    if (aLast < b.address || bLast < a.address) return false;
    if (IsOneBitFunction(a.readFunction)) return true;
    // Example: a 32-bit parameter at 10 and a 16-bit one at 11 share only register 11, where the
    // first one's low word is tested against the second one's mask. Coil and discrete-input
    // functions never get here, since any shared address already clashes.
    for (int64_t r = std::max<int64_t>(a.address, b.address); r <= std::min(aLast, bLast); ++r)
        if ((MaskInRegister(a, static_cast<int32_t>(r - a.address)) &
             MaskInRegister(b, static_cast<int32_t>(r - b.address))) != 0)
            return true;
    return false;
}

bool IsParameter(const opcTagInfo& tag) { return tag.kind != kKindGroup; }

}  // namespace

std::vector<TagProblem> CheckTag(const opcTagInfo& tag) {
    std::vector<TagProblem> problems;
    if (!IsReadingFunction(tag.readFunction))
        problems.push_back({TagProblemKind::ReadFunctionInvalid, tag.id, 0, tag.readFunction});
    if (WriteSideUsed(tag) && !IsWritingFunction(tag.writeFunction))
        problems.push_back({TagProblemKind::WriteFunctionDoesNotWrite, tag.id, 0, tag.writeFunction});
    // At most one WideValueOnBits is reported: the write function is looked at only when the read
    // function takes registers.
    if (tag.sizeBits == 32) {
        if (IsOneBitFunction(tag.readFunction))
            problems.push_back({TagProblemKind::WideValueOnBits, tag.id, 0, tag.readFunction});
        else if (WriteSideUsed(tag) && IsOneBitFunction(tag.writeFunction))
            problems.push_back({TagProblemKind::WideValueOnBits, tag.id, 0, tag.writeFunction});
    }
    int64_t bad = 0;
    if (OutOfRange(tag.address, Span(tag), &bad)) problems.push_back({TagProblemKind::AddressOutOfRange, tag.id, 0, bad});
    if (WriteSideUsed(tag) && OutOfRange(tag.writeAddress, Span(tag), &bad))
        problems.push_back({TagProblemKind::WriteAddressOutOfRange, tag.id, 0, bad});
    return problems;
}

std::vector<TagProblem> CheckTags(const std::vector<opcTagInfo>& tags) {
    std::vector<TagProblem> problems;
    // Parameters by device, function and first register; a later parameter is
    // compared with the earlier ones whose registers can reach its own.
    std::map<std::tuple<uint8_t, uint8_t, int64_t>, std::vector<size_t>> seen;
    for (size_t i = 0; i < tags.size(); ++i) {
        const opcTagInfo& tag = tags[i];
        if (!IsParameter(tag)) continue;
        for (TagProblem& p : CheckTag(tag)) problems.push_back(p);
        // A parameter without a reading function never enters the map and cannot be named in an
        // overlap; CheckTag has already reported its function.
        if (!IsReadingFunction(tag.readFunction)) continue;
        // An earlier parameter starting one register before may be 32 bits wide.
        for (int64_t first = int64_t{tag.address} - 1; first <= int64_t{tag.address} + Span(tag) - 1; ++first) {
            auto it = seen.find({tag.deviceAddress, tag.readFunction, first});
            if (it == seen.end()) continue;
            for (size_t j : it->second)
                if (Overlapping(tags[j], tag)) problems.push_back({TagProblemKind::Overlap, tag.id, tags[j].id, tag.address});
        }
        // Added only after the lookups, so a parameter is never compared with itself; parameters
        // that share a first register share one bucket.
        seen[{tag.deviceAddress, tag.readFunction, tag.address}].push_back(i);
    }
    return problems;
}

std::vector<TagProblem> CheckTagAmong(const opcTagInfo& tag, const std::vector<opcTagInfo>& tags) {
    std::vector<TagProblem> problems = CheckTag(tag);
    // Every record is visited, so the cost grows with the document, and the other parameters' own
    // problems are not reported.
    for (const opcTagInfo& other : tags) {
        if (!IsParameter(other) || other.id == tag.id) continue;
        if (Overlapping(other, tag)) problems.push_back({TagProblemKind::Overlap, tag.id, other.id, tag.address});
    }
    return problems;
}

std::string TagProblemText(const TagProblem& p) {
    const std::string v = std::to_string(p.value);
    switch (p.kind) {
        case TagProblemKind::ReadFunctionInvalid: return "read function " + v + " does not read (01-04)";
        case TagProblemKind::WriteFunctionDoesNotWrite: return "write function " + v + " does not write (05, 06, 15, 16)";
        case TagProblemKind::WideValueOnBits: return "a 32-bit value cannot be on function " + v + " (coils and discrete inputs)";
        case TagProblemKind::AddressOutOfRange: return "address " + v + " is out of range 0-65535";
        case TagProblemKind::WriteAddressOutOfRange: return "write address " + v + " is out of range 0-65535";
        case TagProblemKind::Overlap:
            return "register " + v + " overlaps parameter " + std::to_string(p.otherId) + " of the same device and function";
    }
    return {};
}

}  // namespace nlt
