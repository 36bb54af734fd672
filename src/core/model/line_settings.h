// How a document's device is reached, written into the document in one step:
// the line settings into the device record with the connection type they
// stand for, the device number into every tag (or, for a document whose
// parameters use several device addresses, a new number for each address
// asked), the framing, the read gap and the poll period into the named settings. The connection sheet, the scan dialog's "Применить"
// and the command line's line flags all go through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/records.h"

namespace nlt {

class DocumentContent;

// The record keeps the port number in one byte: COM300 would open COM44.
inline constexpr unsigned kMaxComPort = 255;

// A serial line. A field left unset keeps the document's value.
struct SerialLineSettings {
    std::optional<unsigned> comPort;   // 1..kMaxComPort
    std::optional<uint32_t> baudRate;  // above 0
    std::optional<uint8_t> parity;     // 0 none, 1 odd, 2 even
    std::optional<uint8_t> stopBits;   // 0 one, 1 one and a half, 2 two
};

// A device on the network. A field left unset keeps the document's value.
struct NetworkLineSettings {
    std::optional<std::string> host;  // UTF-8, not empty; the record keeps it in code page 1251
    std::optional<uint16_t> port;     // above 0
    std::optional<NetworkFraming> framing;
};

struct LineSettings {
    // Which kind of line decides the record's connection type.
    std::variant<SerialLineSettings, NetworkLineSettings> line;
    std::optional<uint16_t> responseTimeout;  // milliseconds
    std::optional<uint8_t> deviceNumber;      // every tag's deviceAddress
    std::optional<unsigned> readGap;          // 0..kMaxReadGap (model/read_gap.h)
    // 0..kMaxPollPeriodMs (model/poll_period.h); the default of the line's kind removes the setting
    std::optional<unsigned> pollPeriod{};
    // Several devices: a device address the parameters use, to the number its
    // parameters take. An address not named (or named with its own number)
    // keeps its parameters as they are; group rows are left alone. Not used
    // when deviceNumber is given.
    std::map<uint8_t, uint8_t> deviceNumbers{};
};

enum class LineSettingsError {
    None,
    ComPort,   // 0 or above kMaxComPort
    BaudRate,  // 0
    Parity,    // above 2
    StopBits,  // above 2
    Host,      // empty
    Port,      // 0
    ReadGap,   // above kMaxReadGap
    PollPeriod,  // above kMaxPollPeriodMs
    MergedDevices,  // deviceNumbers would put two addresses in use on one number
};

// How many parameters (tags other than group rows) use each device address.
std::map<uint8_t, size_t> DeviceAddressUse(const std::vector<opcTagInfo>& tags);

// Two addresses in use that a renumbering would leave on one number, so that
// their parameters could no longer be told apart: `first` below `second`.
struct MergedAddresses {
    uint8_t first = 0;
    uint8_t second = 0;
    uint8_t number = 0;  // the number both would take
    bool operator==(const MergedAddresses&) const = default;
};
// The first such pair (by the number they would share, then by address);
// none when every address in `use` keeps a number of its own.
std::optional<MergedAddresses> FindMergedAddresses(const std::map<uint8_t, size_t>& use,
                                                   const std::map<uint8_t, uint8_t>& numbers);

// Checks every given value (deviceNumbers against the addresses the
// parameters use under the lock), then writes them all under doc.Mutex(). On
// an error nothing is written.
[[nodiscard]] LineSettingsError ApplyLineSettings(DocumentContent& doc, const LineSettings& settings);

}  // namespace nlt
