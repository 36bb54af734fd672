/*
 * Turns Modbus RTU request and reply frames into a FrameMeaning: its kind, device, function,
 * start, count, values, error flag and a one-line text. DecodeRequest checks the CRC, then the
 * length the function's request shape requires, then decodes by that shape. DecodeReply uses the
 * matching request when that request's CRC is valid. It checks the device and function against it,
 * lets ClassifyReply find mismatches, and takes start and count from it. Without a usable request,
 * ReplyAlone decodes the reply by itself. The MBAP entry points strip the TCP header and add a
 * CRC, so the same RTU decoders handle Modbus TCP.
 */
#include "protocol/frame_decode.h"

#include <cstdio>

#include "protocol/crc.h"
#include "protocol/frames.h"
#include "protocol/mbap.h"

namespace nlt {

namespace {

// Longer lists of values are cut to this many, with the number left out.
constexpr size_t kShownRegisters = 16;
// Bits are listed up to 32 because each bit is a single digit.
constexpr size_t kShownBits = 32;

std::string Hex2(unsigned v) {
    char buf[8];
    // Masks to the low byte, so a 16-bit word needs two calls: Hex2(0x1234 >> 8) + Hex2(0x1234)
    // gives "1234".
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFFu);
    return buf;
}

// "register" / "coil" / "input" for the function's items, with the count.
std::string Items(uint8_t function, unsigned count) {
    // Functions missing from the table count their items as registers.
    const FunctionInfo* info = FindFunction(function);
    const char* noun = info != nullptr ? info->itemNoun : "register";
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Address 0 is marked as broadcast.
std::string Device(uint8_t device) { return "device " + std::to_string(device) + (device == 0 ? " (broadcast)" : ""); }

std::string Values(const std::vector<uint16_t>& values, bool bits) {
    const size_t shown = bits ? kShownBits : kShownRegisters;
    std::string out;
    for (size_t i = 0; i < values.size() && i < shown; ++i) {
        if (i != 0) out += ' ';
        out += std::to_string(values[i]);
    }
    // For example, 20 registers show the first 16 followed by " ... and 4 more".
    if (values.size() > shown) out += " ... and " + std::to_string(values.size() - shown) + " more";
    return out;
}

// The frame's bytes less the CRC are all there (length checked by the caller).
uint16_t Word(std::span<const uint8_t> f, size_t at) { return FrameWord(f.data() + at); }

// Reads bits least significant first within each byte and stops at count or at the end of the
// bytes, whichever comes first. For example, byte 0x05 with count 3 gives 1 0 1.
std::vector<uint16_t> Bits(const uint8_t* data, size_t bytes, size_t count) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < count && i / 8 < bytes; ++i)
        out.push_back(static_cast<uint16_t>((data[i / 8] >> (i % 8)) & 1));
    return out;
}

std::vector<uint16_t> Registers(const uint8_t* data, size_t bytes) {
    std::vector<uint16_t> out;
    // An odd last byte is dropped.
    for (size_t i = 0; i + 1 < bytes; i += 2) out.push_back(FrameWord(data + i));
    return out;
}

// Sets only the kind, the error flag and the text; callers fill in device and function when they
// know them.
FrameMeaning Broken(std::string text) {
    FrameMeaning m;
    m.kind = FrameKind::Broken;
    m.error = true;
    m.text = std::move(text);
    return m;
}

