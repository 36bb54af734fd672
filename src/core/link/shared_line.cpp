#include "link/shared_line.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>

#include "link/network_link.h"
#include "link/port_map.h"
#include "link/serial_link.h"
#include "log/format.h"
#include "log/log.h"
#include "model/nlt_file.h"
#include "protocol/function_codes.h"
#include "text/encoding.h"

namespace nlt {

namespace {

// How often a job waiting for its turn looks at its stop.
constexpr std::chrono::milliseconds kTurnSlice{20};
// How long the line is kept for a job between its read and the write it has due.
constexpr std::chrono::milliseconds kReserveForWrite{50};

struct SerialSettings {
    uint32_t baudRate = 0;
    uint8_t parity = 0;
    uint8_t stopBits = 0;
    bool operator==(const SerialSettings&) const = default;
};

std::string SettingsText(const SerialSettings& s) {
    const char* parity = s.parity == 1 ? "odd" : s.parity == 2 ? "even" : "none";
    const char* stop = s.stopBits == 1 ? "1.5" : s.stopBits == 2 ? "2" : "1";
    return Format("%u baud, parity %s, stop bits %s", static_cast<unsigned>(s.baudRate), parity, stop);
}

// The path a job names: its own, else its port number's through the port map.
std::string NamedSerialPath(const opcDeviceInfo& device, const LinkOptions& options) {
    std::string path = options.portPath.empty() ? DevicePathForPort(device.comPort) : options.portPath;
    return path.empty() ? "COM" + std::to_string(device.comPort) : path;
}

std::string SerialPath(const opcDeviceInfo& device, const LinkOptions& options) {
    std::string path = NamedSerialPath(device, options);
    if (path.rfind("COM", 0) == 0) return path;
    // Two names of one node (a by-id link and the node itself) are one line.
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical.string();
}

class Line {
public:
    Line(std::string key, std::unique_ptr<Link> medium, SerialSettings settings, bool serial)
        : key_(std::move(key)), medium_(std::move(medium)), settings_(settings), serial_(serial) {}

    const std::string& Key() const { return key_; }
    bool Serial() const { return serial_; }
    const SerialSettings& Settings() const { return settings_; }
    std::string Name() const {
        std::lock_guard lock(turnMutex_);
        return name_;
    }

    // Opens the medium unless it is open already; the same result for
    // every share that asks while it is being opened.
    LinkError EnsureOpen() {
        std::lock_guard lock(openMutex_);
        if (open_) return LinkError::None;
        const LinkError error = medium_->Open();
        open_ = error == LinkError::None;
        std::lock_guard turn(turnMutex_);
        Refresh();
        return error;
    }

    size_t Exchange(const LineTurn& turn, const uint8_t* frame, size_t length, bool send, ReplyBuffer& reply,
                    std::optional<uint16_t>& transaction) {
        // A write goes before every read that waits; among equals, first come first served.
        const bool urgent = send && length >= 2 && IsModbusWriteFunction(frame[1]);
        std::unique_lock lock(turnMutex_);
        const uint64_t ticket = ++lastTicket_;
        auto place = queue_.end();
        if (urgent)
            place = std::find_if(queue_.begin(), queue_.end(), [](const Waiting& w) { return !w.urgent; });
        queue_.insert(place, Waiting{ticket, urgent, turn.hurry});
        auto myTurn = [&] {
            if (busy_) return false;
            if (reservedFor_) {
                if (reservedFor_ == turn.hurry) return true;
                if (std::chrono::steady_clock::now() < reservedUntil_) return false;
                reservedFor_.reset();
            }
            return queue_.front().ticket == ticket;
        };
        while (!myTurn()) {
            if (turn.stop && turn.stop->Raised()) {
                queue_.erase(std::find_if(queue_.begin(), queue_.end(),
                                          [&](const Waiting& w) { return w.ticket == ticket; }));
                turnChanged_.notify_all();
                return 0;
            }
            PromoteHurried();
            if (myTurn()) break;
            turnChanged_.wait_for(lock, kTurnSlice);
        }
        queue_.erase(std::find_if(queue_.begin(), queue_.end(), [&](const Waiting& w) { return w.ticket == ticket; }));
        reservedFor_.reset();
        busy_ = true;
        lock.unlock();

        medium_->TakeTurn(turn);
        const size_t received = medium_->Exchange(frame, length, send, reply);
        transaction = medium_->LastMbapTransaction();

        lock.lock();
        Refresh();
        // A job whose write fell due while it waited goes next; one that has
        // a write due keeps the line for it.
        PromoteHurried();
        if (turn.hurry && turn.hurry->load()) {
            reservedFor_ = turn.hurry;
            reservedUntil_ = std::chrono::steady_clock::now() + kReserveForWrite;
        }
        busy_ = false;
        turnChanged_.notify_all();
        return received;
    }

