/*
 * Checks a document's line settings and writes them into its device record, tags and named
 * settings. ApplyLineSettings checks the line through the Check overload for its kind, then the
 * read gap and poll period limits, all before taking the lock. Under doc.Mutex() it refuses a
 * renumbering that would merge addresses. It then writes the line through the matching Store,
 * followed by the timeout, device numbers, read gap and poll period.
 */
#include "model/line_settings.h"

#include <mutex>

#include "model/document.h"
#include "model/nlt_file.h"
#include "model/poll_period.h"
#include "model/read_gap.h"
#include "text/encoding.h"

namespace nlt {

namespace {

// An unset field always passes; comPort must lie in 1..255, so 256 gives ComPort.
LineSettingsError Check(const SerialLineSettings& s) {
    if (s.comPort && (*s.comPort == 0 || *s.comPort > kMaxComPort)) return LineSettingsError::ComPort;
    if (s.baudRate && *s.baudRate == 0) return LineSettingsError::BaudRate;
    if (s.parity && *s.parity > 2) return LineSettingsError::Parity;
    if (s.stopBits && *s.stopBits > 2) return LineSettingsError::StopBits;
    return LineSettingsError::None;
}

LineSettingsError Check(const NetworkLineSettings& s) {
    if (s.host && s.host->empty()) return LineSettingsError::Host;
    if (s.port && *s.port == 0) return LineSettingsError::Port;
    return LineSettingsError::None;
}

// Caller holds doc.Mutex().
void Store(DocumentContent& doc, const SerialLineSettings& s) {
    opcDeviceInfo& d = doc.device;
    // The cast keeps the value because Check already bounded it to kMaxComPort.
    if (s.comPort) d.comPort = static_cast<uint8_t>(*s.comPort);
    if (s.baudRate) d.baudRate = *s.baudRate;
    if (s.parity) d.parity = *s.parity;
    if (s.stopBits) d.stopBits = *s.stopBits;
    // The connection type is set even when every field is unset.
    d.connectionType = kConnectionSerial;
}

void Store(DocumentContent& doc, const NetworkLineSettings& s) {
    opcDeviceInfo& d = doc.device;
    if (s.host) d.ipAddress = Utf8ToCp1251(*s.host);
    if (s.port) d.ipPort = *s.port;
    d.connectionType = kConnectionNetwork;
    if (s.framing) SetNetworkFraming(doc, *s.framing);
}

// An address the map does not name keeps its own number.
uint8_t NumberOf(uint8_t address, const std::map<uint8_t, uint8_t>& numbers) {
    const auto it = numbers.find(address);
    return it == numbers.end() ? address : it->second;
}

}  // namespace

std::map<uint8_t, size_t> DeviceAddressUse(const std::vector<opcTagInfo>& tags) {
    std::map<uint8_t, size_t> use;
    for (const opcTagInfo& tag : tags)
        if (tag.kind != kKindGroup) ++use[tag.deviceAddress];
    return use;
}

std::optional<MergedAddresses> FindMergedAddresses(const std::map<uint8_t, size_t>& use,
                                                   const std::map<uint8_t, uint8_t>& numbers) {
    std::map<uint8_t, uint8_t> owner;  // a number taken, to the lowest address taking it
    std::optional<MergedAddresses> found;
    // The map runs in ascending address order, so owner keeps the lowest address for each number.
    // With use {1, 2, 3} and numbers {2→1}, address 2 lands on number 1 held by 1, giving {1, 2,
    // 1}.
    for (const auto& [address, count] : use) {
        const uint8_t number = NumberOf(address, numbers);
        const auto [it, fresh] = owner.emplace(number, address);
        if (fresh) continue;
        const MergedAddresses merge{it->second, address, number};
        // The strict < keeps the pair with the lowest shared number; for an equal number, the
        // first pair found.
        if (!found || merge.number < found->number) found = merge;
    }
    return found;
}

LineSettingsError ApplyLineSettings(DocumentContent& doc, const LineSettings& settings) {
    // Every check here runs before the lock, and an error returns before anything is written.
    LineSettingsError error = std::visit([](const auto& line) { return Check(line); }, settings.line);
    if (error == LineSettingsError::None && settings.readGap && *settings.readGap > kMaxReadGap)
        error = LineSettingsError::ReadGap;
    if (error == LineSettingsError::None && settings.pollPeriod && *settings.pollPeriod > kMaxPollPeriodMs)
        error = LineSettingsError::PollPeriod;
    if (error != LineSettingsError::None) return error;

    std::lock_guard lock(doc.Mutex());
    // A single deviceNumber wins over deviceNumbers.
    const bool renumber = !settings.deviceNumber && !settings.deviceNumbers.empty();
    // The check runs under the same lock as the writes, so the tags cannot change between them.
    if (renumber && FindMergedAddresses(DeviceAddressUse(doc.tags), settings.deviceNumbers))
        return LineSettingsError::MergedDevices;
    std::visit([&doc](const auto& line) { Store(doc, line); }, settings.line);
    if (settings.responseTimeout) doc.device.responseTimeout = *settings.responseTimeout;
    if (settings.deviceNumber) {
        // This covers group rows too, unlike the renumbering below.
        for (opcTagInfo& tag : doc.tags) tag.deviceAddress = *settings.deviceNumber;
    } else if (renumber) {
        for (opcTagInfo& tag : doc.tags)
            if (tag.kind != kKindGroup) tag.deviceAddress = NumberOf(tag.deviceAddress, settings.deviceNumbers);
    }
    if (settings.readGap) SetReadGapSetting(doc.parameters, *settings.readGap);
    // This runs after Store so that the connection type just applied picks the line kind's
    // default.
    if (settings.pollPeriod) SetPollPeriodSetting(doc.parameters, *settings.pollPeriod, doc.device.connectionType);
    return LineSettingsError::None;
}

}  // namespace nlt
