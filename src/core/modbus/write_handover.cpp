#include "modbus/write_handover.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "log/log.h"
#include "modbus/value_codec.h"

namespace nlt {

namespace {

// A register value as the device sees it: 16 bits, signed or unsigned.
constexpr double kLowestRegisterValue = -32768.0;
constexpr double kHighestRegisterValue = 65535.0;

// The entered value truncated toward zero, low 16 bits.
int16_t Truncated16(double v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(TruncateToInt64(v))));
}

// Step 1 and 2 of the write-back on the cell's copy; false when the entered
// value has no register value.
bool ConvertEntered(opcTagInfo& copy, double entered, uint16_t& reg) {
    if (!std::isfinite(entered)) return false;
    if (copy.IsReal()) {
        copy.value = entered;
        copy.rawValue16 = Truncated16(entered);
        // The device gets the truncated real; one that does not fit 16 bits
        // would arrive as an unrelated number, so it is refused instead.
        const float device = RealToDevice(copy);
        if (!std::isfinite(device)) return false;
        const double truncated = std::trunc(static_cast<double>(device));
        if (truncated < kLowestRegisterValue || truncated > kHighestRegisterValue) return false;
    } else {
        if (entered < 0.0 || entered > 65535.0 || std::trunc(entered) != entered) return false;
        const auto u = static_cast<uint16_t>(entered);
        copy.value = u;
        copy.rawValue16 = static_cast<int16_t>(u);
    }
    reg = ValueToRegister(copy);
    copy.rawValue = reg;
    return true;
}

}  // namespace

bool WriteAddressInRange(const opcTagInfo& tag) {
    const int64_t first = tag.writeAddress;
    const int64_t last = tag.sizeBits > 16 ? first + 1 : first;
    return first >= 0 && last <= 0xFFFF;
}

std::string WriteAddressOutOfRangeText(const opcTagInfo& tag) {
    return "write address " + std::to_string(tag.writeAddress) + (tag.sizeBits > 16 ? " with its second register" : "") +
           " lies outside 0..65535";
}

void SettleWrite(opcTagInfo& tag, uint8_t writeState) {
    tag.writeState = writeState;
    if (writeState != kWriteDone) return;
    tag.value = 0.0;
    tag.rawValue16 = 0;
}

WriteHandOverResult HandOverWrite(nltConfigDoc& doc, const opcTagInfo& cellTag, double entered) {
    if (!WriteAddressInRange(cellTag)) return WriteHandOverResult::AddressOutOfRange;
    opcTagInfo copy = cellTag;
    uint16_t reg = 0;
    if (!ConvertEntered(copy, entered, reg)) return WriteHandOverResult::ConversionFailed;

    // Mark the document's tag pending. Found and replaced under one lock, so a
    // poller storing the same tag meanwhile cannot undo the pending state.
    {
        std::lock_guard lock(doc.Mutex());
        opcTagInfo* found = nullptr;
        for (auto& t : doc.tags) {
            if (t.id == copy.id) {
                found = &t;
                break;
            }
        }
        if (found == nullptr) return WriteHandOverResult::TagNotFound;
        found->value = copy.value;
        found->rawValue16 = copy.rawValue16;
        found->rawValue = reg;
        found->writeState = kWritePending;
    }
    doc.Session().Touch();

    if (LogEnabled(LogInfo)) {
        char line[512];
        std::snprintf(line, sizeof line, "INFO: write reg %u, value %f to device %u", static_cast<unsigned>(copy.address),
                      copy.value, static_cast<unsigned>(copy.deviceAddress));
        LogMessage(LogInfo, line);
    }

    // Under the document's lock too: a poller settling the previous write
    // compares the mailbox and marks that write's tag in one go.
    {
        std::lock_guard lock(doc.Mutex());
        doc.Session().QueueWrite(copy, reg);
    }
    return WriteHandOverResult::Ok;
}

}  // namespace nlt