std::string Bytes(size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// A frame whose CRC does not agree, or too short to carry one.
bool Damaged(std::span<const uint8_t> f, FrameMeaning& out) {
    if (f.size() < 4) {
        out = Broken("frame too short: " + Bytes(f.size()));
        return true;
    }
    if (!FrameCrcValid(f.data(), f.size())) {
        // The text shows the raw function byte, while out.function has the exception bit 0x80
        // cleared.
        out = Broken("CRC error: " + Bytes(f.size()) + ", device " + std::to_string(f[0]) + ", function " + Hex2(f[1]));
        out.device = f[0];
        out.function = static_cast<uint8_t>(f[1] & 0x7F);
        return true;
    }
    return false;
}

// "request too short: 7 bytes, write single register (06) has 8".
FrameMeaning WrongLength(const char* what, size_t got, size_t want, const std::string& shape) {
    // Reports "too short" when got is less than want and "too long" otherwise, followed by want.
    FrameMeaning m = Broken(std::string(what) + (got < want ? " too short: " : " too long: ") + Bytes(got) + ", " +
                            shape + " " + std::to_string(want));
    return m;
}

// Assumes at least two bytes, which Damaged or the length checks have already ensured.
FrameMeaning Head(std::span<const uint8_t> f, FrameKind kind) {
    FrameMeaning m;
    m.kind = kind;
    m.device = f[0];
    m.function = static_cast<uint8_t>(f[1] & 0x7F);
    m.bits = IsBitFunction(m.function);
    return m;
}

// A reply decoded on its own (the request unknown or another's).
FrameMeaning ReplyAlone(std::span<const uint8_t> f);

// The part of a reply's text that its request adds: "from 100, ".
std::string From(const FrameMeaning& m) { return m.startKnown ? "from " + std::to_string(m.start) + ", " : ""; }

}  // namespace

std::string ModbusFunctionName(uint8_t function) {
    const FunctionInfo* info = FindFunction(function);
    // Unknown codes show as "function " plus two hex digits.
    if (info == nullptr) return "function " + Hex2(function);
    return std::string(info->name) + " (" + Hex2(function) + ")";
}

std::string ModbusExceptionName(uint8_t code) {
    switch (code) {
        case 1: return "illegal function";
        case 2: return "illegal data address";
        case 3: return "illegal data value";
        case 4: return "server device failure";
        case 5: return "acknowledge";
        case 6: return "server device busy";
        case 7: return "negative acknowledge";
        case 8: return "memory parity error";
        case 10: return "gateway path unavailable";
        case 11: return "gateway target failed";
        // Code 9 and every code above 11 fall here.
        default: return "unknown exception";
    }
}

std::string HexBytes(std::span<const uint8_t> bytes) {
    // Removes the last character of the dump so the text can sit inside a line.
    std::string text = FormatFrameDump("", bytes.data(), bytes.size());
    if (!text.empty()) text.pop_back();
    return text;
}

