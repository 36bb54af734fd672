// libFuzzer harness: arbitrary bytes as the stream a Modbus TCP device sends
// back, read by the MBAP reply reader and checked like any reply.
//
// The first byte picks the size of the reads the stream arrives in; the rest
// is the stream. Whatever the bytes, the reader must settle the same way for
// any split, never take a byte past the reply it settles on, and hand on only
// a reply whose header agrees with the request.
#include <cstdint>
#include <cstring>

#include "jobs/reply_check.h"
#include "log/log.h"
#include "protocol/frames.h"
#include "protocol/mbap.h"

namespace {

using nlt::MbapReplyReader;

constexpr uint16_t kTransaction = 0x0102;
constexpr uint8_t kUnit = 0x11;

struct Run {
    MbapReplyReader reader{kTransaction, kUnit};
    size_t taken = 0;
};

Run Read(const uint8_t* data, size_t size, size_t chunk) {
    Run run;
    while (run.taken < size && run.reader.Wanted() > 0) {
        const size_t offered = std::min(chunk, size - run.taken);
        const size_t took = run.reader.Feed(data + run.taken, offered);
        if (took > offered || took > 0xFFFF) __builtin_trap();
        if (took == 0) break;
        run.taken += took;
    }
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t chunk = 1 + data[0] % 16;
    ++data;
    --size;

    const Run split = Read(data, size, chunk);
    const Run whole = Read(data, size, size == 0 ? 1 : size);
    const MbapReplyReader& r = split.reader;
    if (r.state() != whole.reader.state() || split.taken != whole.taken) __builtin_trap();
    if (r.StaleDropped() != whole.reader.StaleDropped()) __builtin_trap();
    if (r.state() != MbapReplyReader::State::Complete) return 0;

    const nlt::MbapHeader& h = r.Header();
    if (h.transactionId != kTransaction || h.protocolId != 0 || h.unitId != kUnit) __builtin_trap();
    if (r.BodySize() != h.length || r.BodySize() > nlt::kMbapMaxBody || r.Body()[0] != kUnit) __builtin_trap();
    if (r.BodySize() != whole.reader.BodySize() || std::memcmp(r.Body(), whole.reader.Body(), r.BodySize()) != 0)
        __builtin_trap();

    // The reply goes on as the RTU frame it stands for, into the common check.
    nlt::ReplyBuffer reply{};
    const size_t length = r.ToRtuFrame(reply);
    const nlt::FrameLogContext context{"fuzz", 1, false};
    const nlt::RequestFrame read = nlt::BuildReadRequest(kUnit, 3, 0, 10);
    const nlt::WriteFrame write = nlt::BuildWriteRequest(kUnit, 6, 1, 2);
    nlt::CheckReply(context, read.data(), reply.data(), length);
    nlt::CheckReply(context, write.data(), reply.data(), length);
    return 0;
}
