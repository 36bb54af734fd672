#include "link/network_link.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "link/frame_log.h"
#include "link/reply_timing.h"
#include "log/format.h"
#include "log/log.h"
#include "model/nlt_file.h"
#include "protocol/mbap.h"
#include "text/encoding.h"

namespace nlt {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// As on the serial line: a link that is down still takes its whole reply
// window, and a zero window still costs a short pause, so no job spins on it.
constexpr milliseconds kMinimumLostPause{50};
// One reply never takes longer than its window plus this margin, however the
// peer dribbles or babbles.
constexpr milliseconds kCollectionMargin{1000};
// Input left over from an earlier exchange that is dropped before a request;
// a peer sending more than this is not worth reading at all.
constexpr size_t kDiscardLimit = 64 * 1024;

}  // namespace

NetworkLink::NetworkLink(std::string host, uint16_t port, NetworkFraming framing, unsigned timeoutMs)
    : host_(std::move(host)), port_(port), framing_(framing), timeoutMs_(timeoutMs) {}

NetworkLink::NetworkLink(const opcDeviceInfo& device, const LinkOptions& options)
    : NetworkLink(Cp1251ToUtf8(device.ipAddress), device.ipPort, device.networkFraming, device.responseTimeout) {
    reconnectInterval_ = milliseconds(options.reopenIntervalMs);
    logContext_ = MakeFrameLogContext(device);
    SetStop(options.stop);
}

void NetworkLink::SetStop(std::shared_ptr<StopSignal> stop) {
    stop_ = std::move(stop);
    socket_.SetStop(stop_.get());
}

void NetworkLink::TakeTurn(const LineTurn& turn) {
    SetStop(turn.stop);
    timeoutMs_ = turn.replyTimeoutMs;
    logContext_ = turn.context;
}

bool NetworkLink::Connect() {
    // A short time-out still gets a fair chance to connect.
    const milliseconds timeout(EffectiveReplyTimeoutMs(timeoutMs_, LinkMedium::Network));
    drainDue_ = false;
    if (!socket_.Connect(host_, port_, std::max(timeout, kMinimumLostPause))) {
        error_ = socket_.LastError();
        openError_ = socket_.LastLinkError();
        return false;
    }
    error_.clear();
    openError_ = LinkError::None;
    return true;
}

LinkError NetworkLink::Open() {
    lost_ = false;
    if (!Connect()) return openError_;
    opened_ = true;
    return LinkError::None;
}

LinkError NetworkLink::Error() const {
    if (opened_ && lost_) return LinkError::Lost;
    return openError_;
}

bool NetworkLink::Reopen() {
    if (!Connect()) return false;
    lost_ = false;
    LogMessage(LogInfo, "INFO: " + logContext_.deviceName + " network connection " + Name() + " reopened");
    return true;
}

size_t NetworkLink::Exchange(const uint8_t* frame, size_t length, bool send, ReplyBuffer& reply) {
    return ExchangeWithin(frame, length, send, timeoutMs_, reply);
}

void NetworkLink::MarkLost(const std::string& why) {
    socket_.Close();
    drainDue_ = false;
    if (!lost_) {
        LogMessage(LogError, "ERROR: network connection " + Name() + " was lost (" + why + ")");
        // The first new attempt waits a whole interval: a peer that just
        // closed on us is not asked again at once.
        nextReconnect_ = Clock::now() + reconnectInterval_;
    }
    lost_ = true;
}

void NetworkLink::TryReconnect() {
    const auto now = Clock::now();
    if (now < nextReconnect_) return;
    nextReconnect_ = now + reconnectInterval_;
    Reopen();
}

