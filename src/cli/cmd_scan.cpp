// nltconfig-cli scan --port P [FILE] ...: finds at which address and line
// settings a device answers, probing every address at every setting in turn.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "docio/docio.h"
#include "json.h"
#include "line_options.h"
#include "texts.h"
#include "jobs/scan_job.h"
#include "protocol/planner.h"
#include "link/tcp_socket.h"
#include "text/encoding.h"
#include "words/interface_words.h"

namespace nlt::cli {

namespace {

// Splits on every comma and keeps empty items. For example, "9600,,19200" gives three items with
// an empty middle one, and an empty text gives one empty item.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t from = 0;
    while (true) {
        const size_t comma = text.find(',', from);
        // With no comma left, the substring runs to the end of the text, which yields the last
        // item.
        items.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return items;
}

// Runs parse on each comma-separated item and casts the result to T. A parse error escapes from
// the first failing item.
template <class T, class Parse>
std::vector<T> ParseList(const std::string& text, Parse parse) {
    std::vector<T> values;
    for (const auto& item : SplitList(text)) values.push_back(static_cast<T>(parse(item)));
    return values;
}

// A device on the network has no line settings: its find names the host and the address only.
std::string FindLine(const std::string& port, const ScanFind& f, const ScanProbe& probe, bool network) {
    // Serial finds carry their baud, parity and stop-bit text. Network finds pass an empty setting
    // text.
    return ScanFoundText(port, f.address, network ? std::string() : ScanSettingText(f.setting),
                         ProbeReplyIn(Language(), probe, f.reply));
}

using PortResults = std::vector<std::pair<std::string, ScanResult>>;

// Adds the probe counts of every port or host scanned, for the summary and the JSON "probes"
// field.
uint64_t TotalProbes(const PortResults& results) {
    uint64_t probes = 0;
    for (const auto& entry : results) probes += entry.second.probes;
    return probes;
}

// Builds the single JSON object printed after all targets. Its finds, noise and errors are taken
// from every port's result in scan order.
void PrintJson(const PortResults& results, const ScanProbe& probe, bool network, bool stopped, double seconds) {
    JsonWriter w(2);
    w.BeginObject().Key("finds").BeginArray();
    for (const auto& [port, r] : results)
        for (const ScanFind& f : r.finds) {
            w.BeginObject().Field("port", port.c_str()).Field("address", f.address);
            // Only serial finds carry baud, parity and stop bits, because line settings do not
            // reach a network device.
            if (!network)
                w.Field("baud", f.setting.baud)
                    .Field("parity", ParityName(f.setting.parity))
                    .Field("stopBits", StopBitsName(f.setting.stopBits));
            w.Field("function", probe.function)
                .Field("register", probe.start);
            // An exception reply reports its exception code; any other reply lists its data bytes
            // one number per byte.
            if (f.reply.outcome == ReplyOutcome::ReplyException) {
                w.Field("exception", f.reply.exceptionCode);
            } else {
                w.Key("data").BeginArray();
                for (uint8_t b : f.reply.data) w.Uint(b);
                w.EndArray();
            }
            w.Field("answer", DescribeProbeReply(probe, f.reply).c_str()).EndObject();
        }
    // Noise entries always carry line settings, since they are recorded per setting.
    w.EndArray().Key("noise").BeginArray();
    for (const auto& [port, r] : results)
        for (const ScanNoise& n : r.noise)
            w.BeginObject()
                .Field("port", port.c_str())
                .Field("baud", n.setting.baud)
                .Field("parity", ParityName(n.setting.parity))
                .Field("stopBits", StopBitsName(n.setting.stopBits))
                .Field("replies", n.replies)
                .EndObject();
    // A line or host that could not be opened, with the reason that standard
    // error shows as well.
    w.EndArray().Key("errors").BeginArray();
    // Only targets whose open failed appear under errors; a target that opened but found nothing
    // is not listed.
    for (const auto& [port, r] : results)
        if (r.openError != LinkError::None)
            w.BeginObject().Field("port", port.c_str()).Field("error", ScanErrorMessage(r).c_str()).EndObject();
    w.EndArray().Field("probes", TotalProbes(results)).Field("stopped", stopped).Field("seconds", seconds).EndObject();
    std::printf("%s\n", w.Text().c_str());
}

// Collects every flag first. It then checks the combinations, loads the optional document, and
// scans each target in turn.
int RunScan(const std::vector<std::string>& argv) {
    Args args(argv);
    const std::vector<std::string> ports = args.Options("--port");
    const std::vector<std::string> hosts = args.Options("--host");
    const bool rtuOverTcp = args.Flag("--rtu-over-tcp");
    const bool json = args.Flag("--json");
    const bool trace = args.Flag("--trace");
    const bool all = args.Flag("--all");
    std::string v;
    // The default speeds and parities come from the scan tables. Stop bits stay empty here and
    // take their default only after the document is read.
    std::vector<uint32_t> bauds(std::begin(kScanBauds), std::end(kScanBauds));
    std::vector<uint8_t> parities(std::begin(kScanParities), std::end(kScanParities));
    std::vector<uint8_t> stopBits;
    if (args.Option("--baud", v))
        bauds = ParseList<uint32_t>(v, [](const std::string& b) { return ParseInteger("--baud", b, 50, 4000000); });
    if (args.Option("--parity", v)) parities = ParseList<uint8_t>(v, ParseParity);
    if (args.Option("--stop-bits", v)) stopBits = ParseList<uint8_t>(v, ParseStopBits);
    // The default probe range is 1-247, the serial address range.
    unsigned firstAddress = 1, lastAddress = 247;
    if (args.Option("--addresses", v)) {
        // Behind a Modbus TCP server unit ids 0 and 255 are ordinary; on a
        // line (or RTU frames over TCP) 0 is a broadcast and 248-255 reserved.
        const bool unitIds = !hosts.empty() && !rtuOverTcp;
        // The bounds depend on the transport. For example, "--addresses 0-10" is accepted with a
        // Modbus TCP --host but refused on a --port.
        const long long lo = unitIds ? 0 : 1, hi = unitIds ? 255 : 247;
        // Without a dash, substr(0, npos) takes the whole text and the range is a single address,
        // so "10" means 10-10.
        const size_t dash = v.find('-');
        firstAddress = static_cast<unsigned>(ParseInteger("--addresses", v.substr(0, dash), lo, hi));
        lastAddress = dash == std::string::npos
                          ? firstAddress
                          : static_cast<unsigned>(ParseInteger("--addresses", v.substr(dash + 1), lo, hi));
        // A reversed range such as "20-5" is refused, and the text given is quoted in the error.
        if (lastAddress < firstAddress) throw UsageError{UsageText(Usage::AddressesRange) + GotText(v)};
    }
    std::string timeoutText;
    // The timeout text is kept and parsed only after the document is loaded, so --timeout
    // overrides the document's timeout.
    const bool haveTimeout = args.Option("--timeout", timeoutText);
    const auto files = args.Positional();
    if (files.size() > 1) throw UsageError{UsageText(Usage::AtMostOneFile)};
    // Exactly one of --port or --host must be given: both or neither is refused.
    if (ports.empty() == hosts.empty()) throw UsageError{UsageText(Usage::PortOrHost)};
    if (rtuOverTcp && hosts.empty()) throw UsageError{GoesWithText("--rtu-over-tcp", "--host")};
    // A network device is scanned at its address only: line settings do not reach it.
    std::vector<HostAndPort> where;
    // The parsed hosts stay in the same order as hosts, so target i below pairs with where[i].
    for (const std::string& h : hosts) where.push_back(ParseHostFlag(h));

    ScanOptions options;
    options.all = all;
    options.firstAddress = static_cast<uint8_t>(firstAddress);
    options.lastAddress = static_cast<uint8_t>(lastAddress);
    // The default timeout of 100 ms holds only when no document or --timeout gives another.
    options.timeoutMs = 100;
    ScanSetting first;  // 9600 baud, no parity, one stop bit
    if (files.size() == 1) {
        nltConfigDoc doc;
        if (!LoadDocumentFor("scan", files[0], doc)) return kExitFailure;
        const opcDeviceInfo d = doc.GetDevice();
        // The document's serial settings become the first setting tried. A parity or stop-bit code
        // above 2 falls back to 0.
        first = {d.baudRate, static_cast<uint8_t>(d.parity <= 2 ? d.parity : 0),
                 static_cast<uint8_t>(d.stopBits <= 2 ? d.stopBits : 0)};
        options.timeoutMs = d.responseTimeout;
        // Ask for what the device really has: the first register the document polls.
        const auto requests = PlanRequests(doc);
        // With no planned requests, the probe keeps the default from ScanOptions.
        if (!requests.empty()) options.probe = {requests.front().function, requests.front().start};
    }
    if (haveTimeout) options.timeoutMs = static_cast<unsigned>(ParseInteger("--timeout", timeoutText, 1, 65535));
    // Without --stop-bits, only the first setting's stop bits are tried.
    if (stopBits.empty()) stopBits.push_back(first.stopBits);
    // ScanOrder builds the list of settings to try, starting from first and crossing it with the
    // chosen speeds, parities and stop bits.
    options.settings = ScanOrder(first, bauds, parities, stopBits);

    CatchStopSignals();
    // The progress line is drawn only when standard error is a terminal and --json is off.
    const bool terminal = !json && ::isatty(STDERR_FILENO) == 1;
    const auto started = std::chrono::steady_clock::now();
    PortResults results;
    bool stopped = false;
    // The number of finds, summed over the targets already finished, for progress and the exit
    // code.
    size_t found = 0;
    // Hosts and ports never mix, since one of the two lists must be empty.
    const std::vector<std::string>& targets = hosts.empty() ? ports : hosts;
    for (size_t i = 0; i < targets.size(); ++i) {
        const std::string& port = targets[i];
        ScanJobOptions job;
        job.scan = options;
        // --trace installs a tap that prints frames for this target's link.
        if (trace) job.link.tap = TraceTap();
        if (hosts.empty()) {
            unsigned comPort = 0;
            job.line.connectionType = kConnectionSerial;
            // DevicePathFor turns a COMn name or path into the device path and sets comPort from
            // it.
            job.link.portPath = DevicePathFor(port, comPort);
            job.line.comPort = static_cast<uint8_t>(comPort);
        } else {
            job.line.connectionType = kConnectionNetwork;
            // The host is stored in CP1251, the encoding used for the document's text fields, as
            // the converter's name indicates.
            job.line.ipAddress = Utf8ToCp1251(where[i].host);
            job.line.ipPort = where[i].port;
            job.line.networkFraming = rtuOverTcp ? NetworkFraming::RtuOverTcp : NetworkFraming::ModbusTcp;
        }
        // The progress and the finds are printed on the scan's thread as they come.
        if (terminal)
            job.callbacks.progress = [&](const ScanProgress& p) {
                // The carriage return and ESC [2K sequence clear the current terminal line, so
                // each progress update overwrites the last.
                std::fprintf(stderr, "\r\x1b[2K%s",
                             ScanProgressText(port, ScanSettingText(p.setting), p.settingIndex + 1, p.settingsTotal,
                                              p.address, found + p.found, static_cast<long long>(p.left.count() / 1000))
                                 .c_str());
                std::fflush(stderr);
            };
        if (!json)
            job.callbacks.found = [&](const ScanFind& f) {
                // The progress line is cleared before a find is printed, so the find does not land
                // in the middle of it.
                if (terminal) std::fputs("\r\x1b[2K", stderr);
                std::printf("%s\n", FindLine(port, f, options.probe, !hosts.empty()).c_str());
                std::fflush(stdout);
            };
        const std::shared_ptr<ScanJob> scan = ScanJob::Start(std::move(job));
        while (!scan->Finished()) {
            // Ctrl+C asks the job to stop. The loop still waits for Finished, so the partial
            // result is kept.
            if (StopSignalled()) scan->RequestStop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ScanResult r = scan->Result();
        if (terminal) std::fputs("\r\x1b[2K", stderr);
        if (r.openError != LinkError::None)
            std::fprintf(stderr, "nltconfig-cli scan: %s: %s\n", port.c_str(), ScanErrorMessage(r).c_str());
        found += r.finds.size();
        // Only the last target's stop state is kept, which is enough because a stop ends the loop.
        stopped = r.stopped;
        results.emplace_back(port, std::move(r));
        // Stops on a signal or, without --all, after the first target with any find. Later targets
        // are then not scanned.
        if (stopped || (found != 0 && !all)) break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // JSON mode prints everything in one object at the end. Otherwise finds were already printed
    // live, and only the noise and the summary remain.
    if (json) {
        PrintJson(results, options.probe, !hosts.empty(), stopped, seconds);
    } else {
        for (const auto& [port, r] : results)
            for (const ScanNoise& n : r.noise)
                std::printf("%s\n", ScanNoiseText(port, ScanSettingText(n.setting), n.replies).c_str());
        std::printf("%s\n", ScanSummaryText(stopped, found, TotalProbes(results), seconds).c_str());
    }
    std::fflush(stdout);
    // Success means at least one find on any target. Open errors alone give 1.
    return found != 0 ? kExitOk : kExitFailure;
}

}  // namespace

const Command& ScanCommand() {
    static const Command command{
        "scan",
        "scan (--port COMn|PATH [--port ...] | --host HOST[:PORT] [--host ...] [--rtu-over-tcp]) [FILE] [--baud LIST] [--parity LIST] [--stop-bits LIST] [--addresses A-B] "
        "[--timeout MS] [--all] [--json] [--trace]",
        "Finds at which address and line settings a device answers. Each address is sent one\n"
        "read (function 03 at register 0; with FILE the first register the document polls, with\n"
        "its function). Any well-formed reply, normal or exception, is a find; a reply with a\n"
        "wrong CRC or the wrong shape is counted as noise at its setting. The settings tried:\n"
        "FILE's own (else 9600 baud, no parity, 1 stop bit) first, then each speed of\n"
        "9600,19200,115200,38400,57600,4800,2400,1200 with parity none,even,odd. A silent\n"
        "address costs one reply time-out (and over RTU framing a drain of 50-150 ms after it).\n"
        "Stops at the first find unless --all; Ctrl+C stops and prints what was found. A\n"
        "progress line goes to a terminal, never to a pipe.\n\n"
        "  --port COMn|PATH   the line; repeat it to scan several lines one after the other\n"
        "  --host HOST[:PORT] a device server or gateway on the network instead (port 502\n"
        "                     unless given), Modbus TCP; only the addresses are tried there\n"
        "  --rtu-over-tcp     with --host: RTU frames over the TCP stream\n"
        "  --baud LIST        speeds to try, e.g. 9600,19200\n"
        "  --parity LIST      parities to try, of none,even,odd\n"
        "  --stop-bits LIST   stop bits to try, of 1,1.5,2 (default: FILE's, else 1)\n"
        "  --addresses A-B    addresses to probe, 1-247 (default); 0-255 behind a Modbus TCP\n"
        "                     --host\n"
        "  --timeout MS       reply time-out (default: FILE's, else 100)\n"
        "  --all              go on after a find: every address at every setting\n"
        "  --json             one JSON object at the end: finds, noise, errors (a line or host\n"
        "                     that could not be opened, and why), probes, stopped, seconds\n"
        "  --trace            print every frame sent and received, decoded, on standard error\n\n"
        "Exit codes: 0 a device was found, 1 none found (or the line could not be opened), 2 usage.",
        RunScan,
    };
    return command;
}

}  // namespace nlt::cli
