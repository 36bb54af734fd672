// libmodbus as the device, for the interop tests and the network benchmark:
// an RTU device on a serial path and a Modbus TCP server on the loopback, each
// unit 1 with 100 coils and 100 holding registers, serving on a thread of its own. Header
// only: include it only where libmodbus is linked.
#pragma once

#include <modbus/modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>

namespace nlt::test {

inline constexpr int kPeerRegisters = 100;

// Register access and the serving thread shared by both peers.
class LibmodbusPeer {
public:
    LibmodbusPeer() : mapping_(modbus_mapping_new(kPeerRegisters, 0, kPeerRegisters, 0)) {}
    virtual ~LibmodbusPeer() {
        if (mapping_) modbus_mapping_free(mapping_);
    }
    LibmodbusPeer(const LibmodbusPeer&) = delete;
    LibmodbusPeer& operator=(const LibmodbusPeer&) = delete;

    // Register access only while the peer is not serving.
    uint16_t& Register(int address) { return mapping_->tab_registers[address]; }
    uint8_t& Coil(int address) { return mapping_->tab_bits[address]; }
    void Serve() {
        stop_ = false;
        thread_ = std::thread([this] { Loop(); });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Holding registers first..last do not exist: a read that touches one is
    // answered with exception 2 (illegal data address), as many devices do.
    void Without(int first, int last) {
        holeFirst_ = first;
        holeLast_ = last;
    }
    // Reads answered with exception 2 so far.
    int Refused() const { return refused_; }

protected:
    virtual void Loop() = 0;
    // Answers requests until the client goes away or the peer is stopped.
    void Answer(modbus_t* ctx) {
        uint8_t query[MODBUS_MAX_ADU_LENGTH];
        modbus_set_indication_timeout(ctx, 0, 50000);
        while (!stop_) {
            const int rc = modbus_receive(ctx, query);
            if (rc > 0 && TouchesHole(ctx, query)) {
                ++refused_;
                modbus_reply_exception(ctx, query, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
            } else if (rc > 0) {
                modbus_reply(ctx, query, rc, mapping_);
            }
            if (rc < 0 && errno != ETIMEDOUT) return;
        }
    }

    modbus_mapping_t* mapping_ = nullptr;
    std::atomic<bool> stop_{false};

private:
    bool TouchesHole(modbus_t* ctx, const uint8_t* query) const {
        const int h = modbus_get_header_length(ctx);
        const int start = query[h + 1] << 8 | query[h + 2], count = query[h + 3] << 8 | query[h + 4];
        return holeFirst_ <= holeLast_ && query[h] == MODBUS_FC_READ_HOLDING_REGISTERS && start <= holeLast_ && start + count - 1 >= holeFirst_;
    }

    std::thread thread_;
    int holeFirst_ = 1, holeLast_ = 0;
    std::atomic<int> refused_{0};
};

// libmodbus as RTU device 1 on a serial path (one end of a pty pair).
class LibmodbusRtuDevice final : public LibmodbusPeer {
public:
    explicit LibmodbusRtuDevice(const std::string& path) {
        ctx_ = modbus_new_rtu(path.c_str(), 9600, 'N', 8, 1);
        if (ctx_ == nullptr || mapping_ == nullptr) return;
        modbus_set_slave(ctx_, 1);
        ok_ = modbus_connect(ctx_) == 0;
    }
    ~LibmodbusRtuDevice() override {
        Stop();
        if (ctx_) {
            modbus_close(ctx_);
            modbus_free(ctx_);
        }
    }
    bool ok() const { return ok_; }

private:
    void Loop() override {
        // A line has no client that goes away: keep answering until stopped.
        while (!stop_) Answer(ctx_);
    }

    modbus_t* ctx_ = nullptr;
    bool ok_ = false;
};

// libmodbus as a Modbus TCP server (unit 1) on 127.0.0.1, one client at a
// time. Stop() closes every socket; Listen() takes the same port again, as a
// device that restarts.
class LibmodbusTcpServer final : public LibmodbusPeer {
public:
    LibmodbusTcpServer() { Listen(); }
    ~LibmodbusTcpServer() override {
        Close();
        if (ctx_) modbus_free(ctx_);
    }
    bool ok() const { return listen_ >= 0 && mapping_ != nullptr; }
    uint16_t Port() const { return port_; }

    void Listen() {
        if (ctx_) modbus_free(ctx_);
        ctx_ = modbus_new_tcp("127.0.0.1", port_);
        if (ctx_ == nullptr) return;
        modbus_set_slave(ctx_, 1);
        listen_ = modbus_tcp_listen(ctx_, 1);
        if (listen_ < 0) return;
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    // Stops serving; connections are then refused.
    void Close() {
        Stop();
        if (ctx_) modbus_close(ctx_);
        if (listen_ >= 0) ::close(listen_);
        listen_ = -1;
    }

private:
    void Loop() override {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            if (modbus_tcp_accept(ctx_, &listen_) < 0) continue;
            Answer(ctx_);
            modbus_close(ctx_);
        }
    }

    modbus_t* ctx_ = nullptr;
    int listen_ = -1;
    uint16_t port_ = 0;
};

}  // namespace nlt::test
