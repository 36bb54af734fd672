/*
 * Test double for Link. LinkScript keeps the ordered steps and every record of what happened
 * behind one mutex, and each ScriptedLink made by Factory forwards its exchanges to Take. Take
 * counts the arrival, may hold it until AllowExchanges lets it pass, compares it with the next
 * step, records the frame and any mismatch, and copies the step's reply out. One condition
 * variable is signalled on each arrival and each finished exchange, so both waiting methods wake.
 * Links hold a reference to the script, so the script must outlive them.
 */
#include "link/scripted_link.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace nlt {

namespace {

// A silent answer after the script has run out still costs this much, so that
// a poller left running does not spin.
constexpr std::chrono::milliseconds kExhaustedPause{2};

std::string Dump(const uint8_t* bytes, size_t length) { return FormatFrameDump("", bytes, length); }

}  // namespace

void LinkScript::Expect(Bytes request, Bytes reply) {
    std::lock_guard lock(mutex_);
    steps_.push_back(Step{true, std::move(request), std::move(reply)});
}

void LinkScript::ExpectListen(Bytes reply) {
    std::lock_guard lock(mutex_);
    steps_.push_back(Step{false, {}, std::move(reply)});
}

void LinkScript::FailOpen(LinkError error) {
    std::lock_guard lock(mutex_);
    openError_ = error;
}

void LinkScript::LoseAtEnd() {
    std::lock_guard lock(mutex_);
    loseAtEnd_ = true;
}

LinkFactory LinkScript::Factory() {
    // A link given no port path is named "scripted".
    return [this](const opcDeviceInfo&, const LinkOptions& options) -> std::unique_ptr<Link> {
        return std::make_unique<ScriptedLink>(*this, options.portPath.empty() ? "scripted" : options.portPath);
    };
}

bool LinkScript::Finished() const {
    std::lock_guard lock(mutex_);
    return next_ == steps_.size() && mismatches_.empty();
}

std::vector<std::string> LinkScript::Mismatches() const {
    std::lock_guard lock(mutex_);
    return mismatches_;
}

std::vector<LinkScript::Bytes> LinkScript::Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

size_t LinkScript::Exchanges() const {
    std::lock_guard lock(mutex_);
    return exchanges_;
}

bool LinkScript::WaitForExchanges(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // With the predicate form, a wake-up for a smaller count or a spurious one goes back to
    // waiting; false comes only when the limit passes first.
    return changed_.wait_for(lock, limit, [&] { return exchanges_ >= count; });
}

void LinkScript::AllowExchanges(size_t count) {
    {
        std::lock_guard lock(mutex_);
        allowed_ = count;
    }
    // The notify comes after the lock is released, so a held Take that wakes can take the mutex at
    // once.
    changed_.notify_all();
}

bool LinkScript::WaitForArrivals(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return arrivals_ >= count; });
}

size_t LinkScript::Take(const uint8_t* frame, size_t length, bool send, ReplyBuffer& reply) {
    size_t received = 0;
    bool exhausted = false;
    {
        std::unique_lock lock(mutex_);
        // Positions start at 0, so after AllowExchanges(2) positions 0 and 1 pass and position 2
        // waits.
        const size_t position = arrivals_++;
        changed_.notify_all();
        // The wait's result is not checked: once kHoldLimit has passed, the exchange goes on as if
        // it had been allowed.
        changed_.wait_for(lock, kHoldLimit, [&] { return position < allowed_; });
        ++exchanges_;
        if (send) sent_.emplace_back(frame, frame + length);
        // Once every step is used, a sent request is recorded as unexpected but a listen is not;
        // both get silence and the pause.
        if (next_ >= steps_.size()) {
            exhausted = true;
            if (send) mismatches_.push_back("unexpected: " + Dump(frame, length));
        } else {
            const Step& step = steps_[next_];
            const bool same = step.send == send &&
                              (!send || (step.request.size() == length &&
                                         std::equal(step.request.begin(), step.request.end(), frame)));
            // A mismatch leaves next_ where it is, so a later request can still match this step;
            // Finished stays false because mismatches_ is no longer empty.
            if (!same) {
                mismatches_.push_back("expected " + (step.send ? Dump(step.request.data(), step.request.size())
                                                               : std::string("a listen step")) +
                                      "got " + (send ? Dump(frame, length) : std::string("a listen step")));
            } else {
                ++next_;
                // An empty step reply returns 0, which the caller takes as silence.
                received = step.reply.size();
                if (received > 0) std::memcpy(reply.data(), step.reply.data(), std::min(received, reply.size()));
            }
        }
    }
    changed_.notify_all();
    // The pause runs outside the lock so tests can read the script meanwhile.
    if (exhausted) std::this_thread::sleep_for(kExhaustedPause);
    return received;
}

LinkError ScriptedLink::Open() {
    std::lock_guard lock(script_.mutex_);
    error_ = script_.openError_;
    // open_ is set only for a scripted error of None; while closed, Exchange returns 0 without
    // reaching Take, so no arrival or exchange is counted.
    open_ = error_ == LinkError::None;
    return error_;
}

size_t ScriptedLink::Exchange(const uint8_t* frame, size_t length, bool send, ReplyBuffer& reply) {
    if (!open_) return 0;
    return script_.Take(frame, length, send, reply);
}

bool ScriptedLink::Up() const { return open_ && Error() == LinkError::None; }

LinkError ScriptedLink::Error() const {
    std::lock_guard lock(script_.mutex_);
    // With LoseAtEnd, Lost is reported as soon as the last step has been taken, and that also
    // makes Up false.
    if (open_ && script_.loseAtEnd_ && script_.next_ >= script_.steps_.size()) return LinkError::Lost;
    return error_;
}

}  // namespace nlt
