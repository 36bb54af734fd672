// The jobs' check of a reply: the pure classification (ClassifyReply) with the
// log lines and the beep that go with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/frame_log.h"
#include "protocol/frames.h"

namespace nlt {

// Classifies the reply as ClassifyReply does and writes, in this order: for a
// reply longer than kReplyBufferSize a level 7 line (and nothing else); the
// received dump (level 7); level 6 "CRC check OK" when the CRC agrees; for an
// exception the beep, then a level 1 line; for a mismatched write echo, byte
// count or reply length a level 1 "packets mismatch" line. Nothing for no reply.
ParsedReply CheckReply(const FrameLogContext& context, const uint8_t* request, const uint8_t* reply,
                       size_t length, bool replyExpected = true);

}  // namespace nlt
