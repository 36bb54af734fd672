// Faults a simulated device can be told to show, each on every Nth request
// addressed to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nlt::sim {

enum class FaultKind {
    Silence,    // no answer (the request is still carried out)
    BadCrc,     // the answer's CRC is wrong
    Exception,  // an exception reply with the given code instead of carrying out the request
    Late,       // the answer comes after an extra delay in ms
    Split,      // the answer is sent in two halves with a gap in ms between them
    Garbage,    // random bytes (same length as the answer, CRC wrong) instead of it
};

struct FaultSpec {
    FaultKind kind = FaultKind::Silence;
    unsigned every = 1;  // acts on requests number every, 2*every, ... (counted from 1)
    unsigned value = 0;  // exception code, or delay/gap in ms

    bool AppliesTo(uint64_t requestNumber) const { return every != 0 && requestNumber % every == 0; }
    std::string ToString() const;

    // Parses "silence:N", "badcrc:N", "exception:N:CODE", "late:N:MS", "split:N:MS",
    // "garbage:N". Throws std::invalid_argument with a message naming the problem.
    static FaultSpec Parse(const std::string& text);
};

// Several faults may act on the same request: silence wins; otherwise an exception
// replaces the answer, a bad CRC spoils it, garbage replaces it by noise, and late
// and split change only when its bytes go out.
inline constexpr const char* kFaultSyntaxHelp =
    "Fault FAULT (each acts on every Nth request to this device, counted from 1):\n"
    "  silence:N          no answer (the request is still carried out)\n"
    "  badcrc:N           answer with a wrong CRC\n"
    "  exception:N:CODE   exception CODE (1-255) instead of carrying out the request\n"
    "  late:N:MS          answer MS milliseconds later than usual\n"
    "  split:N:MS         answer in two halves with MS milliseconds of silence between\n"
    "  garbage:N          random bytes instead of the answer\n"
    "  e.g. --fault exception:4:6 gives every 4th request exception 6 (slave device busy)";

}  // namespace nlt::sim
