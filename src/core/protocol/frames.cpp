#include "protocol/frames.h"

#include <algorithm>


namespace nlt {

namespace {

RequestFrame BuildFrame(uint8_t device, uint8_t function, uint16_t first, uint16_t second) {
    RequestFrame frame{device,
                       function,
                       static_cast<uint8_t>(first >> 8),
                       static_cast<uint8_t>(first & 0xFF),
                       static_cast<uint8_t>(second >> 8),
                       static_cast<uint8_t>(second & 0xFF),
                       0,
                       0};
    uint16_t crc = ModbusCrc16(frame.data(), 6);
    frame[6] = static_cast<uint8_t>(crc & 0xFF);
    frame[7] = static_cast<uint8_t>(crc >> 8);
    return frame;
}

}  // namespace

RequestFrame BuildReadRequest(uint8_t device, uint8_t function, uint16_t start, uint16_t count) {
    return BuildFrame(device, function, start, count);
}

WriteFrame BuildWriteRequest(uint8_t device, uint8_t function, uint16_t address, std::span<const uint16_t> values) {
    WriteFrame frame;
    const FunctionInfo* info = FindFunction(function);
    const size_t count = values.size();
    if (info == nullptr || !info->IsWrite() || count == 0 || count > 2 || count > info->maxCount) return frame;
    uint8_t* f = frame.bytes.data();
    f[0] = device;
    f[1] = function;
    PutFrameWord(f + 2, address);
    switch (info->request) {
        case RequestShape::AddressValue:
            // A coil is switched on by 0xFF00 and off by 0x0000.
            PutFrameWord(f + 4, info->IsBits() ? (values[0] != 0 ? 0xFF00 : 0x0000) : values[0]);
            frame.length = 6;
            break;
        case RequestShape::StartCountData:
            PutFrameWord(f + 4, static_cast<uint16_t>(count));
            if (info->IsBits()) {
                f[6] = 1;  // up to eight coils fit one byte
                uint8_t bits = 0;
                for (size_t i = 0; i < count; ++i)
                    if (values[i] != 0) bits = static_cast<uint8_t>(bits | (1u << i));
                f[7] = bits;
                frame.length = 8;
            } else {
                f[6] = static_cast<uint8_t>(2 * count);
                for (size_t i = 0; i < count; ++i) PutFrameWord(f + 7 + 2 * i, values[i]);
                frame.length = 7 + 2 * count;
            }
            break;
        case RequestShape::StartCount:
            return frame;
    }
    const uint16_t crc = ModbusCrc16(f, frame.length);
    f[frame.length] = static_cast<uint8_t>(crc & 0xFF);
    f[frame.length + 1] = static_cast<uint8_t>(crc >> 8);
    frame.length += 2;
    return frame;
}

WriteFrame BuildWriteRegistersRequest(uint8_t device, uint16_t address, std::span<const uint16_t> values) {
    WriteFrame frame;
    const size_t count = values.size();
    if (count == 0 || count > 123) return frame;
    uint8_t* f = frame.bytes.data();
    f[0] = device;
    f[1] = 16;
    PutFrameWord(f + 2, address);
    PutFrameWord(f + 4, static_cast<uint16_t>(count));
    f[6] = static_cast<uint8_t>(2 * count);
    for (size_t i = 0; i < count; ++i) PutFrameWord(f + 7 + 2 * i, values[i]);
    frame.length = 7 + 2 * count;
    const uint16_t crc = ModbusCrc16(f, frame.length);
    f[frame.length] = static_cast<uint8_t>(crc & 0xFF);
    f[frame.length + 1] = static_cast<uint8_t>(crc >> 8);
    frame.length += 2;
    return frame;
}

const char* ReplyOutcomeName(ReplyOutcome outcome) {
    switch (outcome) {
        case ReplyOutcome::ReplyNone: return "ReplyNone";
        case ReplyOutcome::ReplyTooLong: return "ReplyTooLong";
        case ReplyOutcome::ReplyCrcError: return "ReplyCrcError";
        case ReplyOutcome::ReplyException: return "ReplyException";
        case ReplyOutcome::ReplyMismatch: return "ReplyMismatch";
        case ReplyOutcome::ReplyGood: return "ReplyGood";
    }
    return "ReplyUnknown";
}

bool ReplyCrcMatches(const uint8_t* reply, size_t length) {
    if (length < 3) return false;
    uint16_t crc = ModbusCrc16(reply, length - 2);
    return reply[length - 2] == (crc & 0xFF) && reply[length - 1] == (crc >> 8);
}

std::string ModbusExceptionText(uint8_t code) {
    switch (code) {
        case 1: return "illegal function";
        case 2: return "illegal data address";
        case 3: return "illegal data value";
        case 4: return "slave device failure";
        case 5: return "acknowledge";
        case 6: return "slave device busy";
        case 7: return "negative acknowledge";
        case 8: return "memory parity error";
        case 11: return "(modbus/tcp) device failed to respond";
        default: return "unknown error";
    }
}

std::string FormatFrameDump(const std::string& prefix, const uint8_t* bytes, size_t length) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(prefix.size() + 3 * length);
    text += prefix;
    for (size_t i = 0; i < length; ++i) {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
        text += ' ';
    }
    return text;
}

