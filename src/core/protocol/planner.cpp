#include "protocol/planner.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <tuple>

#include "model/document.h"
#include "model/read_gap.h"
#include "model/tag_format.h"
#include "protocol/frames.h"

namespace nlt {

namespace {

// Registers a tag reads: those of its value format, else two for a 32-bit
// value and one for the rest.
int32_t LastAddressOf(const opcTagInfo& tag) {
    if (tag.HasFormat()) return tag.address + std::max(TagRegisterCount(tag), 1) - 1;
    return tag.sizeBits == 32 ? tag.address + 1 : tag.address;
}

// The item width a tag reads: registers for a value format, whatever its size says.
uint8_t ItemBits(const opcTagInfo& tag) { return tag.HasFormat() ? 16 : tag.sizeBits; }

// The most items one read may ask for (the table of functions: 2000 bits or
// 125 registers). A device refuses more, and a reply could not carry them.
int32_t ReadLimit(uint8_t function) { return IsModbusReadFunction(function) ? MaxItemCount(function) : 125; }

}  // namespace

std::vector<opcTagInfo> PolledTags(const std::vector<opcTagInfo>& tags) {
    std::vector<opcTagInfo> polled;
    for (size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].kind != kKindPolled) continue;
        polled.push_back(tags[i]);
        polled.back().index = static_cast<int32_t>(i);
    }
    // Stable, so that of two tags on one address the earlier in the document
    // is the one that lands in a request's own tag list.
    std::stable_sort(polled.begin(), polled.end(), DeviceOrderLess);
    return polled;
}

bool DeviceOrderLess(const opcTagInfo& a, const opcTagInfo& b) {
    if (a.deviceAddress != b.deviceAddress) return a.deviceAddress < b.deviceAddress;
    if (a.readFunction != b.readFunction) return a.readFunction < b.readFunction;
    return a.address < b.address;
}

void PlanTag(std::vector<modbusRequest>& requests, uint16_t maxRequestSize, const opcTagInfo& tag) {
    if (tag.writable != 0 && tag.writable != 1) return;
    // Polling only ever reads: a tag whose read function is not one of 01-04
    // (0 means "not read") would turn every pass into a write, or worse.
    if (!IsModbusReadFunction(tag.readFunction)) return;
    // A value format lives in registers (03 or 04), never in bits.
    if (tag.HasFormat() && IsBitFunction(tag.readFunction)) return;
    // A register outside the 16-bit address space cannot be read at all; sending
    // its low 16 bits would read some other register.
    if (tag.address < 0 || LastAddressOf(tag) > 0xFFFF) return;

    const int32_t maxBytes = (2 * static_cast<int32_t>(maxRequestSize)) % 65536;
    const int32_t address = tag.address;
    const int32_t tagLast = LastAddressOf(tag);

    modbusRequest* match = nullptr;
    for (modbusRequest& r : requests) {
        const int32_t start = r.start;
        const int32_t last = r.last;
        if (r.device != tag.deviceAddress) continue;
        if (start - address > 1 || address - last > 1) continue;
        if (tag.HasFormat() ? (std::max(last, tagLast) - start + 1) * 2 > maxBytes
                            : (address - start + 1) * static_cast<int32_t>(tag.sizeBits) / 8 > maxBytes)
            continue;
        if (std::max(last, LastAddressOf(tag)) - std::min(start, address) + 1 > ReadLimit(tag.readFunction)) continue;
        if (r.function != tag.readFunction) continue;
        if (r.priority != tag.priority) continue;
        if (start <= address && address <= last && (!tag.HasFormat() || tagLast <= last)) return;  // already read
        match = &r;
    }

    if (match != nullptr) {
        modbusRequest& r = *match;
        if (!tag.HasFormat())
            for (const opcTagInfo& t : r.tags)
                if (t.address == address) return;
        if (address < r.start) {
            r.start = static_cast<uint16_t>(address);
        } else if (address >= r.last) {
            r.last = static_cast<uint16_t>(tagLast);
        }
        if (tag.HasFormat() && tagLast > r.last) r.last = static_cast<uint16_t>(tagLast);
        r.tags.push_back(tag);
        r.count = static_cast<uint16_t>(r.last - r.start + 1);
        return;
    }

    modbusRequest r;
    r.device = tag.deviceAddress;
    r.function = tag.readFunction;
    r.start = static_cast<uint16_t>(address);
    r.last = static_cast<uint16_t>(LastAddressOf(tag));
    r.count = static_cast<uint16_t>(r.last - r.start + 1);
    r.priority = tag.priority;
    r.skipCounter = 0;
    r.sizeBits = ItemBits(tag);
    r.spare2 = 0;
    r.tags.push_back(tag);
    requests.push_back(std::move(r));
}

void PlanTag(std::vector<modbusRequest>& requests, const opcDeviceInfo& device, const opcTagInfo& tag) {
    PlanTag(requests, device.maxRequestSize, tag);
}

