// Plain value records of the configuration model. Every record copies whole;
// records refer to each other only by id, groupId, deviceIndex and groupIndex.
// Text fields hold code-page-1251 bytes exactly as the files carry them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/value_format.h"

namespace nlt {

// Scaling-step operation codes.
enum CorrectionOperation : uint8_t {
    CorrectionAdd = 1,
    CorrectionMultiply = 2,
    CorrectionShiftLeft = 3,
    CorrectionShiftRight = 4,
    CorrectionOr = 5,
    CorrectionAnd = 6,
};

struct CorrectionInfo {
    uint8_t operation = 0;
    int32_t auxInt = 0;
    double operand = 0.0;

    bool operator==(const CorrectionInfo&) const = default;
};

// Tag record roles and states.
inline constexpr uint8_t kKindGroup = 2;
inline constexpr uint8_t kKindPolled = 3;
inline constexpr uint8_t kStatusGood = 100;
inline constexpr uint8_t kStatusError = 101;
inline constexpr uint8_t kWritePending = 0xFF;
inline constexpr uint8_t kWriteDone = 0x10;
inline constexpr uint8_t kWriteFailed = 0x20;
// Sent, but not confirmed: the read-back got no answer, or a broadcast.
inline constexpr uint8_t kWriteUnverified = 0x30;
inline constexpr uint8_t kNoGroup = 0xFF;

// One device parameter ("tag" in log texts). Fields in declaration order.
struct opcTagInfo {
    int32_t id = 0;
    int32_t index = 0;
    int32_t groupId = 0;
    std::string name;
    std::string comment;
    std::string range;
    std::string number;
    int16_t valueType = 0;
    uint8_t deviceAddress = 0;
    uint8_t deviceIndex = 0;
    uint8_t readFunction = 0;
    int32_t address = 0;
    uint8_t sizeBits = 0;
    int32_t rawValue = 0;
    double value = 0.0;
    int16_t rawValue16 = 0;
    int32_t errorCount = 0;
    uint8_t status = 0;
    uint8_t kind = 0;
    uint8_t auxByte1 = 0;
    uint8_t writeFunction = 0;
    int32_t writeAddress = 0;
    uint8_t writable = 0;
    uint8_t auxByte2 = 0;
    int32_t auxInt1 = 1;
    uint8_t priority = 0;
    uint8_t auxByte3 = 0;
    uint8_t auxByte4 = 0;
    uint8_t writeState = kWritePending;
    int32_t auxInt2 = 0;
    uint8_t groupIndex = 0;
    std::string groupName;
    std::vector<CorrectionInfo> corrections;
    // How the device holds the value: Legacy (valueType and sizeBits, as the
    // files of the OPC server know them) or one of the other formats, which
    // span FormatRegisters(format, textRegisters) registers in wordOrder and
    // keep their value in `registers` (rawValue stays 0 for them): in the
    // document the value the file keeps, in a reading what the device gave.
    ValueFormat format = ValueFormat::Legacy;
    WordOrder wordOrder = WordOrder::ABCD;
    uint8_t textRegisters = 0;
    DisplayBase display = DisplayBase::Decimal;
    std::vector<uint16_t> registers;

    bool IsReal() const { return valueType == 4 || valueType == 5; }
    // A format beside the files' own types (the document is then written as
    // version 115).
    bool HasFormat() const { return format != ValueFormat::Legacy; }
    bool operator==(const opcTagInfo&) const = default;
};

inline constexpr uint8_t kConnectionNetwork = 100;
inline constexpr uint8_t kConnectionSerial = 101;

// How a network device takes its Modbus frames: Modbus TCP (MBAP header, no
// CRC) or RTU frames with their CRC passed through a TCP stream, as a serial
// device server does. Kept in the document as a named device setting.
enum class NetworkFraming : uint8_t {
    ModbusTcp = 0,
    RtuOverTcp = 1,
};

// The device and its line, as the files keep them. What changes while a job
// runs (the counters, the link state, a queued write) lives in the document's
// session (session/device_session.h); the port itself is owned by the job.
struct opcDeviceInfo {
    uint8_t connectionType = kConnectionNetwork;
    std::string ipAddress = "127.0.0.1";
    std::string name = "Device";
    uint16_t ipPort = 502;
    uint8_t auxByte1 = 0;
    uint8_t deviceIndex = 0;
    uint8_t failureLimit = 3;
    uint16_t responseTimeout = 250;
    uint8_t stopBits = 1;
    uint8_t parity = 0;
    uint32_t baudRate = 9600;
    uint8_t comPort = 1;
    uint16_t maxRequestSize = 248;
    NetworkFraming networkFraming = NetworkFraming::ModbusTcp;  // from a named setting, see nlt_file.h
    uint16_t auxWord1 = 0;
    uint16_t auxWord2 = 0;
    uint8_t auxByte2 = 0;
    uint8_t auxByte3 = 0;

    bool operator==(const opcDeviceInfo&) const = default;
};

// A named device setting, kept in file order (duplicates kept).
struct opcParameter {
    std::string name;
    std::string value;
    bool operator==(const opcParameter&) const = default;
};

struct opcPointData {
    double value = 0.0;
    double position = 0.0;
    bool operator==(const opcPointData&) const = default;
};

struct opcTagData {
    std::string name = "NOT INITIALIZED";
    std::vector<opcPointData> points;
    bool operator==(const opcTagData&) const = default;
};

}  // namespace nlt
