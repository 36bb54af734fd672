/*
 * Groups consecutive function 16 writes into shared requests and builds each group's frame.
 * PlanJoinedWrites walks the tags once, holding one open run and the register its next member must
 * start at. A tag that cannot join, belongs to another device, starts elsewhere, or would overflow
 * the register limit closes the run. Close keeps a run only when it holds two or more tags, and
 * builds its frame then.
 */
#include "protocol/joined_write.h"

#include <algorithm>

#include "model/tag_format.h"
#include "protocol/crc.h"
#include "protocol/frames.h"
#include "protocol/tag_write.h"

namespace nlt {

namespace {

// A formatted tag takes its format's register count; otherwise anything wider than 16 bits takes
// two registers.
size_t RegistersOf(const opcTagInfo& tag) {
    if (tag.HasFormat()) return static_cast<size_t>(TagRegisterCount(tag));
    return tag.sizeBits > 16 ? 2 : 1;
}

void Close(JoinedWrite& run, std::vector<JoinedWrite>& out) {
    // A lone tag is dropped here, so it never appears in the result and is written on its own.
    if (run.count < 2) return;
    const auto registers = static_cast<uint16_t>(run.values.size());
    // The byte count is a single byte: at most 2 × 123 = 246, which fits because runs are capped
    // at kMaxWriteRegisters.
    run.frame = {run.device, FunctionByte(ModbusFunction::WriteMultipleRegisters), static_cast<uint8_t>(run.address >> 8), static_cast<uint8_t>(run.address & 0xFF),
                 static_cast<uint8_t>(registers >> 8), static_cast<uint8_t>(registers & 0xFF),
                 static_cast<uint8_t>(2 * registers)};
    for (const uint16_t v : run.values) {
        run.frame.push_back(static_cast<uint8_t>(v >> 8));
        run.frame.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    AppendCrc(run.frame);
    out.push_back(std::move(run));
}

}  // namespace

bool JoinableWrite(const opcTagInfo& tag) {
    if (tag.writable != 1 || tag.writeFunction != FunctionByte(ModbusFunction::WriteMultipleRegisters)) return false;
    if (tag.HasFormat()) {
        // Its registers as the document holds them, whole.
        return tag.registers.size() == static_cast<size_t>(TagRegisterCount(tag)) &&
               PlanTagWrite(tag, 0).refusal == TagWriteRefusal::None;
    }
    if (tag.sizeBits != 16 && tag.sizeBits != 32) return false;
    for (const CorrectionInfo& c : tag.corrections)
        if (c.operation == CorrectionAnd) return false;
    return PlanTagWrite(tag, 0).refusal == TagWriteRefusal::None;
}

std::vector<JoinedWrite> PlanJoinedWrites(const std::vector<opcTagInfo>& tags, size_t maxRegisters) {
    std::vector<JoinedWrite> out;
    // Clamping keeps a larger caller limit from building a frame whose byte count no longer fits
    // its one byte.
    maxRegisters = std::min(maxRegisters, kMaxWriteRegisters);
    JoinedWrite run;
    int64_t next = -1;  // the register the run's next tag must start at
    for (size_t i = 0; i < tags.size(); ++i) {
        const opcTagInfo& t = tags[i];
        // Such a tag also breaks adjacency: the tags on either side of it are never joined across
        // it.
        if (!JoinableWrite(t) || RegistersOf(t) > maxRegisters) {
            Close(run, out);
            run = {};
            next = -1;
            continue;
        }
        // For example, a run starting at 100 that holds a 32-bit tag expects the next tag at 102.
        // A tag at 102 on the same device joins; one at 103 starts a new run.
        const bool follows = run.count > 0 && t.deviceAddress == run.device && t.writeAddress == next &&
                             run.values.size() + RegistersOf(t) <= maxRegisters;
        if (!follows) {
            Close(run, out);
            run = {};
            run.first = i;
            run.device = t.deviceAddress;
            run.address = static_cast<uint16_t>(t.writeAddress);
        }
        if (t.HasFormat()) {
            // Its stored registers go in unchanged; JoinableWrite has checked there are exactly
            // its register count of them.
            run.values.insert(run.values.end(), t.registers.begin(), t.registers.end());
            ++run.count;
            next = int64_t{t.writeAddress} + static_cast<int64_t>(RegistersOf(t));
            continue;
        }
        const auto value = static_cast<uint32_t>(t.rawValue);
        // High word first: 0x00012345 becomes 0x0001, then 0x2345.
        if (RegistersOf(t) == 2) run.values.push_back(static_cast<uint16_t>(value >> 16));
        run.values.push_back(static_cast<uint16_t>(value & 0xFFFF));
        ++run.count;
        next = int64_t{t.writeAddress} + static_cast<int64_t>(RegistersOf(t));
    }
    // The run still open after the loop must be closed here, or it would be lost.
    Close(run, out);
    return out;
}

}  // namespace nlt
