/*
 * Carries one edited value from a grid cell or the CLI into the document and the session's write
 * queue, and undoes or clears that state when a queued write is dropped, settled or aimed at
 * another line. Both hand-over functions check everything on a copy of the cell's tag before
 * changing the document. Then, under the document's mutex, they find the tag by id, keep what it
 * showed and mark it pending. The session is touched and the line logged outside the lock, and the
 * write is queued under the lock again. RestoreDroppedWrite reverses the marking unless a reading
 * has replaced the value since, and FollowLineChange compares LineOf snapshots.
 */
#include "session/write_handover.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>

#include "log/format.h"
#include "log/log.h"
#include "model/tag_format.h"
#include "model/value_codec.h"
#include "session/write_journal.h"
#include "text/encoding.h"

namespace nlt {

namespace {

// The entered value truncated toward zero, low 16 bits.
int16_t Truncated16(double v) {
    // The value wraps rather than saturates: 70000.9 truncates to 70000, which is 4464 modulo
    // 65536, and -1.5 truncates to -1, which has every bit set and comes back as -1.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(TruncateToInt64(v))));
}

// Step 1 and 2 of the write-back on the cell's copy; false when the parameter
// cannot hold the entered value (EnteredToRegister). A tag wider than 16 bits
// carries both registers in reg.
bool ConvertEntered(opcTagInfo& copy, double entered, uint32_t& reg) {
    // rawValue16 is taken from the entered value itself, not from reg, while rawValue holds every
    // bit of reg, both registers for a wide tag.
    const std::optional<uint32_t> value = EnteredToRegister(copy, entered);
    if (!value) return false;
    copy.value = entered;
    copy.rawValue16 = Truncated16(entered);
    reg = *value;
    copy.rawValue = static_cast<int32_t>(reg);
    return true;
}

// JobEnded, and any value outside the four causes, give the same "device job ended" text.
const char* DropCauseText(WriteDropCause cause) {
    switch (cause) {
        case WriteDropCause::PollingStopped: return "polling stopped";
        case WriteDropCause::ReadFromDevice: return "the document is read from the device";
        case WriteDropCause::LineChanged: return "the line changed";
        case WriteDropCause::JobEnded: break;
    }
    return "the device job ended";
}

}  // namespace

void RestoreDroppedWrite(nltConfigDoc& doc, const DroppedWrite& dropped) {
    const opcTagInfo& pending = dropped.write.pendingWrite;
    {
        std::lock_guard lock(doc.Mutex());
        for (opcTagInfo& t : doc.tags) {
            // Only the first non-group tag with the pending id is looked at; the loop breaks after
            // it whether or not it was restored.
            if (t.id != pending.id || t.kind == kKindGroup) continue;
            // Unless a reading has stored the device's value over it since, the
            // cell shows again what it showed before the edit.
            if (pending.HasFormat()) {
                // When a poll has stored other registers since the edit, they no longer equal the
                // pending ones and the device's value is kept.
                if (t.writeState == kWritePending && t.registers == pending.registers)
                    t.registers = dropped.shownBeforeRegisters;
                break;
            }
            // The entered value and its 16-bit copy are zeroed, as SettleWrite does for a finished
            // write.
            if (t.writeState == kWritePending && t.rawValue == static_cast<int32_t>(dropped.write.singleWriteValue)) {
                t.rawValue = dropped.shownBefore;
                t.value = 0.0;
                t.rawValue16 = 0;
            }
            break;
        }
    }
    // Touch and the log line come after the lock is released; names are kept in code page 1251 and
    // converted for the log.
    doc.Session().Touch();
    LogMessage(LogWarning, Format("WARNING: %s parameter %s (id %d): the queued write of %s is dropped (%s)",
                                  Cp1251ToUtf8(doc.GetDevice().name).c_str(), Cp1251ToUtf8(pending.name).c_str(),
                                  pending.id,
                                  (pending.HasFormat() ? JournalRegistersText(pending, pending.registers)
                                                       : JournalValueText(pending, dropped.write.singleWriteValue))
                                      .c_str(),
                                  DropCauseText(dropped.cause)));
}

void ClearWriteMarks(nltConfigDoc& doc) {
    {
        std::lock_guard lock(doc.Mutex());
        // Every tag, group rows included, gets the same state in one locked pass.
        for (opcTagInfo& t : doc.tags) t.writeState = kWritePending;
    }
    doc.Session().Touch();
}

// Fields of the other connection type keep their defaults, so == compares only the active line's
// settings. devices follows tag order with repeats, so reordering parameters also counts as a
// change.
LineIdentity LineOf(const nltConfigDoc& doc) {
    LineIdentity line;
    std::lock_guard lock(doc.Mutex());
    const opcDeviceInfo& d = doc.device;
    line.connectionType = d.connectionType;
    if (d.connectionType == kConnectionSerial) {
        line.comPort = d.comPort;
    } else {
        line.host = d.ipAddress;
        line.port = d.ipPort;
        line.framing = d.networkFraming;
    }
    for (const opcTagInfo& t : doc.tags)
        if (t.kind != kKindGroup) line.devices.push_back(t.deviceAddress);
    return line;
}

bool FollowLineChange(nltConfigDoc& doc, const LineIdentity& before) {
    // LineOf takes the document's lock itself.
    if (LineOf(doc) == before) return false;
    // The queued write is dropped first, then the marks are cleared and the counters forgotten.
    doc.Session().DropQueuedWrite(WriteDropCause::LineChanged);
    ClearWriteMarks(doc);
    doc.Session().ForgetDeviceCounters();
    return true;
}

void SettleWrite(opcTagInfo& tag, uint8_t writeState) {
    tag.writeState = writeState;
    // A failed write keeps the entered value shown; only a finished one clears it.
    if (writeState != kWriteDone) return;
    tag.value = 0.0;
    tag.rawValue16 = 0;
}

WriteHandOverResult HandOverWrite(nltConfigDoc& doc, const opcTagInfo& cellTag, double entered) {
    // Refusals come in this order: address, write function (checked with value 0), then
    // conversion.
    if (!WriteAddressInRange(cellTag)) return WriteHandOverResult::AddressOutOfRange;
    if (PlanTagWrite(cellTag, 0).refusal != TagWriteRefusal::None) return WriteHandOverResult::WriteFunctionRefused;
    opcTagInfo copy = cellTag;
    uint32_t reg = 0;
    std::optional<uint32_t> before;
    int32_t shownBefore = 0;
    // The conversion runs on the copy, so a refused value leaves the document untouched.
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
        // What the device last gave, for the write journal.
        if (found->status == kStatusGood) before = static_cast<uint32_t>(found->rawValue);
        shownBefore = found->rawValue;
        found->value = copy.value;
        found->rawValue16 = copy.rawValue16;
        found->rawValue = static_cast<int32_t>(reg);
        found->writeState = kWritePending;
    }
    doc.Session().Touch();

