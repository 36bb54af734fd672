// Hands one edited value to the poller through the document, exactly as an
// edit in the grid's value cell does. The GUI's value cell and the CLI's
// write command both call this; neither copies it.
#pragma once

#include <cstdint>

#include "model/document.h"

namespace nlt {

enum class WriteHandOverResult {
    Ok,                // handed over; the caller marks the document modified
    TagNotFound,       // "Ошибка записи значения - не найден параметр (внутренняя ошибка)!"
    ConversionFailed,  // "Ошибка записи значения!" (e.g. 70000 in an integer cell)
};

inline constexpr const char* kWriteValueErrorText = "Ошибка записи значения!";
inline constexpr const char* kWriteTagMissingText = "Ошибка записи значения - не найден параметр (внутренняя ошибка)!";

// cellTag is the row's copy of the tag; entered is the typed value (a real for
// value types 4 and 5, else it must be a whole number from 0 to 65535).
// Steps: convert, mark the document tag pending, log the INFO line, then hand
// over pendingWrite, singleWriteValue and, last, pollerMode 2 under the lock.
WriteHandOverResult HandOverWrite(nltConfigDoc& doc, const opcTagInfo& cellTag, double entered);

}  // namespace nlt
