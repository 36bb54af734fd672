// The parameters of a document whose values a decoded frame carries, so that a
// listener can name them: register -> parameter and its register contents.
// Pure: no I/O, no log.
#pragma once

#include <vector>

#include "model/records.h"
#include "protocol/frame_decode.h"

namespace nlt {

// Copies of the polled parameters (kind 3) among `tags` whose values `frame`
// carries, each with rawValue set to what the frame holds for it and status
// good, ready for the value codec:
//   a read reply decoded against its request: the parameters of its device
//   and read function inside its registers, unpacked as a poller unpacks them;
//   a write request, or the echo of 05 and 06: the parameters of its device
//   and write function whose write address it writes (a 32-bit parameter only
//   when both its registers are in the frame).
// In the order of `tags`; empty for any other frame.
std::vector<opcTagInfo> FrameParameters(const FrameMeaning& frame, const std::vector<opcTagInfo>& tags);

}  // namespace nlt
