// One reading of a set of parameters from the device, with nothing stored into
// the document: what the upload's read-back, the comparison with the device,
// the read into a document and the upload of changed values share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/frame_log.h"
#include "link/link.h"
#include "model/records.h"
#include "protocol/frames.h"
#include "protocol/tag_write.h"

namespace nlt {

enum class TagReadOutcome {
    Read,            // value holds what the device answered
    NoReadFunction,  // the parameter has no read function 01-04
    NoAnswer,        // not read: its request got no good reply, or was never sent (`unread` says which)
};

// Why a parameter with a read function was not read.
enum class TagUnread : uint8_t {
    NotAsked,  // the reading stopped before its request went out
    Silent,    // no reply, however often asked
    Damaged,   // only damaged replies (a wrong CRC, too long)
    Mismatch,  // a reply that does not fit the request (another device, a wrong length)
    Refused,   // the device answered with an exception: exceptionCode
};

struct TagRead {
    int32_t id = 0;
    TagReadOutcome outcome = TagReadOutcome::NoAnswer;
    uint32_t value = 0;  // register contents, as the poller stores them in rawValue
    std::vector<uint16_t> registers;  // a value format's registers (value is then 0)
    TagUnread unread = TagUnread::NotAsked;  // NoAnswer only
    uint8_t exceptionCode = 0;               // Refused only
};

// Why a parameter was not read, for log lines: "no answer", "the device
// refused: illegal data address (02)", ...; empty when it was read or has no
// read function.
std::string TagUnreadLogText(const TagRead& read);

// Reads each of `tags` once over an open link, planned as the poller plans
// (at most maxRequestSize registers a request, joined across at most readGap
// unused registers; a joined request the device refuses is read part by part).
// A request that gets no answer or a damaged one is tried up to three times.
// Stops between exchanges when `active` says so (the rest stay NoAnswer,
// NotAsked). A tag of a device that cannot answer on the line's scheme (0 and
// 255 over RTU framing) is not asked for.
// One result per tag, in the order of `tags`.
std::vector<TagRead> ReadTagsOnce(Link& link, const FrameLogContext& context, const std::vector<opcTagInfo>& tags,
                                  uint16_t maxRequestSize, unsigned readGap, const std::function<bool()>& active,
                                  AddressScheme scheme);

// The tag as the poller would hold it after reading `value`.
// A value format takes `registers`.
opcTagInfo WithDeviceValue(const opcTagInfo& tag, uint32_t value, const std::vector<uint16_t>& registers = {});
// The same from a reading.
inline opcTagInfo WithDeviceValue(const opcTagInfo& tag, const TagRead& read) {
    return WithDeviceValue(tag, read.value, read.registers);
}

// True when the device's reading differs from the register value the
// document holds, on the parameter's own bits (protocol/register_unpack.h).
bool DiffersFromDocument(const opcTagInfo& tag, const TagRead& read);

}  // namespace nlt