FrameMeaning DecodeRequest(std::span<const uint8_t> f) {
    FrameMeaning m;
    if (Damaged(f, m)) return m;
    const uint8_t function = f[1];
    const std::string name = ModbusFunctionName(function);
    const FunctionInfo* info = FindFunction(function);
    const RequestShape shape = info != nullptr ? info->request : RequestShape::StartCount;
    // 15 and 16 carry their byte count in the seventh byte: shorter, they cannot say their length.
    if (info != nullptr && shape == RequestShape::StartCountData && f.size() < 9)
        return WrongLength("request", f.size(), 9, name + " needs");
    const size_t want = RequestLengthByShape(f.data(), f.size());
    // A want of 0 means the length cannot be known from the frame, so no length check is made.
    if (want != 0 && f.size() != want) return WrongLength("request", f.size(), want, name + " has");

    if (info != nullptr && shape == RequestShape::StartCount) {
        m = Head(f, FrameKind::ReadRequest);
        m.start = Word(f, 2);
        m.count = Word(f, 4);
        m.startKnown = true;
        m.text = name + ", " + Device(m.device) + ", from " + std::to_string(m.start) + ", " + Items(function, m.count);
        return m;
    }
    if (info != nullptr && shape == RequestShape::AddressValue) {
        m = Head(f, FrameKind::WriteRequest);
        m.start = Word(f, 2);
        m.count = 1;
        m.startKnown = true;
        const uint16_t value = Word(f, 4);
        std::string shown = std::to_string(value);
        if (info->IsBits()) {
            // A coil write may carry only 0xFF00 or 0. Any other value, such as 0x1234, is shown
            // as "invalid coil value 1234", and no value is stored.
            if (value != 0xFF00 && value != 0) {
                m.error = true;
                shown = "invalid coil value " + Hex2(value >> 8) + Hex2(value);
            } else {
                shown = value != 0 ? "1" : "0";
                m.values.push_back(value != 0 ? 1 : 0);
            }
        } else {
            m.values.push_back(value);
        }
        m.text = name + ", " + Device(m.device) + ", " + info->itemNoun + " " + std::to_string(m.start) + " = " + shown;
        return m;
    }
    if (info != nullptr && shape == RequestShape::StartCountData) {
        m = Head(f, FrameKind::WriteRequest);
        m.start = Word(f, 2);
        m.count = Word(f, 4);
        m.startKnown = true;
        const size_t bytes = f[6];
        // The byte count this count needs: 10 coils need (10 + 7) / 8 = 2 bytes, and 3 registers
        // need 6 bytes.
        const size_t fits = m.bits ? (m.count + 7u) / 8u : 2u * m.count;
        // Values are read using the frame's own byte count even when it disagrees with fits, so
        // the reader still sees what was sent.
        m.values = m.bits ? Bits(f.data() + 7, bytes, m.count) : Registers(f.data() + 7, bytes);
        m.text = name + ", " + Device(m.device) + ", from " + std::to_string(m.start) + ", " + Items(function, m.count);
        if (bytes != fits) {
            m.error = true;
            m.text += ", byte count " + std::to_string(bytes) + " does not fit";
        } else {
            m.text += ": " + Values(m.values, m.bits);
        }
        return m;
    }
    m = Head(f, FrameKind::Unknown);
    // For an unknown function, the frame size less four is the data between the function code and
    // the CRC.
    m.text = name + ", " + Device(m.device) + ", " + Bytes(f.size() - 4) + " of data";
    return m;
}

namespace {

// Expects a frame whose CRC the caller has already checked, so it has at least four bytes.
FrameMeaning ReplyAlone(std::span<const uint8_t> f) {
    const uint8_t function = static_cast<uint8_t>(f[1] & 0x7F);
    const std::string name = ModbusFunctionName(function);
    if ((f[1] & 0x80) != 0) {
        // An exception reply has an address, the function with 0x80 set, the exception code, and
        // the CRC: five bytes.
        if (f.size() != 5) return WrongLength("exception reply", f.size(), 5, "an exception has");
        FrameMeaning m = Head(f, FrameKind::Exception);
        m.error = true;
        m.exceptionCode = f[2];
        m.text =
            "exception " + Hex2(f[2]) + " (" + ModbusExceptionName(f[2]) + ") to " + name + ", " + Device(m.device);
        return m;
    }
    const FunctionInfo* info = FindFunction(function);
    if (info != nullptr && info->reply == ReplyShape::ByteCountData) {
        if (f.size() < 5) return WrongLength("reply", f.size(), 5, name + " needs at least");
        const size_t bytes = f[2];
        // The byte count fixes the length: a count of 4 gives 3 + 4 + 2 = 9 bytes.
        if (f.size() != 5 + bytes)
            return WrongLength("reply", f.size(), 5 + bytes, "its byte count " + std::to_string(bytes) + " makes");
        FrameMeaning m = Head(f, FrameKind::ReadReply);
        m.data.assign(f.begin() + 3, f.begin() + 3 + static_cast<std::ptrdiff_t>(bytes));
        if (m.bits) {
            // Without the request, every bit of every byte is kept. DecodeReply trims them to the
            // count the request asked for.
            m.values = Bits(m.data.data(), bytes, bytes * 8);
        } else {
            m.values = Registers(m.data.data(), bytes);
            // An odd register byte count loses its last byte in Registers, and the reply is marked
            // as an error.
            if (bytes % 2 != 0) m.error = true;
        }
        m.count = static_cast<uint16_t>(m.values.size());
        m.text = name + " reply, " + Device(m.device) + ", " +
                 (m.error ? "odd byte count " + std::to_string(bytes)
                          : Items(function, m.count) + ": " + Values(m.values, m.bits));
        return m;
    }
    if (info != nullptr && info->reply == ReplyShape::Echo) {
        // The echo is an address, a function code, two words and the CRC: eight bytes.
        if (f.size() != 8) return WrongLength("reply", f.size(), 8, name + " echoes");
        FrameMeaning m = Head(f, FrameKind::WriteReply);
        m.start = Word(f, 2);
        m.startKnown = true;
        const uint16_t second = Word(f, 4);
        if (info->request == RequestShape::AddressValue) {
            m.count = 1;
            // Any nonzero coil echo is shown as 1.
            m.values.push_back(info->IsBits() ? (second != 0 ? 1 : 0) : second);
            m.text = name + " reply, " + Device(m.device) + ", " + info->itemNoun + " " + std::to_string(m.start) +
                     " = " + std::to_string(m.values[0]);
        } else {
            m.count = second;
            m.text = name + " reply, " + Device(m.device) + ", from " + std::to_string(m.start) + ", " +
                     Items(function, m.count) + " written";
        }
        return m;
    }
    FrameMeaning m = Head(f, FrameKind::Unknown);
    m.text = name + " reply, " + Device(m.device) + ", " + Bytes(f.size() - 4) + " of data";
    return m;
}

}  // namespace