    void Close() {
        std::lock_guard open(openMutex_);
        std::lock_guard lock(turnMutex_);
        medium_->Close();
        open_ = false;
        Refresh();
    }

    bool Up() const { return up_.load(); }
    LinkError Error() const { return error_.load(); }
    void LogOpenFailed(const opcDeviceInfo& device) const { medium_->LogOpenFailed(device); }
    void LogOpened(const opcDeviceInfo& device) const { medium_->LogOpened(device); }

    // The names of the jobs holding the line; kept by the registry.
    std::vector<std::string> owners;

private:
    // The medium's state for shares that ask between exchanges. Called with
    // the medium idle.
    void Refresh() {
        up_ = medium_->Up();
        error_ = medium_->Error();
        name_ = medium_->Name();
    }

    struct Waiting {
        uint64_t ticket;
        bool urgent;
        std::shared_ptr<const std::atomic<bool>> hurry;
    };

    // Moves every waiting read whose job has a write due to the end of the
    // urgent ones, in the order they came. Called under turnMutex_.
    void PromoteHurried() {
        const auto plain = std::find_if(queue_.begin(), queue_.end(), [](const Waiting& w) { return !w.urgent; });
        // The flags are read once: they may change meanwhile.
        for (auto it = plain; it != queue_.end(); ++it) it->urgent = it->hurry && it->hurry->load();
        std::stable_partition(plain, queue_.end(), [](const Waiting& w) { return w.urgent; });
    }

    const std::string key_;
    const std::unique_ptr<Link> medium_;
    const SerialSettings settings_;
    const bool serial_;
    mutable std::mutex openMutex_;
    bool open_ = false;
    mutable std::mutex turnMutex_;
    std::condition_variable turnChanged_;
    std::deque<Waiting> queue_;
    uint64_t lastTicket_ = 0;
    // The job that has a write due after its exchange: the line waits for it a moment.
    std::shared_ptr<const std::atomic<bool>> reservedFor_;
    std::chrono::steady_clock::time_point reservedUntil_;
    bool busy_ = false;
    std::string name_;
    std::atomic<bool> up_{false};
    std::atomic<LinkError> error_{LinkError::None};
};

// The lines of the process by key, with the number of shares holding each.
class Registry {
public:
    struct Attached {
        std::shared_ptr<Line> line;
        // Set when the line is held with other settings.
        std::string holder;
        SerialSettings held;
    };

    Attached Attach(const std::string& key, const std::string& owner, const SerialSettings& settings, bool serial,
                    const std::function<std::unique_ptr<Link>()>& make) {
        std::lock_guard lock(mutex_);
        Attached result;
        auto it = lines_.find(key);
        if (it != lines_.end()) {
            Line& line = *it->second;
            if (line.Serial() && !(line.Settings() == settings)) {
                result.holder = line.owners.empty() ? std::string() : line.owners.front();
                result.held = line.Settings();
                return result;
            }
        } else {
            it = lines_.emplace(key, std::make_shared<Line>(key, make(), settings, serial)).first;
        }
        it->second->owners.push_back(owner);
        result.line = it->second;
        return result;
    }

    void Detach(const std::shared_ptr<Line>& line, const std::string& owner) {
        std::lock_guard lock(mutex_);
        auto& owners = line->owners;
        if (auto o = std::find(owners.begin(), owners.end(), owner); o != owners.end()) owners.erase(o);
        if (!owners.empty()) return;
        // The last share closes the medium before another job may open it anew.
        line->Close();
        lines_.erase(line->Key());
    }

    size_t Shares(const std::string& key) {
        std::lock_guard lock(mutex_);
        const auto it = lines_.find(key);
        return it == lines_.end() ? 0 : it->second->owners.size();
    }

