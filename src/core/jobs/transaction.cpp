/*
 * Sends one request and judges its reply, trying again as an ExchangePolicy allows; Read builds a
 * read frame and hands it to Run.
 */
#include "jobs/transaction.h"

#include "jobs/job_line.h"
#include "jobs/reply_check.h"
#include "protocol/function_codes.h"

namespace nlt {

namespace {

bool Damaged(ReplyOutcome outcome) {
    return outcome == ReplyOutcome::ReplyCrcError || outcome == ReplyOutcome::ReplyTooLong;
}

}  // namespace

Exchanged Transaction::Run(std::span<const uint8_t> request, const RequestTrace& trace,
                           const ExchangePolicy& policy) {
    Exchanged result;
    int busy = 0;
    // attempt grows only after a missing or damaged reply; busy and acknowledge exceptions are
    // sent again without using an attempt, up to busyRetries times.
    for (int attempt = 0; attempt < policy.attempts;) {
        if (IsModbusWriteFunction(trace.function))
            LogWriteRequest(context_, trace.device, trace.function, trace.address, trace.countOrValue);
        else
            LogReadRequest(context_, trace.device, trace.function, trace.address, trace.countOrValue);
        reply_.fill(0);
        const size_t length = link_.Exchange(request.data(), request.size(), true, reply_);
        // On a stop, Run returns at once with an empty reply, neither judged nor counted in sent.
        if (!active_()) {
            result.stopped = true;
            result.reply = ParsedReply{};
            return result;
        }
        ++result.sent;
        result.reply = CheckReply(context_, request.data(), reply_.data(), length, policy.replyExpected);
        if (counted_)
            counted_(policy.replyExpected ? std::optional<ReplyOutcome>(result.reply.outcome) : std::nullopt);
        // A broadcast is sent once and never retried.
        if (!policy.replyExpected) return result;
        const ReplyOutcome outcome = result.reply.outcome;
        if (outcome == ReplyOutcome::ReplyException &&
            (result.reply.exceptionCode == kExceptionAcknowledge || result.reply.exceptionCode == kExceptionBusy) &&
            busy < policy.busyRetries) {
            ++busy;
            SleepWhile(policy.busyPauseMs, active_);
            continue;
        }
        // Any other judged reply, such as a good one or an exception, ends the tries.
        if (outcome != ReplyOutcome::ReplyNone && !Damaged(outcome)) return result;
        // The pause comes only after a damaged reply and not after the last try: with attempts 3
        // and three CRC errors, Run sleeps twice and returns the third reply with sent 3.
        if (++attempt < policy.attempts && Damaged(outcome)) SleepWhile(policy.damagedPauseMs, active_);
    }
    return result;
}

Exchanged Transaction::Read(uint8_t device, uint8_t function, uint16_t start, uint16_t count,
                            const ExchangePolicy& policy) {
    const RequestFrame frame = BuildReadRequest(device, function, start, count);
    return Run(frame, RequestTrace{device, function, start, count}, policy);
}

}  // namespace nlt
