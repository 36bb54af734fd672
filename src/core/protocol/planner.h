// Planning of the poller's read requests: the polled tags are sorted by device,
// read function and address, and each joins a request that it touches (same
// device, function and priority, at most one register away, within the size
// limit, and never over 125 registers or 2000 bits, the most one read may
// ask for) or opens a new one. With a read gap N > 0, requests of the same
// device, function, item width and priority that lie at most N unused
// registers apart are then joined, within the size limit; the registers
// between them are read and ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/records.h"

namespace nlt {

class DocumentContent;

// One planned read request. Fields in declaration order.
struct modbusRequest {
    uint8_t device = 0;
    uint8_t function = 0;
    uint16_t start = 0;
    uint16_t last = 0;
    uint16_t count = 0;  // last - start + 1
    uint8_t spare1 = 0;
    uint8_t sizeBits = 0;  // of the tag that opened the request; 1 means 1-bit items
    uint8_t priority = 0;
    uint8_t skipCounter = 0;  // the poller's priority gate
    uint16_t spare2 = 0;
    std::vector<opcTagInfo> tags;  // copies of the tags that joined
    // When this request joins several across unused registers: the requests it
    // was joined from, in address order, so that a device that refuses the
    // unused registers can be read part by part. Empty otherwise.
    std::vector<modbusRequest> parts;

    // 1 for a request of 1-bit items, else 16 (CheckReply's bitsPerItem).
    int BitsPerItem() const { return sizeBits == 1 ? 1 : 16; }
};

// The order in which the poller and the upload go through parameters: by
// device address, then read function, then register address.
bool DeviceOrderLess(const opcTagInfo& a, const opcTagInfo& b);

// Copies of the tags whose kind is 3, each with index set to its position in
// `tags`, sorted by deviceAddress, readFunction, address.
std::vector<opcTagInfo> PolledTags(const std::vector<opcTagInfo>& tags);

// The requests for the document's tags (PolledTags, then PlanTag for each,
// then JoinAcrossGaps). When `polled` is given it receives the sorted polled tags.
std::vector<modbusRequest> PlanRequests(const std::vector<opcTagInfo>& tags, uint16_t maxRequestSize,
                                        std::vector<opcTagInfo>* polled = nullptr, unsigned readGap = 0);
// The same from a document (locked copies of its tags, device record and the
// read-gap setting, model/read_gap.h).
std::vector<modbusRequest> PlanRequests(const DocumentContent& doc, std::vector<opcTagInfo>* polled = nullptr);

// Joins requests of the same device, function, item width (bits or registers)
// and priority when at most readGap registers lie between them, none of them
// used by a polled tag of that device and function, and the joined request
// carries at most 2 x maxRequestSize data bytes. A joined request keeps the
// position of its first part and lists its parts. readGap 0 changes nothing.
// `polled` is the sorted list PolledTags gives.
void JoinAcrossGaps(std::vector<modbusRequest>& requests, const std::vector<opcTagInfo>& polled,
                    uint16_t maxRequestSize, unsigned readGap);

// Adds one tag to the list: skipped when writable is neither 0 nor 1, when
// readFunction is not a read (01-04), or when the registers it needs lie
// outside 0..65535.
void PlanTag(std::vector<modbusRequest>& requests, uint16_t maxRequestSize, const opcTagInfo& tag);
void PlanTag(std::vector<modbusRequest>& requests, const opcDeviceInfo& device, const opcTagInfo& tag);

// "%s request %u: device %02X, function %02X, start %04X, number %04X, priority %u"
std::string FormatRequestLine(const std::string& deviceNameUtf8, size_t position, const modbusRequest& request);

}  // namespace nlt
