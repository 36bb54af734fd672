// What a Modbus frame says, as one English line for a person reading the line
// (a traffic view, a bus monitor, a trace), with the fields that line was
// made from. Pure: no I/O, no log, no clock.
//
// Frames are RTU frames with their CRC; a Modbus TCP ADU (MBAP header, no CRC)
// is decoded as the RTU frame it stands for. A reply is decoded against the
// request it answers when that is known: its first register and count come
// from the request, and a reply that does not fit the request says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nlt {

enum class FrameKind : uint8_t {
    Unknown,       // a function this decoder does not take apart
    ReadRequest,   // 01-04
    ReadReply,     // 01-04: values holds the registers or bits
    WriteRequest,  // 05, 06, 15, 16: values holds what is written
    WriteReply,    // the echo of a write
    Exception,     // an exception reply
    Broken,        // CRC error, too short, noise: only `text` and `error` mean anything
    NoAnswer,      // a request that got no reply (NoAnswerMeaning)
};

struct FrameMeaning {
    std::string text;    // one line, e.g. "read holding registers (03), device 1, from 100, 2 registers"
    bool error = false;  // a CRC error, an exception, noise, no reply, a reply that does not fit its request
    FrameKind kind = FrameKind::Unknown;
    uint8_t device = 0;
    uint8_t function = 0;       // without the exception bit
    uint8_t exceptionCode = 0;  // Exception only
    // The first register or bit and the count the frame concerns; for a reply,
    // those of its request (count only when the request is not known).
    uint16_t start = 0;
    uint16_t count = 0;
    bool startKnown = false;
    bool bits = false;  // the items are coils or discrete inputs (01, 02, 05, 15)
    // A read reply: each register, or each bit as 0 or 1 (as many as the
    // request asked for, else every bit of the data bytes). A write request or
    // its echo from 05 and 06: the value(s) written (05: 1 for on, 0 for off).
    std::vector<uint16_t> values;
    // A read reply: the data bytes after the byte count, as a poller unpacks them.
    std::vector<uint8_t> data;
};

// "read holding registers" for 03, ... "write multiple registers" for 16;
// "function 2B" style text for any other code.
std::string ModbusFunctionName(uint8_t function);
// "illegal function" for 01 ... "gateway target failed" for 0B; "unknown exception" for others.
std::string ModbusExceptionName(uint8_t code);

// A frame sent by a master.
FrameMeaning DecodeRequest(std::span<const uint8_t> frame);
// A frame sent by a device, decoded against the request it answers (empty when
// that is not known): an exception, a read reply with its values, a write
// echo, or why it does not fit ("CRC error", "reply from another device",
// "reply too short", "reply too long", a byte count or an echo that differs).
FrameMeaning DecodeReply(std::span<const uint8_t> reply, std::span<const uint8_t> request = {});
// "no answer after N ms" for a request that got no reply.
FrameMeaning NoAnswerMeaning(unsigned waitedMs);
// Bytes that form no frame: "noise: N bytes" (a CRC error when they have a
// frame's shape is DecodeRequest's or DecodeReply's to say).
FrameMeaning NoiseMeaning(size_t length);

// The same for Modbus TCP ADUs (MBAP header, unit id, PDU): the header must
// be well formed and announce the length that follows; a reply's transaction
// id must be its request's.
FrameMeaning DecodeMbapRequest(std::span<const uint8_t> adu);
FrameMeaning DecodeMbapReply(std::span<const uint8_t> adu, std::span<const uint8_t> requestAdu = {});

// Every byte as two upper-case hex digits, separated by blanks: "01 03 00 64".
std::string HexBytes(std::span<const uint8_t> bytes);

}  // namespace nlt
