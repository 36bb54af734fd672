// Our serial port and frames as a Modbus RTU master against libmodbus, over a
// socat pseudo-terminal pair: libmodbus serves registers on one end (or plays the
// master whose requests we compare with ours), we talk on the other.
#include <modbus.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/shell.h"
#include "jobs/reply_check.h"
#include "link/frame_log.h"
#include "protocol/frames.h"
#include "link/serial_port.h"

namespace nlt {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Slave address used by the server and by every request built below.
constexpr int kSlave = 17;

// A socat-linked pair of pseudo-terminals; the process is ended by its id.
class SocatPair {
public:
    SocatPair() {
        // mkdtemp replaces the X's in place, giving a fresh directory for the two pty links.
        char dir[] = "/tmp/nlt-link-XXXXXX";
        if (!mkdtemp(dir)) return;
        dir_ = dir;
        ours_ = dir_ + "/ours";
        theirs_ = dir_ + "/theirs";
        // The child execs socat to link two ptys at the two paths. If exec fails, _exit(127)
        // leaves without running the parent's exit handlers.
        pid_ = fork();
        if (pid_ == 0) {
            std::string a = "pty,raw,echo=0,link=" + ours_;
            std::string b = "pty,raw,echo=0,link=" + theirs_;
            execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        struct stat st {};
        // Waits up to 300 × 10 ms = 3 s for both links to appear. If they never do, ready_ stays
        // false and SetUp fails.
        for (int i = 0; i < 300; ++i) {
            if (stat(ours_.c_str(), &st) == 0 && stat(theirs_.c_str(), &st) == 0) {
                ready_ = true;
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
    ~SocatPair() {
        if (pid_ > 0) {
            // SIGTERM, then waitpid reaps socat so no zombie is left.
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) {
            // Removes any links socat left, then the now empty directory.
            unlink(ours_.c_str());
            unlink(theirs_.c_str());
            rmdir(dir_.c_str());
        }
    }
    bool ready() const { return ready_; }
    const std::string& Ours() const { return ours_; }
    const std::string& Theirs() const { return theirs_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string dir_, ours_, theirs_;
};

// libmodbus RTU server with 32 bits and 32 holding registers, on its own thread.
class LibmodbusServer {
public:
    explicit LibmodbusServer(const std::string& path) {
        // 19200 8N1 matches the rate our port opens with in SetUp.
        ctx_ = modbus_new_rtu(path.c_str(), 19200, 'N', 8, 1);
        if (!ctx_) return;
        modbus_set_slave(ctx_, kSlave);
        if (std::getenv("NLT_MODBUS_DEBUG")) modbus_set_debug(ctx_, TRUE);
        // A 50 ms indication timeout makes modbus_receive return regularly, so the serve loop can
        // see stop_.
        modbus_set_indication_timeout(ctx_, 0, 50000);
        if (modbus_connect(ctx_) != 0) return;
        // 32 coils, no discrete inputs, 32 holding registers, no input registers.
        map_ = modbus_mapping_new(32, 0, 32, 0);
        if (!map_) return;
        // Register i holds 0x1000 + i × 0x111; for example, register 2 holds 0x1222.
        for (int i = 0; i < 32; ++i) map_->tab_registers[i] = static_cast<uint16_t>(0x1000 + i * 0x111);
        // Every third coil is on: 0, 3, 6 and so on.
        for (int i = 0; i < 32; ++i) map_->tab_bits[i] = static_cast<uint8_t>(i % 3 == 0);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LibmodbusServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (map_) modbus_mapping_free(map_);
        if (ctx_) {
            modbus_close(ctx_);
            modbus_free(ctx_);
        }
    }
    // True only when every setup step succeeded and the serve thread was started.
    bool ok() const { return thread_.joinable(); }
    uint16_t Register(int i) {
        // Locks against the serve thread, whose modbus_reply applies writes to the same map.
        std::lock_guard lock(mutex_);
        return map_->tab_registers[i];
    }

private:
    void Serve() {
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!stop_) {
            int rc = modbus_receive(ctx_, query);
            if (rc > 0) {
                std::lock_guard lock(mutex_);
                modbus_reply(ctx_, query, rc, map_);
            }
        }
    }

    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* map_ = nullptr;
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class LibmodbusLink : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::Installed("socat")) GTEST_SKIP() << "socat is not installed";
        pair_ = std::make_unique<SocatPair>();
        ASSERT_TRUE(pair_->ready());
        ASSERT_EQ(port_.OpenPath(pair_->Ours(), 19200, 0, 0), LinkError::None);
    }

    template <class Frame>
    ReplyOutcome Exchange(const Frame& request, size_t& length, unsigned timeoutMs = 300) {
        // Cleared first, so bytes left over from an earlier exchange cannot be read as part of
        // this reply.
        reply_.fill(0);
        length = port_.ExchangeWithin(request.data(), request.size(), true, timeoutMs, reply_);
        detail_ = CheckReply(context_, request.data(), reply_.data(), length);
        return detail_.outcome;
    }

    std::unique_ptr<SocatPair> pair_;
    SerialPort port_;
    ReplyBuffer reply_{};
    ParsedReply detail_;
    FrameLogContext context_{"libmodbus", 1};
};

TEST_F(LibmodbusLink, ReadWriteAndExceptionsAgainstAServer) {
    LibmodbusServer server(pair_->Theirs());
    ASSERT_TRUE(server.ok());
    size_t length = 0;

    // Holding registers 2..5.
    ASSERT_EQ(Exchange(BuildReadRequest(kSlave, 3, 2, 4), length), ReplyOutcome::ReplyGood);
    // Address, function, byte count and two CRC bytes make 5, plus 4 registers × 2 bytes.
    ASSERT_EQ(length, 5u + 8u);
    for (int i = 0; i < 4; ++i) {
        // Register values travel high byte first.
        uint16_t value = static_cast<uint16_t>(reply_[3 + 2 * i] << 8 | reply_[4 + 2 * i]);
        EXPECT_EQ(value, 0x1000 + (2 + i) * 0x111);
    }

    // Write one register, then read it back.
    ASSERT_EQ(Exchange(BuildWriteRequest(kSlave, 6, 7, 0xBEEF), length), ReplyOutcome::ReplyGood);
    // A function 06 reply echoes the 8-byte request.
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(server.Register(7), 0xBEEF);
    ASSERT_EQ(Exchange(BuildReadRequest(kSlave, 3, 7, 1), length), ReplyOutcome::ReplyGood);
    EXPECT_EQ(reply_[3], 0xBE);
    EXPECT_EQ(reply_[4], 0xEF);

    // Nine coils: two data bytes.
    ASSERT_EQ(Exchange(BuildReadRequest(kSlave, 1, 0, 9), length), ReplyOutcome::ReplyGood);
    // Nine coils need two data bytes: ceil(9 / 8) = 2.
    EXPECT_EQ(reply_[2], 2);
    // Coils 0, 3 and 6 are set, giving bits 0, 3 and 6 of the first byte. Coil 8 is off, so the
    // second byte is 0.
    EXPECT_EQ(reply_[3], 0b01001001);
    EXPECT_EQ(reply_[4], 0);

    // Past the end of the map: illegal data address.
    EXPECT_EQ(Exchange(BuildReadRequest(kSlave, 3, 30, 5), length), ReplyOutcome::ReplyException);
    EXPECT_EQ(detail_.exceptionCode, 2);
    EXPECT_TRUE(detail_.crcOk);
    EXPECT_EQ(length, 5u);

    // Early end: a complete reply ends the exchange long before the window.
    port_.SetEarlyEnd(true);
    for (int i = 0; i < 3; ++i) {
        auto t0 = Clock::now();
        ASSERT_EQ(Exchange(BuildReadRequest(kSlave, 3, 0, 10), length, 3000), ReplyOutcome::ReplyGood);
        // With a 3000 ms window, each good reply must end the exchange in under 1500 ms.
        EXPECT_LT(Clock::now() - t0, 1500ms);
    }

    // Another slave address: libmodbus stays silent. (Last: libmodbus then
    // listens for that slave's answer and takes our next request for it.)
    port_.SetEarlyEnd(false);
    EXPECT_EQ(Exchange(BuildReadRequest(kSlave + 1, 3, 0, 1), length), ReplyOutcome::ReplyNone);
}

// libmodbus as the master: the requests it builds are the bytes we build.
TEST_F(LibmodbusLink, RequestsMatchThoseLibmodbusBuilds) {
    // libmodbus is the master on their end; our port only listens.
    modbus_t* master = modbus_new_rtu(pair_->Theirs().c_str(), 19200, 'N', 8, 1);
    ASSERT_NE(master, nullptr);
    modbus_set_slave(master, kSlave);
    modbus_set_response_timeout(master, 0, 200000);
    ASSERT_EQ(modbus_connect(master), 0);

    auto bytes = [](const auto& frame) { return std::vector<uint8_t>(frame.begin(), frame.end()); };
    // 70000 as two registers, high word first.
    const uint16_t two[] = {0x0001, 0x1170};
    const uint16_t oneRegister[] = {0xBEEF};
    // Coil values matching the bits libmodbus writes in the last case.
    const uint16_t coils[] = {1, 0};
    struct Case {
        std::function<void()> send;
        std::vector<uint8_t> ours;
    } cases[] = {
        {[&] {
             uint16_t regs[8];
             modbus_read_registers(master, 0x0123, 8, regs);
         },
         bytes(BuildReadRequest(kSlave, 3, 0x0123, 8))},
        {[&] {
             uint16_t regs[2];
             modbus_read_input_registers(master, 0x00FF, 2, regs);
         },
         bytes(BuildReadRequest(kSlave, 4, 0x00FF, 2))},
        {[&] {
             uint8_t bits[20];
             modbus_read_bits(master, 0x0010, 20, bits);
         },
         bytes(BuildReadRequest(kSlave, 1, 0x0010, 20))},
        {[&] { modbus_write_register(master, 0x4001, 0xA55A); }, bytes(BuildWriteRequest(kSlave, 6, 0x4001, 0xA55A))},
        {[&] { modbus_write_registers(master, 0x0020, 2, two); }, bytes(BuildWriteRequest(kSlave, 16, 0x0020, two))},
        {[&] { modbus_write_registers(master, 0x0021, 1, oneRegister); },
         bytes(BuildWriteRequest(kSlave, 16, 0x0021, oneRegister))},
        {[&] { modbus_write_bit(master, 0x0030, 1); }, bytes(BuildWriteRequest(kSlave, 5, 0x0030, 1))},
        {[&] { modbus_write_bit(master, 0x0031, 0); }, bytes(BuildWriteRequest(kSlave, 5, 0x0031, 0))},
        {[&] {
             const uint8_t bits[] = {1, 0};
             modbus_write_bits(master, 0x0032, 2, bits);
         },
         bytes(BuildWriteRequest(kSlave, 15, 0x0032, coils))},
    };
    for (const Case& c : cases) {
        std::thread sender(c.send);  // fails by time-out: nobody answers it
        // Sends nothing and listens for 150 ms, which is less than the master's 200 ms timeout, so
        // libmodbus's request lands in reply_.
        size_t length = port_.ExchangeWithin(nullptr, 0, false, 150, reply_);
        sender.join();
        // The captured request must match ours in both length and every byte.
        ASSERT_EQ(length, c.ours.size());
        EXPECT_TRUE(std::equal(c.ours.begin(), c.ours.end(), reply_.begin()));
    }
    modbus_close(master);
    modbus_free(master);
}

}  // namespace
}  // namespace nlt