namespace {

// Whether any polled tag of this device and function uses a register of
// first..last. `polled` is sorted by device, function, address.
bool RegistersUsed(const std::vector<opcTagInfo>& polled, uint8_t device, uint8_t function, int32_t first,
                   int32_t last) {
    // A 32-bit tag one register before `first` reaches into the range, a
    // value format up to its register count before it.
    auto it = std::lower_bound(polled.begin(), polled.end(), first - kMaxTextRegisters, [&](const opcTagInfo& t, int32_t address) {
        if (t.deviceAddress != device) return t.deviceAddress < device;
        if (t.readFunction != function) return t.readFunction < function;
        return t.address < address;
    });
    for (; it != polled.end() && it->deviceAddress == device && it->readFunction == function; ++it) {
        if (it->address > last) break;
        if (LastAddressOf(*it) >= first) return true;
    }
    return false;
}

// Appends `next` (higher addresses) to `joined`.
void Join(modbusRequest& joined, modbusRequest&& next) {
    if (joined.parts.empty()) {
        modbusRequest first = joined;
        joined.parts.push_back(std::move(first));
    }
    if (next.parts.empty())
        joined.parts.push_back(next);
    else
        std::move(next.parts.begin(), next.parts.end(), std::back_inserter(joined.parts));
    joined.last = std::max(joined.last, next.last);
    joined.count = static_cast<uint16_t>(joined.last - joined.start + 1);
    std::move(next.tags.begin(), next.tags.end(), std::back_inserter(joined.tags));
}

}  // namespace

void JoinAcrossGaps(std::vector<modbusRequest>& requests, const std::vector<opcTagInfo>& polled,
                    uint16_t maxRequestSize, unsigned readGap) {
    if (readGap == 0 || requests.size() < 2) return;
    const int64_t maxBytes = (2 * int64_t{maxRequestSize}) % 65536;

    // Candidates for a join are neighbours in this order; a request of another
    // priority between them uses the registers in between, which stops the join.
    std::vector<size_t> order(requests.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto key = [&](size_t i) {
        const modbusRequest& r = requests[i];
        return std::make_tuple(r.device, r.function, r.priority, r.BitsPerItem(), r.start);
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });

    auto joinable = [&](const modbusRequest& lo, const modbusRequest& hi) {
        if (lo.device != hi.device || lo.function != hi.function || lo.priority != hi.priority ||
            lo.BitsPerItem() != hi.BitsPerItem())
            return false;
        const int32_t firstUnused = int32_t{lo.last} + 1;
        const int32_t lastUnused = int32_t{hi.start} - 1;
        if (lastUnused < int32_t{lo.last}) return false;  // overlapping: not two runs
        if (lastUnused - firstUnused + 1 > static_cast<int32_t>(readGap)) return false;
        const int64_t count = int64_t{hi.last} - lo.start + 1;
        if ((count * lo.BitsPerItem() + 7) / 8 > maxBytes) return false;
        if (count > ReadLimit(lo.function)) return false;
        return lastUnused < firstUnused || !RegistersUsed(polled, lo.device, lo.function, firstUnused, lastUnused);
    };

    std::vector<bool> absorbed(requests.size(), false);
    size_t current = order.front();
    for (size_t n = 1; n < order.size(); ++n) {
        const size_t i = order[n];
        if (joinable(requests[current], requests[i])) {
            Join(requests[current], std::move(requests[i]));
            absorbed[i] = true;
        } else {
            current = i;
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < requests.size(); ++i)
        if (!absorbed[i]) {
            if (kept != i) requests[kept] = std::move(requests[i]);
            ++kept;
        }
    requests.resize(kept);
}

std::vector<modbusRequest> PlanRequests(const std::vector<opcTagInfo>& tags, uint16_t maxRequestSize,
                                        std::vector<opcTagInfo>* polled, unsigned readGap) {
    std::vector<opcTagInfo> sorted = PolledTags(tags);
    std::vector<modbusRequest> requests;
    for (const opcTagInfo& tag : sorted) PlanTag(requests, maxRequestSize, tag);
    JoinAcrossGaps(requests, sorted, maxRequestSize, readGap);
    if (polled != nullptr) *polled = std::move(sorted);
    return requests;
}

std::vector<modbusRequest> PlanRequests(const DocumentContent& doc, std::vector<opcTagInfo>* polled) {
    std::vector<opcTagInfo> tags;
    uint16_t maxRequestSize;
    std::vector<opcParameter> settings;
    {
        std::lock_guard lock(doc.Mutex());
        tags = doc.tags;
        maxRequestSize = doc.device.maxRequestSize;
        settings = doc.parameters;
    }
    return PlanRequests(tags, maxRequestSize, polled, ReadGapSetting(settings));
}

std::string FormatRequestLine(const std::string& deviceNameUtf8, size_t position, const modbusRequest& request) {
    char buffer[160];
    int n = std::snprintf(buffer, sizeof buffer,
                          " request %u: device %02X, function %02X, start %04X, number %04X, priority %u",
                          static_cast<unsigned>(position), static_cast<unsigned>(request.device),
                          static_cast<unsigned>(request.function), static_cast<unsigned>(request.start),
                          static_cast<unsigned>(request.count), static_cast<unsigned>(request.priority));
    size_t used = n > 0 ? std::min(static_cast<size_t>(n), sizeof buffer - 1) : 0;
    return deviceNameUtf8 + std::string(buffer, used);
}

}  // namespace nlt
