// Hands one edited value to the poller through the document's session, as an
// edit in the grid's value cell does. The GUI's value cell and the CLI's
// write command both call this; neither copies it.
#pragma once

#include <cstdint>
#include <string>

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
// last, pollerMode 2).
WriteHandOverResult HandOverWrite(nltConfigDoc& doc, const opcTagInfo& cellTag, double entered);

// Records how a write of the document tag ended (kWriteDone or kWriteFailed); a
// write that is done also clears the value entered for it. Caller holds the
// document's lock.
void SettleWrite(opcTagInfo& tag, uint8_t writeState);

}  // namespace nlt
