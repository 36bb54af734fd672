// Hands one edited value to the poller through the document's session, as an
// edit in the grid's value cell does. The GUI's value cell and the CLI's
// write command both call this; neither copies it.
#pragma once

#include <cstdint>
#include <string>

#include "model/document.h"

namespace nlt {

enum class WriteHandOverResult {
    Ok,                // handed over; the caller marks the document modified
    TagNotFound,       // "Ошибка записи значения - не найден параметр (внутренняя ошибка)!"
    ConversionFailed,  // "Ошибка записи значения!" (e.g. 70000 in an integer cell)
    AddressOutOfRange, // "Ошибка записи значения!": the write would land outside 0..65535
};

inline constexpr const char* kWriteValueErrorText = "Ошибка записи значения!";
inline constexpr const char* kWriteTagMissingText = "Ошибка записи значения - не найден параметр (внутренняя ошибка)!";

// Whether every register a write of the tag touches (two from writeAddress for
// a value wider than 16 bits, else one) lies inside 0..65535. A frame carries
// only 16 address bits, so any other write would land in another register.
bool WriteAddressInRange(const opcTagInfo& tag);
// "write address 65552 lies outside 0..65535" ("... 65535 with its second
// register lies ..." for a wider value), for the messages that refuse one.
std::string WriteAddressOutOfRangeText(const opcTagInfo& tag);

// cellTag is the row's copy of the tag; entered is the typed value (a real for
// value types 4 and 5, else it must be a whole number from 0 to 65535).
// A tag whose write address is out of range is refused before anything changes.
// Steps: convert, mark the document tag pending, log the INFO line, then queue
// the write in the document's session (pendingWrite, singleWriteValue and,
// last, pollerMode 2).
WriteHandOverResult HandOverWrite(nltConfigDoc& doc, const opcTagInfo& cellTag, double entered);

// Records how a write of the document tag ended (kWriteDone or kWriteFailed); a
// write that is done also clears the value entered for it. Caller holds the
// document's lock.
void SettleWrite(opcTagInfo& tag, uint8_t writeState);

}  // namespace nlt
