// A device reached through the network: one TCP connection carrying either
// Modbus TCP (the request's unit id and PDU behind an MBAP header, the reply
// read by its declared length) or RTU frames with their CRC (the reply ends
// when it is complete by its own shape, else at a silence of the reply
// time-out, as on a serial line).
//
// The caller hands in the same 8-byte RTU request it would send on a serial
// line and gets the reply back as an RTU frame: for RTU over TCP as received,
// for Modbus TCP the unit id and the PDU of the reply that was taken, with a
// CRC computed here (the MBAP length has already vouched for its size).
//
// A connection that is refused, reset or closed by the peer is logged once;
// while it is down every exchange waits out its reply window (no spinning)
// and a new connection is tried at most once per reconnect interval, with a
// line when it is back.
//
// RTU over TCP has no transaction ids: an exchange that did not end in one
// whole reply to its request makes the next one drain the stream first
// (link/reply_timing.h). A peer that sends more than a maximal frame of
// garbage in one exchange (past the longest reply its request allows, or
// while draining), or never falls silent, is dropped and connected again, as
// Modbus TCP drops a peer whose headers make no sense.
//
// The reply window is never shorter than the network floor, and every wait
// ends at once when the stop signal is raised.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "link/frame_log.h"
#include "link/link.h"
#include "link/tcp_socket.h"
#include "model/records.h"
#include "protocol/frames.h"

namespace nlt {

class NetworkLink final : public Link {
public:
    NetworkLink(std::string host, uint16_t port, NetworkFraming framing, unsigned timeoutMs);
    // The device record's address, port, framing and reply time-out.
    NetworkLink(const opcDeviceInfo& device, const LinkOptions& options);
    ~NetworkLink() override = default;
    NetworkLink(const NetworkLink&) = delete;
    NetworkLink& operator=(const NetworkLink&) = delete;

    // The first connection, bounded by the reply time-out.
    LinkError Open() override;
    void Close() override { socket_.Close(); }
    size_t Exchange(const uint8_t* frame, size_t length, bool send, ReplyBuffer& reply) override;
    void TakeTurn(const LineTurn& turn) override;
    bool Up() const override { return socket_.IsOpen() && !lost_; }
    LinkError Error() const override;
    // "host:port".
    std::string Name() const override { return JoinHostPort(host_, port_); }
    // "FATAL: Cannot connect to HOST:PORT (why)" and "INFO: ... connected to ...".
    void LogOpenFailed(const opcDeviceInfo& device) const override;
    void LogOpened(const opcDeviceInfo& device) const override;

    // The exchange with an explicit reply window (Exchange uses the record's).
    size_t ExchangeWithin(const uint8_t* frame, size_t length, bool send, unsigned timeoutMs, ReplyBuffer& reply);
    // One attempt to connect again (the exchange also tries by itself).
    bool Reopen();

    void SetLogContext(FrameLogContext context) { logContext_ = std::move(context); }
    void SetReconnectInterval(std::chrono::milliseconds interval) { reconnectInterval_ = interval; }
    // Every wait ends when `stop` is raised.
    void SetStop(std::shared_ptr<StopSignal> stop);

    NetworkFraming Framing() const { return framing_; }
    // Why the last connect failed, as the system says it ("Connection refused").
    const std::string& LastError() const { return error_; }
    // The transaction id of the last Modbus TCP request sent.
    uint16_t LastTransaction() const { return transaction_; }
    std::optional<uint16_t> LastMbapTransaction() const override {
        return framing_ == NetworkFraming::ModbusTcp ? std::optional<uint16_t>(transaction_) : std::nullopt;
    }

private:
    size_t ExchangeMbap(const uint8_t* frame, size_t length, unsigned timeoutMs, ReplyBuffer& reply);
    size_t ExchangeRtu(const uint8_t* frame, size_t length, unsigned timeoutMs, ReplyBuffer& reply);
    bool SendFrame(const uint8_t* bytes, size_t size, uint8_t unit, unsigned timeoutMs);
    bool Connect();
    // Drops what the stream holds until it has been silent for the drain
    // window; false (the connection dropped, unless the stop came) otherwise.
    bool DrainRtu(unsigned timeoutMs);
    bool Stopped() const { return stop_ && stop_->Raised(); }
    void MarkLost(const std::string& why);
    void TryReconnect();

    std::string host_;
    uint16_t port_;
    NetworkFraming framing_;
    unsigned timeoutMs_;
    std::chrono::milliseconds reconnectInterval_{1000};
    std::chrono::steady_clock::time_point nextReconnect_{};
    TcpSocket socket_;
    bool lost_ = false;
    bool drainDue_ = false;  // RTU over TCP: the last exchange left the stream in doubt
    std::shared_ptr<StopSignal> stop_;
    bool opened_ = false;  // a first connection was made: later failures are losses
    LinkError openError_ = LinkError::None;
    uint16_t transaction_ = 0;
    std::string error_;
    FrameLogContext logContext_;
};

// Whether a job with these options reaches the device record's device over the
// network: the record says so (connection type 100) and no factory or serial
// path was given instead.
bool UsesNetwork(const opcDeviceInfo& device, const LinkOptions& options);

}  // namespace nlt