size_t NetworkLink::ExchangeWithin(const uint8_t* frame, size_t length, bool send, unsigned timeoutMs,
                              ReplyBuffer& reply) {
    timeoutMs = EffectiveReplyTimeoutMs(timeoutMs, LinkMedium::Network);
    const auto start = Clock::now();
    const auto lostPause = [&] {
        SleepUntil(start + std::max(milliseconds(timeoutMs), kMinimumLostPause), stop_.get());
        return size_t{0};
    };
    if (Stopped()) return 0;
    if (opened_ && !Up()) TryReconnect();
    if (!Up()) return lostPause();

    const bool rtu = framing_ == NetworkFraming::RtuOverTcp;
    if (rtu && drainDue_ && send) {
        // A late answer to the last request must not be taken for this one's.
        if (!DrainRtu(timeoutMs)) return Stopped() ? 0 : lostPause();
        drainDue_ = false;
    }
    // Whatever came after the last exchange is not the answer to this one.
    size_t dropped = 0;
    if (socket_.DiscardPending(kDiscardLimit, &dropped) != TcpSocket::Io::Ok) {
        MarkLost(socket_.LastError());
        return lostPause();
    }
    if (rtu && dropped > kMaxRtuFrameSize) {
        MarkLost("more than a frame of garbage between replies");
        return lostPause();
    }
    if (!send || length < 6) return lostPause();  // nothing to ask: only the reply window passes
    const size_t received =
        rtu ? ExchangeRtu(frame, length, timeoutMs, reply) : ExchangeMbap(frame, length, timeoutMs, reply);
    if (Stopped()) return received;
    // A babbler cut off is dropped, and its reply is still counted as too long.
    if (!Up()) return received > kReplyBufferSize ? received : lostPause();
    return received;
}

bool NetworkLink::DrainRtu(unsigned timeoutMs) {
    const auto quiet = DrainQuiet(timeoutMs);
    const auto limit = Clock::now() + DrainLimit(timeoutMs);
    size_t garbage = 0;
    // Whatever came is dropped and the stream is looked at again a whole quiet
    // window later: one wake-up per window however fast the bytes come.
    for (;;) {
        size_t dropped = 0;
        if (socket_.DiscardPending(kDiscardLimit, &dropped) != TcpSocket::Io::Ok) {
            MarkLost(socket_.LastError());
            return false;
        }
        garbage += dropped;
        if (garbage > kMaxRtuFrameSize) {
            MarkLost("more than a frame of garbage after a failed exchange");
            return false;
        }
        const auto now = Clock::now();
        if (now >= limit) {
            MarkLost("the stream never fell silent");
            return false;
        }
        if (!SleepUntil(std::min(now + quiet, limit), stop_.get())) return false;
        const WaitResult w = WaitFd(socket_.NativeHandle(), POLLIN, Clock::now(), stop_.get());
        if (w == WaitResult::Stopped) return false;
        if (w == WaitResult::Timeout) return true;  // silent for the whole window
        if (w == WaitResult::Error) {
            MarkLost(std::strerror(errno));
            return false;
        }
    }
}

bool NetworkLink::SendFrame(const uint8_t* bytes, size_t size, uint8_t unit, unsigned timeoutMs) {
    const auto deadline = Clock::now() + std::max(milliseconds(timeoutMs), kMinimumLostPause);
    const TcpSocket::Io io = socket_.SendAll(bytes, size, deadline);
    if (io == TcpSocket::Io::Stopped) return false;
    if (io != TcpSocket::Io::Ok) {
        MarkLost(io == TcpSocket::Io::Timeout ? "the request could not be sent" : socket_.LastError());
        return false;
    }
    if (LogEnabled(LogDebug)) {
        const char* name = logContext_.deviceName.c_str();
        LogMessage(LogDebug, FormatFrameDump(Format("DEBUG: %s device %s, Modbus device %u, packet sent: ", name, name,
                                                    static_cast<unsigned>(unit)),
                                             bytes, size));
    }
    return true;
}