    std::vector<LineInUse> InUse() {
        std::lock_guard lock(mutex_);
        std::vector<LineInUse> lines;
        for (const auto& [key, line] : lines_)
            lines.push_back(LineInUse{key, line->Name(), line->owners, line->Up()});
        return lines;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Line>> lines_;
};

Registry& Lines() {
    static Registry registry;
    return registry;
}

class LineShare final : public Link {
public:
    LineShare(const opcDeviceInfo& device, const LinkOptions& options, std::string key)
        : device_(device), options_(options), key_(std::move(key)) {
        options_.tap.reset();  // the tap wraps this share, not the shared medium
        serial_ = !UsesNetwork(device, options);
        settings_ = SerialSettings{device.baudRate, device.parity, device.stopBits};
        owner_ = options.owner.empty() ? Cp1251ToUtf8(device.name) : options.owner;
        name_ = serial_ ? NamedSerialPath(device, options) : JoinHostPort(Cp1251ToUtf8(device.ipAddress), device.ipPort);
        turn_.stop = options.stop;
        turn_.replyTimeoutMs = device.responseTimeout;
        turn_.earlyEnd = options.earlyEnd;
        turn_.context = MakeFrameLogContext(device);
        turn_.hurry = options.hurry;
    }
    ~LineShare() override { Close(); }

    LinkError Open() override {
        Close();
        const opcDeviceInfo device = device_;
        const LinkOptions options = options_;
        const bool serial = serial_;
        Registry::Attached attached = Lines().Attach(key_, owner_, settings_, serial_, [&]() -> std::unique_ptr<Link> {
            if (serial) return std::make_unique<SerialLink>(device, options);
            return std::make_unique<NetworkLink>(device, options);
        });
        if (!attached.line) {
            holder_ = attached.holder;
            held_ = attached.held;
            error_ = LinkError::LineSettingsDiffer;
            return error_;
        }
        const LinkError error = attached.line->EnsureOpen();
        if (error != LinkError::None) {
            Lines().Detach(attached.line, owner_);
            failed_ = attached.line;  // for its log line
            error_ = error;
            return error;
        }
        line_ = std::move(attached.line);
        error_ = LinkError::None;
        return LinkError::None;
    }

    void Close() override {
        if (!line_) return;
        Lines().Detach(line_, owner_);
        line_.reset();
    }

    size_t Exchange(const uint8_t* frame, size_t length, bool send, ReplyBuffer& reply) override {
        if (!line_) return 0;
        return line_->Exchange(turn_, frame, length, send, reply, transaction_);
    }
    // This share's own last exchange, whatever other shares sent since.
    std::optional<uint16_t> LastMbapTransaction() const override { return transaction_; }

    bool Up() const override { return line_ && line_->Up(); }
    LinkError Error() const override { return line_ ? line_->Error() : error_; }
    std::string Name() const override { return line_ ? line_->Name() : name_; }

    void LogOpenFailed(const opcDeviceInfo& device) const override {
        if (error_ == LinkError::LineSettingsDiffer) {
            (void)device;
            LogMessage(LogFatal, Format("FATAL: %s cannot use %s: %s uses it at %s, this document asks %s",
                                        owner_.c_str(), Name().c_str(), holder_.c_str(),
                                        SettingsText(held_).c_str(), SettingsText(settings_).c_str()));
            return;
        }
        if (failed_) failed_->LogOpenFailed(device);
        else Link::LogOpenFailed(device);
    }
    void LogOpened(const opcDeviceInfo& device) const override {
        if (line_) line_->LogOpened(device);
    }

private:
    const opcDeviceInfo device_;
    LinkOptions options_;
    const std::string key_;
    bool serial_ = true;
    SerialSettings settings_;
    std::string owner_;
    std::string name_;  // the path or host:port, before the line is attached
    LineTurn turn_;
    std::optional<uint16_t> transaction_;
    std::shared_ptr<Line> line_;
    std::shared_ptr<Line> failed_;
    LinkError error_ = LinkError::None;
    std::string holder_;
    SerialSettings held_;
};

}  // namespace

std::string LineKeyOf(const opcDeviceInfo& device, const LinkOptions& options) {
    if (options.factory) return {};
    if (UsesNetwork(device, options))
        return "tcp:" + JoinHostPort(Cp1251ToUtf8(device.ipAddress), device.ipPort) + ":" +
               NetworkFramingName(device.networkFraming);
    return "serial:" + SerialPath(device, options);
}

std::vector<LineInUse> LinesInUse() { return Lines().InUse(); }

size_t LineShares(const std::string& key) { return Lines().Shares(key); }

std::unique_ptr<Link> ShareLine(const opcDeviceInfo& device, const LinkOptions& options) {
    return std::make_unique<LineShare>(device, options, LineKeyOf(device, options));
}

}  // namespace nlt
