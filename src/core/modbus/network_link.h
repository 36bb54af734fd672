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
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "model/records.h"
#include "modbus/frames.h"
#include "modbus/serial_port.h"
#include "modbus/tcp_socket.h"

namespace nlt {

class NetworkLink final : public ModbusTransport {
public:
    NetworkLink(std::string host, uint16_t port, NetworkFraming framing, unsigned connectTimeoutMs);
    ~NetworkLink() override = default;
    NetworkLink(const NetworkLink&) = delete;
    NetworkLink& operator=(const NetworkLink&) = delete;

    // The first connection. False with LastError() set when it fails.
    bool Open();
    void Close();
    bool IsOpen() const { return socket_.IsOpen(); }

    size_t WriteData(const uint8_t* frame, size_t length, bool send, unsigned timeoutMs,
                     ReplyBuffer& reply) override;
    bool Lost() const override { return lost_ || !socket_.IsOpen(); }
    // One attempt to connect again (the exchange also tries by itself).
    bool Reopen() override;

    void SetLogContext(FrameLogContext context) { logContext_ = std::move(context); }
    void SetReconnectInterval(std::chrono::milliseconds interval) { reconnectInterval_ = interval; }

    // "host:port" for messages.
    std::string Endpoint() const { return JoinHostPort(host_, port_); }
    NetworkFraming Framing() const { return framing_; }
    const std::string& LastError() const { return error_; }
    // The transaction id of the last Modbus TCP request sent.
    uint16_t LastTransaction() const { return transaction_; }

private:
    size_t ExchangeMbap(const uint8_t* frame, unsigned timeoutMs, ReplyBuffer& reply);
    size_t ExchangeRtu(const uint8_t* frame, size_t length, unsigned timeoutMs, ReplyBuffer& reply);
    bool SendFrame(const uint8_t* bytes, size_t size, uint8_t unit, unsigned timeoutMs);
    void MarkLost(const std::string& why);
    void TryReconnect();

    std::string host_;
    uint16_t port_;
    NetworkFraming framing_;
    std::chrono::milliseconds connectTimeout_;
    std::chrono::milliseconds reconnectInterval_{1000};
    std::chrono::steady_clock::time_point nextReconnect_{};
    TcpSocket socket_;
    bool lost_ = false;
    bool opened_ = false;  // a first connection was made: later failures are losses
    uint16_t transaction_ = 0;
    std::string error_;
    FrameLogContext logContext_;
};

// The job's log lines about connecting: level 0 "FATAL: Cannot connect to
// HOST:PORT (reason)"; level 4 "INFO: %s connected to HOST:PORT, <framing>, delays %u".
void LogConnectFailed(const std::string& endpoint, const std::string& reason);
void LogConnected(const opcDeviceInfo& device, const std::string& endpoint);

}  // namespace nlt
