// Modbus RTU frames: the requests this program sends (read a block of
// registers or bits; write a register, registers, a coil or coils), the
// classification of a reply, the exception texts and the hex dumps of frames.
// No I/O, no log, no state.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "model/records.h"
#include "protocol/crc.h"
#include "protocol/function_codes.h"

namespace nlt {

inline constexpr size_t kRequestFrameSize = 8;
// The longest RTU frame there is (address, 253 bytes of PDU, CRC).
inline constexpr size_t kMaxRtuFrameSize = 256;
// The longest write request: function 16 carrying the most registers one
// request may write (123).
inline constexpr size_t kMaxWriteFrameSize = 7 + 2 * 123 + 2;
// Replies are collected into a buffer of this size; a longer reply is counted
// but not stored beyond it, and classified as too long.
inline constexpr size_t kReplyBufferSize = 296;

using RequestFrame = std::array<uint8_t, kRequestFrameSize>;
using ReplyBuffer = std::array<uint8_t, kReplyBufferSize>;

// The big-endian 16-bit word at p (addresses, counts and values in a frame).
inline constexpr uint16_t FrameWord(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
// Writes v at p as a big-endian 16-bit word.
inline constexpr void PutFrameWord(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v & 0xFF);
}

// A write request: as long as its function's layout makes it.
struct WriteFrame {
    std::array<uint8_t, kMaxWriteFrameSize> bytes{};
    size_t length = 0;  // 0: no frame (the function or the value count cannot be written)

    const uint8_t* data() const { return bytes.data(); }
    size_t size() const { return length; }
    const uint8_t* begin() const { return bytes.data(); }
    const uint8_t* end() const { return bytes.data() + length; }
    bool empty() const { return length == 0; }
};

// Address, function, start (big-endian), count (big-endian), CRC low, CRC high.
RequestFrame BuildReadRequest(uint8_t device, uint8_t function, uint16_t start, uint16_t count);

// The request that writes `values` from `address` on, in its function's layout:
//   05  address, 0xFF00 for a non-zero value or 0x0000, CRC (one value);
//   06  address, value, CRC (one value);
//   15  start, count of coils, byte count, the coils' bits (bit 0 first), CRC;
//   16  start, count of registers, byte count, the registers, CRC.
// 15 writes one coil per value (non-zero is on), 16 one register per value; at
// most two values. An empty frame for any other function, for no values, or
// for more values than the function carries.
WriteFrame BuildWriteRequest(uint8_t device, uint8_t function, uint16_t address, std::span<const uint16_t> values);
inline WriteFrame BuildWriteRequest(uint8_t device, uint8_t function, uint16_t address, uint16_t value) {
    return BuildWriteRequest(device, function, address, std::span<const uint16_t>(&value, 1));
}
// Function 16 writing 1 to 123 registers from `address` on, as one request
// (a value of a format is always written whole); empty for none or more.
WriteFrame BuildWriteRegistersRequest(uint8_t device, uint16_t address, std::span<const uint16_t> values);

enum class ReplyOutcome {
    ReplyNone,      // nothing received, or no reply is expected
    ReplyTooLong,   // more than kReplyBufferSize bytes; not interpreted
    ReplyCrcError,  // a normal reply whose CRC is wrong
    ReplyException, // a whole exception reply from the addressed device for the request's function
    ReplyMismatch,  // address, function, byte count or write echo does not fit the request
    ReplyGood,
};

// "ReplyGood", "ReplyNone", ... for logs and JSON.
const char* ReplyOutcomeName(ReplyOutcome outcome);

// Why a reply was judged a mismatch (ReplyMismatch), for the log lines made
// around the classification.
enum class MismatchReason {
    None,
    ExceptionShape,       // the top bit of the function set, yet not this request's whole exception reply
    WriteEchoDiffers,     // a write reply that does not echo the request's address and value
    ByteCountDiffers,     // a read reply whose byte count does not fit the requested count
    LengthDiffers,        // a read reply whose length does not fit its own byte count
    AddressOrFunction,    // another device or another function
};

// What ClassifyReply made of a reply. `data` points into the reply buffer that
// was checked and is valid as long as that buffer is left alone.
struct ParsedReply {
    ReplyOutcome outcome = ReplyOutcome::ReplyNone;
    uint8_t function = 0;       // the reply's function byte without bit 7; 0 when nothing came
    uint8_t exceptionCode = 0;  // byte 2 of an exception reply, else 0
    bool crcOk = false;         // the reply's own CRC agreed
    // A good read reply: the data bytes after the byte count. A good write
    // reply: the echoed address and value. Otherwise empty.
    std::span<const uint8_t> data;
    MismatchReason mismatch = MismatchReason::None;  // ReplyMismatch only
};


// Classifies the reply to an 8-byte request. Pure: no log line, no sound (the
// jobs make those around it, jobs/reply_check.h). Checks in this order:
// nothing expected or nothing received -> None; longer than kReplyBufferSize
// -> TooLong; an exception -> Exception; wrong CRC -> CrcError; then address
// and function, for reads the byte count and the reply length against that
// byte count, for writes the echo of the four bytes after the function code;
// then Mismatch (with its reason) or Good. An exception reply counts only when
// its CRC agrees, it is five bytes long, from the addressed device and for the
// request's function; otherwise it is a CrcError or a Mismatch.
// What the request's function reads or writes, and so which of these checks
// apply, comes from the table of functions (protocol/function_codes.h).
ParsedReply ClassifyReply(const uint8_t* request, const uint8_t* reply, size_t length, bool replyExpected = true);

// True when length >= 3 and the last two bytes are the CRC of the others.
bool ReplyCrcMatches(const uint8_t* reply, size_t length);

// Exception codes a device answers while it cannot take a request yet: the
// request may be sent again after a pause.
inline constexpr uint8_t kExceptionAcknowledge = 5;
inline constexpr uint8_t kExceptionBusy = 6;

// Texts of the exception codes 1-8 and 11; "unknown error" for every other code.
std::string ModbusExceptionText(uint8_t code);

// prefix, then every byte as two upper-case hex digits and one blank.
std::string FormatFrameDump(const std::string& prefix, const uint8_t* bytes, size_t length);


// Line timing of RTU frames, with 11 bits a character (start, 8 data, parity
// or a second stop, stop). In picoseconds, so that a caller rounding to its own
// clock's unit gets the figure of the exact quotient. A speed of 0 (not known)
// counts as 9600 baud.
using LineDuration = std::chrono::duration<int64_t, std::pico>;
LineDuration RtuCharacterTime(uint32_t baudRate);
// The silence that ends a frame: 3.5 characters, fixed at 1.75 ms above 19200 baud.
LineDuration RtuInterFrameGap(uint32_t baudRate);

}  // namespace nlt