FrameMeaning DecodeReply(std::span<const uint8_t> f, std::span<const uint8_t> request) {
    FrameMeaning m;
    // The request is only used when its own CRC is valid.
    const bool known = request.size() >= 4 && FrameCrcValid(request.data(), request.size());
    if (Damaged(f, m)) {
        // A reply cut short by its own shape says so rather than just failing its CRC.
        if (known && f.size() >= 2 && f[0] == request[0] && (f[1] & 0x7F) == request[1]) {
            const size_t want = ExpectedReplyLength(request.data(), f.data(), f.size());
            if (want > f.size()) {
                m = WrongLength("reply", f.size(), want, ModbusFunctionName(request[1]) + " needs");
                m.device = f[0];
                m.function = request[1];
            }
        }
        return m;
    }
    if (!known) return ReplyAlone(f);

    const uint8_t function = request[1];
    // A reply with another device or function is decoded by itself, then prefixed and marked as an
    // error.
    if (f[0] != request[0] || (f[1] & 0x7F) != function) {
        m = ReplyAlone(f);
        m.text = "reply from another device: " + m.text;
        m.error = true;
        return m;
    }
    const bool read = IsModbusReadFunction(function);
    // Functions that are neither reads nor writes are decoded without the request.
    if (!read && !IsModbusWriteFunction(function)) return ReplyAlone(f);

    // The request's own shape (8 bytes for 01-06, 9 + byte count for 15, 16)
    // carries the start and count at the same place.
    if (request.size() < kRequestFrameSize) return ReplyAlone(f);
    // Bytes 2 to 5 of the request hold the start and the count for every read and write shape.
    const uint16_t start = Word(request, 2);
    const uint16_t count = Word(request, 4);
    const ParsedReply parsed =
        ClassifyReply(request.data(), f.data(), f.size());
    m = ReplyAlone(f);
    // Exception and broken replies are returned exactly as ReplyAlone decoded them.
    if (parsed.outcome == ReplyOutcome::ReplyException || m.kind == FrameKind::Broken) return m;
    const std::string name = ModbusFunctionName(function);
    if (parsed.outcome == ReplyOutcome::ReplyMismatch && parsed.mismatch == MismatchReason::ByteCountDiffers) {
        m.error = true;
        m.text = name + " reply, " + Device(m.device) + ", byte count " + std::to_string(f[2]) + " does not fit " +
                 Items(function, count);
        return m;
    }
    if (parsed.outcome == ReplyOutcome::ReplyMismatch && parsed.mismatch == MismatchReason::WriteEchoDiffers) {
        const std::string head = name + " reply, " + Device(m.device) + ", ";
        // Removes ReplyAlone's leading name and device so they are not repeated after the new
        // prefix.
        const std::string rest = m.text.compare(0, head.size(), head) == 0 ? m.text.substr(head.size()) : m.text;
        m.error = true;
        m.text = head + "echo differs from the request: " + rest;
        return m;
    }
    // Any other mismatch keeps ReplyAlone's text and only sets the error flag.
    if (parsed.outcome != ReplyOutcome::ReplyGood) {
        m.error = true;
        return m;
    }
    m.start = start;
    m.startKnown = true;
    if (read) {
        m.count = count;
        // Bit replies are padded to whole bytes, so 10 coils arrive as 2 bytes, which is 16 bits,
        // and are trimmed back to 10.
        if (m.bits && m.values.size() > count) m.values.resize(count);
        m.text = name + " reply, " + Device(m.device) + ", " + From(m) + Items(function, count) + ": " +
                 Values(m.values, m.bits);
    }
    return m;
}