    if (LogEnabled(LogInfo)) {
        // snprintf cuts the line at 511 characters.
        char line[512];
        std::snprintf(line, sizeof line, "INFO: write reg %u, value %f to device %u", static_cast<unsigned>(copy.address),
                      copy.value, static_cast<unsigned>(copy.deviceAddress));
        LogMessage(LogInfo, line);
    }

    // Under the document's lock too: a poller settling the previous write
    // compares the mailbox and marks that write's tag in one go.
    {
        std::lock_guard lock(doc.Mutex());
        doc.Session().QueueWrite(copy, reg, before, shownBefore);
    }
    return WriteHandOverResult::Ok;
}

WriteHandOverResult HandOverFormatWrite(nltConfigDoc& doc, const opcTagInfo& cellTag,
                                        const std::vector<uint16_t>& registers) {
    if (!WriteAddressInRange(cellTag)) return WriteHandOverResult::AddressOutOfRange;
    opcTagInfo copy = cellTag;
    // The registers go into the copy before the checks, so the format, count and write function
    // are judged on what will be sent: a two-register format given three values is
    // ConversionFailed.
    copy.registers = registers;
    if (!copy.HasFormat() || registers.size() != static_cast<size_t>(TagRegisterCount(copy)))
        return WriteHandOverResult::ConversionFailed;
    // Here the write-function check runs after the conversion check, the reverse of HandOverWrite.
    if (PlanTagWrite(copy, 0).refusal != TagWriteRefusal::None) return WriteHandOverResult::WriteFunctionRefused;

    std::vector<uint16_t> before;
    std::vector<uint16_t> shownBefore;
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
        // An empty `before` means the previous value is unknown.
        if (found->status == kStatusGood) before = found->registers;
        shownBefore = found->registers;
        found->registers = registers;
        found->writeState = kWritePending;
    }
    doc.Session().Touch();

    if (LogEnabled(LogInfo))
        LogMessage(LogInfo, "INFO: write reg " + std::to_string(copy.address) + ", value " +
                                JournalRegistersText(copy, registers) + " to device " +
                                std::to_string(copy.deviceAddress));
    {
        std::lock_guard lock(doc.Mutex());
        // Both vectors are moved, since nothing reads them afterwards.
        doc.Session().QueueFormatWrite(copy, std::move(before), std::move(shownBefore));
    }
    return WriteHandOverResult::Ok;
}

}  // namespace nlt
