// An in-memory link for tests: a script of the exchanges a job is expected to
// make, each a request and the reply the "device" gives (empty: silence). The
// script outlives the job's link, so a test checks afterwards what was asked.
//
//   LinkScript script;
//   script.Expect(WithCrc({1, 3, 0, 0, 0, 1}), WithCrc({1, 3, 2, 0, 42}));
//   options.link.factory = script.Factory();
//   ... run the job ...
//   EXPECT_TRUE(script.Finished());
//
// A request that differs from the next expected one is recorded as a
// mismatch and answered with silence; so is every request after the script
// has run out (each then takes a short pause, so a job cannot spin).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/link.h"

namespace nlt {

class LinkScript {
public:
    using Bytes = std::vector<uint8_t>;

    // The next exchange: `request` must be sent; `reply` comes back.
    void Expect(Bytes request, Bytes reply);
    // The next exchange only waits (a step that sends nothing); `reply` is what comes.
    void ExpectListen(Bytes reply = {});
    // Open() fails with `error` (None: it succeeds).
    void FailOpen(LinkError error);
    // After the scripted exchanges, the link reports the medium lost.
    void LoseAtEnd();

    LinkFactory Factory();

    // Every expected exchange has been made, and no request differed.
    bool Finished() const;
    // Requests that came when another (or none) was expected, as hex dumps.
    std::vector<std::string> Mismatches() const;
    // Every request sent, in order.
    std::vector<Bytes> Sent() const;
    // Exchanges made so far (expected or not).
    size_t Exchanges() const;
    // Waits until at least `count` exchanges have been made; false on time-out.
    bool WaitForExchanges(size_t count, std::chrono::milliseconds limit) const;

    // Lets the first `count` exchanges through and holds the next one at its
    // start until a later call lets it through (or kHoldLimit has passed), so
    // a test can look at what the job has made of the earlier ones while the
    // job waits. Without a call every exchange goes through.
    void AllowExchanges(size_t count);
    // Waits until `count` exchanges have begun (the last may be held); false on time-out.
    bool WaitForArrivals(size_t count, std::chrono::milliseconds limit) const;
    static constexpr std::chrono::seconds kHoldLimit{10};

private:
    friend class ScriptedLink;
    struct Step {
        bool send;
        Bytes request;
        Bytes reply;
    };
    size_t Take(const uint8_t* frame, size_t length, bool send, ReplyBuffer& reply);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    size_t exchanges_ = 0;
    size_t arrivals_ = 0;
    size_t allowed_ = SIZE_MAX;
    std::vector<Bytes> sent_;
    std::vector<std::string> mismatches_;
    LinkError openError_ = LinkError::None;
    bool loseAtEnd_ = false;
};

class ScriptedLink final : public Link {
public:
    ScriptedLink(LinkScript& script, std::string name) : script_(script), name_(std::move(name)) {}

    LinkError Open() override;
    void Close() override { open_ = false; }
    size_t Exchange(const uint8_t* frame, size_t length, bool send, ReplyBuffer& reply) override;
    bool Up() const override;
    LinkError Error() const override;
    std::string Name() const override { return name_; }

private:
    LinkScript& script_;
    std::string name_;
    bool open_ = false;
    LinkError error_ = LinkError::None;
};

}  // namespace nlt
