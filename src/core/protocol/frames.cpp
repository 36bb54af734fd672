#include "protocol/frames.h"

#include <algorithm>

#include "log/format.h"
#include "log/log.h"
#include "text/encoding.h"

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
    const size_t count = values.size();
    if (count == 0 || count > 2) return frame;
    uint8_t* f = frame.bytes.data();
    f[0] = device;
    f[1] = function;
    PutFrameWord(f + 2, address);
    switch (function) {
        case 5:
        case 6:
            if (count != 1) return frame;
            PutFrameWord(f + 4, function == 5 ? (values[0] != 0 ? 0xFF00 : 0x0000) : values[0]);
            frame.length = 6;
            break;
        case 15: {
            PutFrameWord(f + 4, static_cast<uint16_t>(count));
            f[6] = 1;  // up to eight coils fit one byte
            uint8_t bits = 0;
            for (size_t i = 0; i < count; ++i)
                if (values[i] != 0) bits = static_cast<uint8_t>(bits | (1u << i));
            f[7] = bits;
            frame.length = 8;
            break;
        }
        case 16:
            PutFrameWord(f + 4, static_cast<uint16_t>(count));
            f[6] = static_cast<uint8_t>(2 * count);
            for (size_t i = 0; i < count; ++i) PutFrameWord(f + 7 + 2 * i, values[i]);
            frame.length = 7 + 2 * count;
            break;
        default:
            return frame;
    }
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

FrameLogContext MakeFrameLogContext(const opcDeviceInfo& device) {
    const bool modbusTcp =
        device.connectionType == kConnectionNetwork && device.networkFraming == NetworkFraming::ModbusTcp;
    return FrameLogContext{Cp1251ToUtf8(device.name), device.comPort, !modbusTcp};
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

void LogReadRequest(const FrameLogContext& context, uint8_t device, uint8_t function, uint16_t start,
                    uint16_t count) {
    if (!LogEnabled(LogTrace)) return;
    LogMessage(LogTrace, Format("TRACE: %s request data: device %02X, function %02X, start %04X, number %04X, "
                                "packet length %u",
                                context.deviceName.c_str(), device, function, start, count, 6u));
}

void LogWriteRequest(const FrameLogContext& context, uint8_t device, uint8_t function, uint16_t address,
                     uint16_t value) {
    if (!LogEnabled(LogNotice)) return;
    LogMessage(LogNotice, Format("NOTICE: %s send data: device %02X, function %02X, address %04X, value %04X",
                                 context.deviceName.c_str(), device, function, address, value));
}

void LogPacketSent(const FrameLogContext& context, const uint8_t* frame, size_t length) {
    if (!LogEnabled(LogDebug) || length == 0) return;
    const char* name = context.deviceName.c_str();
    LogMessage(LogDebug, FormatFrameDump(Format("DEBUG: %s device %s, Modbus device %u, packet sent: ", name,
                                                name, static_cast<unsigned>(frame[0])),
                                         frame, length));
}

ParsedReply ClassifyReply(const uint8_t* request, const uint8_t* reply, size_t length, bool isRead, int bitsPerItem,
                          bool replyExpected) {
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

    // A write is confirmed only by its echo: the four bytes after the function
    // code (address and value for 05 and 06, start and count for 15 and 16) in
    // an eight-byte reply. A shorter reply or another register or value says
    // nothing about what the device took.
    if (!isRead && !differs && (length != kRequestFrameSize || !std::equal(reply + 2, reply + 6, request + 2)))
        return mismatch(MismatchReason::WriteEchoDiffers);

    if (isRead) {
        const unsigned count = FrameWord(request + 4);
        const unsigned expected = bitsPerItem == 1 ? (count + 7) / 8 : count * 2;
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

size_t ExpectedReplyLength(const uint8_t* request, const uint8_t* reply, size_t received) {
    if (received < 2) return 0;
    if ((reply[1] & 0x80) != 0) return 5;
    uint8_t function = request[1];
    if (IsModbusReadFunction(function)) return received >= 3 ? 5 + static_cast<size_t>(reply[2]) : 0;
    if (IsModbusWriteFunction(function)) return 8;
    return 0;
}

size_t RequestLengthByShape(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    switch (data[1]) {
        case 1: case 2: case 3: case 4: case 5: case 6:
            return kRequestFrameSize;
        case 15: case 16:
            return size < 7 ? 0 : 9u + data[6];
        default:
            return 0;
    }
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