FrameMeaning NoAnswerMeaning(unsigned waitedMs) {
    FrameMeaning m;
    m.kind = FrameKind::NoAnswer;
    m.error = true;
    m.text = "no answer after " + std::to_string(waitedMs) + " ms";
    return m;
}

FrameMeaning NoiseMeaning(size_t length) { return Broken("noise: " + Bytes(length)); }

namespace {

// The RTU frame an ADU stands for (unit id, PDU, CRC); false with `out` set
// when the header is not one a peer may send.
bool MbapToRtu(std::span<const uint8_t> adu, std::vector<uint8_t>& rtu, MbapHeader& header, FrameMeaning& out) {
    // The frame must hold the header and at least one byte more.
    if (adu.size() < kMbapHeaderSize + 1) {
        out = Broken("frame too short: " + Bytes(adu.size()));
        return false;
    }
    header = ParseMbapHeader(adu.data());
    // The length field must count the bytes from the last header byte onward. That byte becomes
    // the RTU address and is followed by the PDU.
    if (!MbapHeaderWellFormed(header) || header.length != adu.size() - (kMbapHeaderSize - 1)) {
        out = Broken("malformed MBAP header: protocol " + std::to_string(header.protocolId) + ", length " +
                     std::to_string(header.length) + " for " + Bytes(adu.size() - (kMbapHeaderSize - 1)));
        return false;
    }
    rtu.assign(adu.begin() + (kMbapHeaderSize - 1), adu.end());
    // The CRC is computed here, so the CRC check in the RTU decoders always passes for a TCP
    // frame.
    AppendCrc(rtu);
    return true;
}

}  // namespace

FrameMeaning DecodeMbapRequest(std::span<const uint8_t> adu) {
    std::vector<uint8_t> rtu;
    MbapHeader header;
    FrameMeaning m;
    if (!MbapToRtu(adu, rtu, header, m)) return m;
    return DecodeRequest(rtu);
}

FrameMeaning DecodeMbapReply(std::span<const uint8_t> adu, std::span<const uint8_t> requestAdu) {
    std::vector<uint8_t> rtu, request;
    MbapHeader header, requestHeader;
    FrameMeaning m;
    if (!MbapToRtu(adu, rtu, header, m)) return m;
    // With no request, or a request with a bad header, the reply is decoded without one.
    if (requestAdu.empty() || !MbapToRtu(requestAdu, request, requestHeader, m)) return DecodeReply(rtu);
    // A reply to a different transaction is decoded without the request, then prefixed and marked
    // as an error.
    if (header.transactionId != requestHeader.transactionId) {
        m = DecodeReply(rtu);
        m.error = true;
        m.text = "reply to transaction " + std::to_string(header.transactionId) + ", not " +
                 std::to_string(requestHeader.transactionId) + ": " + m.text;
        return m;
    }
    return DecodeReply(rtu, request);
}

}  // namespace nlt
