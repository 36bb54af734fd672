// Hands one edited value to the poller through the document's session, as an
// edit in the grid's value cell does. The GUI's value cell and the CLI's
// write command both call this; neither copies it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/tag_write.h"
#include "session/open_document.h"

namespace nlt {

enum class WriteHandOverResult {
    Ok,                // handed over; the caller marks the document modified
    TagNotFound,       // the document has no tag with the cell's id (an internal error)
    ConversionFailed,  // the parameter cannot hold the value (TagValueRange says what it holds)
    AddressOutOfRange, // the write would land outside 0..65535
    // No write function, or a value wider than 16 bits through a coil write:
    // PlanTagWrite(tag, 0).refusal says which (NotAWriteFunction or WideCoil).
    WriteFunctionRefused,
};

// cellTag is the row's copy of the tag; entered is the typed engineering value,
// converted by EnteredToRegister (model/value_codec.h): the nearest register
// value, refused when the parameter cannot hold it.
// A tag whose write address is out of range, or whose write function cannot
// carry its value (PlanTagWrite), is refused before anything changes.
// Steps: convert, mark the document tag pending, log the INFO line, then queue
// the write in the document's session (pendingWrite, singleWriteValue and,
// last, pollerMode 2). The write goes out with the session's running poller,
// or with a write job the caller starts at once (PollerOptions::writeOnly);
// the session drops it when that job stops or ends first.
WriteHandOverResult HandOverWrite(nltConfigDoc& doc, const opcTagInfo& cellTag, double entered);
// The same for a parameter with a value format: `registers` are what
// EnteredToRegisters (model/tag_format.h) gave for the typed text; the
// document's tag shows them until the write has ended, and they go whole.
WriteHandOverResult HandOverFormatWrite(nltConfigDoc& doc, const opcTagInfo& cellTag,
                                        const std::vector<uint16_t>& registers);

// What names the device a document's writes go to: the line (a serial port,
// or a host, port and framing) and every parameter's device number.
struct LineIdentity {
    uint8_t connectionType = 0;
    unsigned comPort = 0;
    std::string host;
    uint16_t port = 0;
    NetworkFraming framing = NetworkFraming::ModbusTcp;
    std::vector<uint8_t> devices;

    bool operator==(const LineIdentity&) const = default;
};
LineIdentity LineOf(const nltConfigDoc& doc);
// After the document's line settings were stored: when they name another line
// or device than `before`, a write still queued is dropped and every write
// mark and each device's counters go (they described the other device's
// values). True when it changed.
bool FollowLineChange(nltConfigDoc& doc, const LineIdentity& before);

// Every parameter's write state back to "no write settled": the marks of
// written and refused values go (a reading from the device, another line).
void ClearWriteMarks(nltConfigDoc& doc);

// Records how a write of the document tag ended (kWriteDone or kWriteFailed); a
// write that is done also clears the value entered for it. Caller holds the
// document's lock.
void SettleWrite(opcTagInfo& tag, uint8_t writeState);

}  // namespace nlt