size_t NetworkLink::ExchangeMbap(const uint8_t* frame, size_t length, unsigned timeoutMs, ReplyBuffer& reply) {
    ++transaction_;
    const MbapRequest request = BuildMbapRequest(transaction_, frame, length);
    if (!SendFrame(request.data(), request.size(), frame[0], timeoutMs)) return 0;

    MbapReplyReader reader(transaction_, frame[0]);
    const milliseconds window(timeoutMs);
    const auto collectionEnd = Clock::now() + window + kCollectionMargin;
    std::array<uint8_t, kMbapMaxBody> chunk{};
    unsigned stale = 0;
    while (reader.state() == MbapReplyReader::State::Reading) {
        const auto deadline = std::min(Clock::now() + window, collectionEnd);
        size_t got = 0;
        const TcpSocket::Io io = socket_.ReadSome(chunk.data(), reader.Wanted(), deadline, got);
        if (io == TcpSocket::Io::Stopped) return 0;
        if (io == TcpSocket::Io::Timeout) {
            // Half a message leaves the stream out of step: start afresh.
            if (reader.MidMessage()) MarkLost("the reply stopped halfway");
            return 0;
        }
        if (io != TcpSocket::Io::Ok) {
            MarkLost(socket_.LastError());
            return 0;
        }
        reader.Feed(chunk.data(), got);
        if (reader.StaleDropped() != stale) {
            stale = reader.StaleDropped();
            LogStaleMbapReply(logContext_, reader.Header().transactionId, transaction_);
        }
    }
    if (reader.state() == MbapReplyReader::State::Malformed) {
        LogMalformedMbapHeader(logContext_, reader);
        MarkLost("malformed reply header");
        return 0;
    }
    // Handed on as the RTU frame it stands for, so that one check serves every medium.
    return reader.ToRtuFrame(reply);
}

size_t NetworkLink::ExchangeRtu(const uint8_t* frame, size_t length, unsigned timeoutMs, ReplyBuffer& reply) {
    if (!SendFrame(frame, length, frame[0], timeoutMs)) {
        drainDue_ = true;
        return 0;
    }

    const milliseconds window(timeoutMs);
    const auto collectionEnd = Clock::now() + window + kCollectionMargin;
    // Past this many bytes the peer is babbling: it is dropped.
    const size_t flood = FloodThreshold(frame, length);
    size_t total = 0;
    uint8_t chunk[512];
    for (;;) {
        const auto deadline = std::min(Clock::now() + window, collectionEnd);
        size_t got = 0;
        const TcpSocket::Io io = socket_.ReadSome(chunk, sizeof chunk, deadline, got);
        if (io == TcpSocket::Io::Stopped) {
            drainDue_ = true;
            return total;
        }
        if (io == TcpSocket::Io::Timeout) break;  // silence: the reply is complete
        if (io != TcpSocket::Io::Ok) {
            MarkLost(socket_.LastError());
            return 0;
        }
        // Bytes past the buffer are counted, not kept: the check calls the reply too long.
        if (total < kReplyBufferSize) std::memcpy(reply.data() + total, chunk, std::min(got, kReplyBufferSize - total));
        total += got;
        if (total <= kReplyBufferSize) {
            const size_t expected = ExpectedReplyLength(frame, reply.data(), total);
            if (expected != 0 && total == expected && ReplyCrcMatches(reply.data(), total)) break;
        }
        if (total > flood) {
            MarkLost("more than a frame of garbage in one reply");
            return total;
        }
        if (Clock::now() >= collectionEnd) break;
    }
    if (!WholeReplyTo(frame, length, reply.data(), total)) drainDue_ = true;
    return total;
}

bool UsesNetwork(const opcDeviceInfo& device, const LinkOptions& options) {
    return !options.factory && options.portPath.empty() && device.connectionType == kConnectionNetwork;
}

void NetworkLink::LogOpenFailed(const opcDeviceInfo&) const {
    LogMessage(LogFatal, "FATAL: Cannot connect to " + Name() + " (" + LinkErrorText(Error()) + ")");
}

void NetworkLink::LogOpened(const opcDeviceInfo& device) const {
    if (!LogEnabled(LogInfo)) return;
    LogMessage(LogInfo, "INFO: " + Cp1251ToUtf8(device.name) + " connected to " + Name() + ", " +
                            NetworkFramingName(framing_) + ", delays " + std::to_string(device.responseTimeout));
}

}  // namespace nlt
