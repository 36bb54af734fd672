/*
 * Finds which polled tags a decoded frame carries values for, and returns copies of them with
 * those values set. FrameParameters accepts only an error-free read reply, write request or write
 * echo whose start is known. From the frame it rebuilds a modbusRequest, so a read reply's data
 * bytes unpack the way a poller's would. Each tag of the frame's device then gets its value in one
 * of three ways: FormatRegisters for tags with a format, UnpackTagValue for plain reads, and
 * WrittenValue for plain writes of the tag's write function. Tags whose registers are not all in
 * the frame are left out.
 */
#include "protocol/frame_values.h"

#include <optional>

#include "model/tag_format.h"
#include "protocol/planner.h"
#include "protocol/register_unpack.h"

namespace nlt {

namespace {

// The value a write carries for `tag`, when its registers are all in it.
std::optional<uint32_t> WrittenValue(const FrameMeaning& frame, const opcTagInfo& tag) {
    // The tag's offset into the written values: start 100, writeAddress 101 and values {7, 8, 9}
    // give index 1, so a 32-bit tag reads (8 << 16) | 9, high word first.
    const int64_t at = int64_t{tag.writeAddress} - frame.start;
    if (at < 0 || static_cast<size_t>(at) >= frame.values.size()) return std::nullopt;
    const auto i = static_cast<size_t>(at);
    if (tag.HasFormat()) return std::nullopt;  // FormatRegisters
    if (tag.sizeBits == 32) {
        if (i + 1 >= frame.values.size()) return std::nullopt;
        return uint32_t{frame.values[i]} << 16 | frame.values[i + 1];
    }
    return frame.values[i];
}

// The registers of a value format a frame carries, when all are in it.
std::optional<std::vector<uint16_t>> FormatRegisters(const FrameMeaning& frame, const modbusRequest& request,
                                                     const opcTagInfo& tag, bool read) {
    if (read) return UnpackTagRegisters(request, frame.data, tag);
    const int64_t at = int64_t{tag.writeAddress} - frame.start;
    const auto count = static_cast<size_t>(TagRegisterCount(tag));
    // A write must hold every register of the format, and a count of 0 yields nothing.
    if (at < 0 || count == 0 || static_cast<size_t>(at) + count > frame.values.size()) return std::nullopt;
    const auto first = frame.values.begin() + at;
    return std::vector<uint16_t>(first, first + static_cast<std::ptrdiff_t>(count));
}

}  // namespace

std::vector<opcTagInfo> FrameParameters(const FrameMeaning& frame, const std::vector<opcTagInfo>& tags) {
    std::vector<opcTagInfo> out;
    const bool read = frame.kind == FrameKind::ReadReply && frame.startKnown && !frame.error;
    const bool write = (frame.kind == FrameKind::WriteRequest || frame.kind == FrameKind::WriteReply) &&
                       frame.startKnown && !frame.error;
    if (!read && !write) return out;
    modbusRequest request;
    request.device = frame.device;
    request.function = frame.function;
    request.start = frame.start;
    request.count = frame.count;
    for (const opcTagInfo& tag : tags) {
        if (tag.kind != kKindPolled || tag.deviceAddress != frame.device) continue;
        std::optional<uint32_t> value;
        std::optional<std::vector<uint16_t>> registers;
        if (tag.HasFormat()) {
            if (read || tag.writeFunction == frame.function) registers = FormatRegisters(frame, request, tag, read);
            // A formatted tag counts once all its registers are found; its rawValue is then 0 and
            // its content travels in registers.
            if (registers) value = 0u;
        } else if (read)
            value = UnpackTagValue(request, frame.data, tag);
        else if (tag.writeFunction == frame.function)
            value = WrittenValue(frame, tag);
        if (!value) continue;
        opcTagInfo t = tag;
        t.rawValue = static_cast<int32_t>(*value);
        if (registers) t.registers = std::move(*registers);
        t.status = kStatusGood;
        t.errorCount = 0;
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace nlt
