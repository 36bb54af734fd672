// The line flags shared by poll, write and upload (a serial port, or a device
// on the network), and what the three commands have in common: loading the
// document, Ctrl+C, terminal checks.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "command.h"
#include "link/tcp_socket.h"
#include "link/traffic.h"
#include "session/open_document.h"
#include "jobs/poller.h"

namespace nlt::cli {

inline constexpr const char* kLineFlagsHelp =
    "  --port COMn|PATH     the serial port: COMn through the port map, or a device path\n"
    "  --host HOST[:PORT]   a device on the network instead: a host name or an IPv4 or\n"
    "                       IPv6 address ([::1]:502), port 502 unless given; Modbus TCP\n"
    "  --rtu-over-tcp       RTU frames over the TCP stream (a serial device server)\n"
    "                       instead of Modbus TCP\n"
    "                       Without --port or --host a document whose device is on the\n"
    "                       network is reached at its own address, port and framing\n"
    "  --baud B             line speed (default: the document's)\n"
    "  --parity P           none, odd or even (default: the document's)\n"
    "  --stop-bits S        1, 1.5 or 2 (default: the document's)\n"
    "  --timeout MS         reply time-out in milliseconds (default: the document's)\n"
    "  --address A          Modbus address for every parameter (0-255; over Modbus TCP\n"
    "                       the unit id, on a serial line 0 is a broadcast)\n"
    "  --no-early-end       wait out the reply time-out after every reply, for a device\n"
    "                       that sends its reply in pieces (a reply ends as soon as it\n"
    "                       is complete unless given; --fast, that behaviour's old\n"
    "                       switch, is still taken)\n"
    "  --read-gap N         read across at most N unused registers, 0-125 (default: the\n"
    "                       document's DEVICE_MAX_READ_GAP, else 0)\n"
    "  --trace              print every frame sent and received, decoded, on standard\n"
    "                       error, as it went over the wire (over Modbus TCP with its\n"
    "                       MBAP header)\n";

// Flags given on the command line; unset ones keep the document's values.
struct LineFlags {
    std::string port;
    std::string host;  // HOST[:PORT] as given
    bool rtuOverTcp = false;
    std::optional<uint32_t> baud;
    std::optional<uint8_t> parity;
    std::optional<uint8_t> stopBits;
    std::optional<uint16_t> timeout;
    std::optional<uint8_t> address;
    std::optional<unsigned> readGap;
    bool fast = false;        // --fast given: the default, taken for old scripts
    bool noEarlyEnd = false;  // --no-early-end: every reply waits out its time-out
    bool trace = false;  // --trace: the link's frames on stderr
    std::optional<unsigned> interval;  // poll's --interval (TakeIntervalFlag)
};

// "none", "odd", "even" as the parity codes 0, 1, 2; "1", "1.5", "2" as the
// stop-bit codes 0, 1, 2. Throw UsageError naming the flag.
uint8_t ParseParity(const std::string& text);
uint8_t ParseStopBits(const std::string& text);
// The other way round; any other code reads as "none" and "1".
const char* ParityName(uint8_t parity);
const char* StopBitsName(uint8_t stopBits);

// The port of a --host that names none.
inline constexpr uint16_t kModbusTcpPort = 502;

// --host HOST[:PORT] as host and port, kModbusTcpPort when it names none.
// Throws UsageError for an empty host or a port that is not 1-65535.
HostAndPort ParseHostFlag(const std::string& text);

// --port COMn gives n (and an empty path); anything else is a device path.
std::string DevicePathFor(const std::string& port, unsigned& comPort);

// Removes the line flags from args. Throws UsageError.
LineFlags TakeLineFlags(Args& args);

inline constexpr const char* kIntervalFlagHelp =
    "  --interval MS        least time from the start of one pass to the start of the next,\n"
    "                       0 as fast as the device answers (default: the document's\n"
    "                       DEVICE_POLL_PERIOD, else 100 on the network and 0 on a serial line)\n";

// Removes poll's --interval MS (0 to an hour) from args into flags.interval. Throws UsageError.
void TakeIntervalFlag(Args& args, LineFlags& flags);

// Writes the flags into the document as the connection dialog does (line
// settings, or address, port and framing, into the device record with the
// connection type they stand for, --address into every parameter, --read-gap
// and --interval into the named settings) and returns how the job reaches the device. Throws
// UsageError when neither --port nor --host is given and the document's device
// is not on the network.
LinkOptions ApplyLineFlags(const LineFlags& flags, nltConfigDoc& doc);

// What the job talks to, for messages: "port COM3", "host 10.0.0.7:502".
std::string LinkTarget(const LineFlags& flags, const nltConfigDoc& doc);

// Reads FILE into doc; false (with a message on stderr) when it is neither kind.
// File errors are thrown as FileError.
bool LoadDocumentFor(const char* command, const std::string& path, nltConfigDoc& doc);

// A job that could not open its link: one line naming the file, the target
// (LinkTarget) and why, for example
// "nltconfig-cli poll: plant.nlt: port /dev/ttyUSB0: port busy: another program is using it".
// Returns kExitFailure.
int PortFailure(const char* command, const std::string& file, const std::string& target, LinkError error);

// A tap that prints every frame of the link, decoded, on stderr (--trace);
// with `next`, the exchanges go on to it as well.
std::shared_ptr<FrameTap> TraceTap(std::shared_ptr<FrameTap> next = nullptr);

// Ctrl+C and SIGTERM set a flag instead of ending the process, so a job can
// close its port and finish; a second one ends the process at once.
void CatchStopSignals();
bool StopSignalled();
// Raised by the first of those signals (after CatchStopSignals), for a link
// that runs on the command's own thread (the scan): its waits end at once.
std::shared_ptr<StopSignal> StopSignalWaits();

// Sleeps up to ms; returns early on a stop signal.
void Nap(unsigned ms);

}  // namespace nlt::cli
