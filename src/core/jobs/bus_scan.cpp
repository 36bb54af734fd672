/*
 * Searches a serial line for devices that answer. ScanOrder lists the line settings to try, and
 * RunScan opens the line once per setting and sends a one-item read request to each address in the
 * range, classifying each reply. The Describe functions turn settings and replies into text.
 * RunScan polls the optional keepGoing callback before each setting and each address, calls
 * progress before each probe and found after each hit, and returns probe counts, finds and
 * per-setting noise counts.
 */
#include "jobs/bus_scan.h"

#include <algorithm>
#include <cstdio>

namespace nlt {

// Out-of-range parity or stop-bit codes are shown as the first entry ("none", "1 stop bit") rather
// than indexing past the tables.
std::string DescribeScanSetting(const ScanSetting& s) {
    static const char* const kParity[] = {"none", "odd", "even"};
    static const char* const kStop[] = {"1 stop bit", "1.5 stop bits", "2 stop bits"};
    return std::to_string(s.baud) + " baud, parity " + kParity[s.parity <= 2 ? s.parity : 0] + ", " +
           kStop[s.stopBits <= 2 ? s.stopBits : 0];
}

// The given first setting leads only when each of its parts is in the lists; every baud, parity
// and stop-bit combination follows in that nesting order, skipping any already added.
std::vector<ScanSetting> ScanOrder(const ScanSetting& first, const std::vector<uint32_t>& bauds,
                                   const std::vector<uint8_t>& parities, const std::vector<uint8_t>& stopBits) {
    std::vector<ScanSetting> order;
    auto holds = [](const auto& list, auto value) { return std::find(list.begin(), list.end(), value) != list.end(); };
    if (holds(bauds, first.baud) && holds(parities, first.parity) && holds(stopBits, first.stopBits))
        order.push_back(first);
    for (uint32_t baud : bauds)
        for (uint8_t parity : parities)
            for (uint8_t stop : stopBits) {
                const ScanSetting s{baud, parity, stop};
                if (std::find(order.begin(), order.end(), s) == order.end()) order.push_back(s);
            }
    return order;
}

std::string DescribeProbeReply(const ScanProbe& probe, const ProbeReply& reply) {
    char text[96];
    switch (reply.outcome) {
        case ReplyOutcome::ReplyGood:
            // One data byte is a bit read, shown as its lowest bit; otherwise the first two bytes
            // form one big-endian register, so 0x12 0x34 shows "0x1234 (4660)".
            if (reply.data.size() == 1) {
                std::snprintf(text, sizeof text, "%s %u = %u", probe.function == FunctionByte(ModbusFunction::ReadCoils) ? "coil" : "input",
                              static_cast<unsigned>(probe.start), static_cast<unsigned>(reply.data[0] & 1));
            } else {
                const unsigned v = reply.data[0] * 256u + reply.data[1];
                std::snprintf(text, sizeof text, "%s %u = 0x%04X (%u)",
                              probe.function == FunctionByte(ModbusFunction::ReadInputRegisters) ? "input register" : "register", static_cast<unsigned>(probe.start),
                              v, v);
            }
            return text;
        case ReplyOutcome::ReplyException:
            return "exception " + std::to_string(reply.exceptionCode) + " (" + ModbusExceptionText(reply.exceptionCode) +
                   ")";
        case ReplyOutcome::ReplyNone: return "no answer";
        // Too-long, CRC-failed and mismatched replies are all shown as noise.
        case ReplyOutcome::ReplyTooLong:
        case ReplyOutcome::ReplyCrcError:
        case ReplyOutcome::ReplyMismatch: return "noise";
    }
    return {};
}

ScanResult RunScan(ScanLine& line, const ScanOptions& options, const ScanCallbacks& callbacks) {
    ScanResult result;
    std::vector<ScanSetting> settings = options.settings;
    if (settings.empty()) settings.push_back(ScanSetting{});
    // A line that ignores settings is scanned only once, with the first setting.
    if (line.IgnoresSettings()) settings.resize(1);
    // A last address below the first is raised to it, so one address is probed; addresses 1–247
    // over 3 settings give 741 probes in total.
    const unsigned first = options.firstAddress, last = std::max(options.firstAddress, options.lastAddress);
    const uint64_t perSetting = last - first + 1;
    const uint64_t total = perSetting * settings.size();
    ReplyBuffer reply{};

    for (size_t s = 0; s < settings.size(); ++s) {
        if (callbacks.keepGoing && !callbacks.keepGoing()) {
            result.stopped = true;
            break;
        }
        // An open failure records the error and the line's name, then ends the whole scan, so
        // later settings are not tried.
        if (const LinkError e = line.Open(settings[s], options.timeoutMs); e != LinkError::None) {
            result.openError = e;
            result.lineName = line.Name();
            break;
        }
        uint64_t noise = 0;
        bool done = false;
        for (unsigned address = first; address <= last; ++address) {
            if (callbacks.keepGoing && !callbacks.keepGoing()) {
                result.stopped = true;
                break;
            }
            if (callbacks.progress) {
                ScanProgress p;
                p.setting = settings[s];
                p.settingIndex = s;
                p.settingsTotal = settings.size();
                p.address = static_cast<uint8_t>(address);
                p.found = result.finds.size();
                p.probesDone = result.probes;
                p.probesTotal = total;
                // The time left assumes every remaining probe goes unanswered: (total − done) ×
                // the line's cost of a silent probe.
                p.left = static_cast<int64_t>(total - result.probes) * line.SilentProbeCost(options.timeoutMs);
                callbacks.progress(p);
            }
            const RequestFrame request =
                BuildReadRequest(static_cast<uint8_t>(address), options.probe.function, options.probe.start, 1);
            const size_t length = line.Exchange(request, reply);
            ++result.probes;
            const ParsedReply parsed = ClassifyReply(request.data(), reply.data(), length);
            ProbeReply answer{parsed.outcome, parsed.exceptionCode, {parsed.data.begin(), parsed.data.end()}};
            // The reply's data is already copied into `answer`, so the buffer is cleared to keep
            // one reply's bytes out of the next classification.
            reply.fill(0);
            if (answer.Noise()) ++noise;
            if (!answer.Found()) continue;
            result.finds.push_back({settings[s], static_cast<uint8_t>(address), std::move(answer)});
            if (callbacks.found) callbacks.found(result.finds.back());
            // Without `all`, the first find ends the whole scan, not just this setting.
            if (!options.all) {
                done = true;
                break;
            }
        }
        // The line is closed after every setting it was opened for, stopped ones included, and a
        // noise entry is kept only when that setting saw noise.
        line.Close();
        if (noise != 0) result.noise.push_back({settings[s], noise});
        if (done || result.stopped) break;
    }
    return result;
}

}  // namespace nlt
