// One attempt to write one parameter and check it: the step the poller's
// single write and the upload both take, so a parameter is written, merged
// and checked the same way whoever writes it. Its outcome is a value
// (WriteOutcome); the journal's words for it are made in one place here, the
// CLI's and the grid's at their own edge.
//
// An attempt, over an open link:
//  1. plans the requests (protocol/tag_write.h); a refused plan sends nothing;
//  2. where the parameter's registers also hold other parameters' bits
//     (SharedRegisterBits), reads them first and writes those bits back as the
//     device holds them;
//  3. sends each request once, the next only after the last was accepted; a
//     broadcast (device 0 over RTU framing) is sent once, no reply expected;
//  4. after a write only partly accepted (a 32-bit value through 06 whose
//     second register was not), reads the parameter back to say what the
//     device now holds; after a whole one, when asked, reads it back too.
// Retries, questions and pauses are the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jobs/transaction.h"
#include "link/frame_log.h"
#include "link/link.h"
#include "model/records.h"
#include "protocol/frames.h"
#include "protocol/tag_write.h"

namespace nlt {

enum class WriteOutcome {
    NotSent,        // the plan was refused (WriteResult::refusal): nothing went out
    Verified,       // accepted, and read back holding the value (on its own bits)
    Accepted,       // accepted, not read back (no read function, or not asked to)
    Differs,        // accepted, but the device holds another value (held)
    WrittenInPart,  // only the first request of two was accepted; held: what the device holds now
    NotVerified,    // accepted, but the read-back got no answer: not known to be held
    Refused,        // the device answered the (first) request with an exception
    NoAnswer,       // no reply, a damaged one, or one from another device or function
    WrongEcho,      // the addressed device answered, but did not echo the request
    Broadcast,      // sent to every device (device 0 over RTU framing); no reply is expected
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::NotSent;
    TagWriteRefusal refusal = TagWriteRefusal::None;  // NotSent
    uint32_t written = 0;            // the register value sent, other parameters' bits merged in
    std::optional<uint32_t> held;    // what the device holds, when it was read back
    // A parameter with a value format is written whole from its `registers`
    // (the value argument is not used); `held` is then 0 and this holds the
    // registers read back.
    std::vector<uint16_t> heldRegisters;
    uint8_t exceptionCode = 0;       // of the last exception reply to a write request
    ReplyOutcome reply = ReplyOutcome::ReplyNone;  // the last write request's reply
    size_t sent = 0;                 // write requests sent
    // A stop cut the attempt short before anything could be judged of the
    // write itself: the caller keeps it due (a stop during a read-back after
    // an accepted write ends as NotVerified instead).
    bool stopped = false;
};

// The journal's outcome column: "verified", "accepted", "differs (device holds
// V)", "written in part (device holds V)" ("... (no answer to the read-back)"
// when not read), "not verified (no answer to the read-back)", "refused (code
// N)", "no answer", "wrong echo", "broadcast", "not sent"; V as the grid shows it.
std::string JournalOutcomeText(const WriteResult& result, const opcTagInfo& tag);

// The tag's write state (records.h) after an attempt that ended this way:
// done for Verified and Accepted, unverified for NotVerified and Broadcast,
// failed for the rest.
uint8_t WriteStateOf(WriteOutcome outcome);

// Appends the journal's line of a write of `tag` (its register value
// `written`, the value `before` when known) that ended with `result`.
// A parameter with a value format: written is tag.registers, before is
// beforeRegisters (none when empty).
void JournalWrite(const std::string& document, const Link& link, const opcTagInfo& tag,
                  std::optional<uint32_t> before, uint32_t written, const WriteResult& result,
                  const std::vector<uint16_t>& beforeRegisters = {});

class WriteVerifier {
public:
    // Called after every exchange that went on the line: with the reply's
    // outcome, or empty when no reply was expected (a broadcast).
    using Counted = Transaction::Counted;

    WriteVerifier(Link& link, const FrameLogContext& context, AddressScheme scheme, std::function<bool()> active,
                  Counted counted = {});

    // One attempt to write register value `value` to `tag`. keep: the bits of
    // the value that belong to other parameters (SharedRegisterBits), read from
    // the device first when not 0. readBack: read the parameter back after a
    // wholly accepted write (Verified, Differs, NotVerified) instead of ending
    // at Accepted.
    WriteResult Write(const opcTagInfo& tag, uint32_t value, uint32_t keep, bool readBack);

private:
    // One read request, logged and counted; the reply's data lie in reply_.
    ParsedReply ReadOnce(uint8_t device, uint8_t function, uint16_t start, uint16_t count);
    // The register contents of `count` registers from the tag's read address
    // (high word first), read once; empty without a good reply (`reply` says why).
    std::optional<uint32_t> ReadRegisters(const opcTagInfo& tag, uint16_t count, ParsedReply& reply);
    // The tag's value as the poller reads it, read once; empty without a good
    // reply or a read function.
    std::optional<uint32_t> ReadTag(const opcTagInfo& tag);
    // A value format's registers, read once.
    std::optional<std::vector<uint16_t>> ReadFormatRegisters(const opcTagInfo& tag);
    // Ends an attempt whose write was accepted in part or whole with what the
    // read-back found.
    void Judge(const opcTagInfo& tag, WriteResult& result, bool whole);

    Transaction exchange_;
    const FrameLogContext& context_;
    AddressScheme scheme_;
    std::function<bool()> active_;
};

}  // namespace nlt