ParsedReply ClassifyReply(const uint8_t* request, const uint8_t* reply, size_t length, bool replyExpected) {
    ParsedReply out;
    if (!replyExpected || length == 0) return out;

    if (length > kReplyBufferSize) {
        out.outcome = ReplyOutcome::ReplyTooLong;
        return out;
    }
    out.function = length >= 2 ? static_cast<uint8_t>(reply[1] & 0x7F) : 0;
    out.crcOk = ReplyCrcMatches(reply, length);

    // An exception reply is the device's own answer only when it is whole (five
    // bytes, its CRC right), comes from the addressed device and names the
    // request's function. Anything else with the top bit set is line noise or a
    // late reply to something else, judged below as a wrong CRC or a mismatch.
    const bool exceptionShape = length >= 2 && (reply[1] & 0x80) != 0;
    if (exceptionShape && out.crcOk && length == 5 && reply[0] == request[0] && (reply[1] & 0x7F) == request[1]) {
        out.exceptionCode = reply[2];
        out.outcome = ReplyOutcome::ReplyException;
        return out;
    }

    auto mismatch = [&out](MismatchReason reason) {
        out.outcome = ReplyOutcome::ReplyMismatch;
        out.mismatch = reason;
        return out;
    };
    if (!out.crcOk) {
        out.outcome = ReplyOutcome::ReplyCrcError;
        return out;
    }
    if (exceptionShape) return mismatch(MismatchReason::ExceptionShape);

    const bool differs = reply[0] != request[0] || reply[1] != request[1];
    const FunctionInfo* info = FindFunction(request[1]);
    const bool isRead = info != nullptr && info->reply == ReplyShape::ByteCountData;
    const bool isEcho = info != nullptr && info->reply == ReplyShape::Echo;

    // A write is confirmed only by its echo: the four bytes after the function
    // code (address and value for 05 and 06, start and count for 15 and 16) in
    // an eight-byte reply. A shorter reply or another register or value says
    // nothing about what the device took.
    if (isEcho && !differs && (length != kRequestFrameSize || !std::equal(reply + 2, reply + 6, request + 2)))
        return mismatch(MismatchReason::WriteEchoDiffers);

    if (isRead) {
        const unsigned count = FrameWord(request + 4);
        const unsigned expected = info->IsBits() ? (count + 7) / 8 : count * 2;
        if (reply[2] != expected) return mismatch(MismatchReason::ByteCountDiffers);
        // The data must really be there: a reply whose length disagrees with its
        // own byte count would make the caller read bytes that never came.
        if (length != 5 + static_cast<size_t>(reply[2])) return mismatch(MismatchReason::LengthDiffers);
    }

    if (differs) return mismatch(MismatchReason::AddressOrFunction);
    out.outcome = ReplyOutcome::ReplyGood;
    // A read: the data after the byte count (its length checked above). A
    // write: whatever sits between the function byte and the CRC.
    if (isRead)
        out.data = std::span<const uint8_t>(reply + 3, reply[2]);
    else
        out.data = std::span<const uint8_t>(reply + 2, length >= 4 ? length - 4 : 0);
    return out;
}

LineDuration RtuCharacterTime(uint32_t baudRate) {
    if (baudRate == 0) baudRate = 9600;
    return LineDuration(int64_t{11'000'000'000'000} / baudRate);
}

LineDuration RtuInterFrameGap(uint32_t baudRate) {
    if (baudRate > 19200) return std::chrono::microseconds(1750);
    if (baudRate == 0) baudRate = 9600;
    return LineDuration(int64_t{38'500'000'000'000} / baudRate);
}

}  // namespace nlt
