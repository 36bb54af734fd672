// nltconfig-cli monitor --port P [FILE]: listens to a serial line that another
// master drives and prints every frame decoded, paired with its reply; it
// never sends a byte.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "json.h"
#include "line_options.h"
#include "jobs/monitor_job.h"
#include "log/log.h"
#include "model/value_codec.h"
#include "model/value_recorder.h"
#include "protocol/frame_values.h"
#include "text/csv.h"
#include "text/encoding.h"
#include "texts.h"
#include "words/interface_words.h"

namespace nlt::cli {

namespace {

using SteadyClock = std::chrono::steady_clock;
using SystemClock = std::chrono::system_clock;

// The least answer window unless --timeout gives one: a request shows as
// unanswered when the next request comes first, or after this long.
constexpr unsigned kDefaultAnswerMs = 1000;

// Local time to the millisecond: "14:05:09.250", or with the date for CSV and JSON.
std::string LocalTime(SystemClock::time_point when, bool withDate) {
    using namespace std::chrono;
    // Milliseconds since the epoch are split: whole seconds go to localtime_r and strftime, the
    // remainder becomes the fraction; 1250 ms past a second boundary gives one more second and
    // ".250".
    const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    ::localtime_r(&seconds, &tm);
    char buf[48];
    // strftime returns the characters written, 0 if they would not fit; 48 bytes hold either
    // format.
    const size_t n = std::strftime(buf, sizeof buf, withDate ? "%Y-%m-%d %H:%M:%S" : "%H:%M:%S", &tm);
    char frac[8];
    // ".%03d" of 0 to 999 is four characters, so 8 bytes leave room for the terminator.
    std::snprintf(frac, sizeof frac, ".%03d", static_cast<int>(ms % 1000));
    return std::string(buf, n) + frac;
}

// The parameters a frame carries, converted: "Name = value, Name = value".
struct Named {
    std::string name;  // UTF-8
    std::string value;
    opcTagInfo tag;
};

// FrameParameters picks the document's parameters that the decoded frame carries; each is kept
// with its UTF-8 name, its converted text and the tag itself for the JSON value.
std::vector<Named> NamedValues(const LineFrame& frame, const std::vector<opcTagInfo>& tags) {
    std::vector<Named> out;
    for (const opcTagInfo& t : FrameParameters(frame.meaning, tags))
        out.push_back(Named{Cp1251ToUtf8(t.name), EngineeringText(t), t});
    return out;
}

std::string NamedText(const std::vector<Named>& named) {
    std::string text;
    // Joined with ", ": two parameters give "Speed = 12, Mode = 2"; none give an empty text.
    for (const Named& n : named) text += (text.empty() ? "" : ", ") + n.name + " = " + n.value;
    return text;
}

// The characters of a UTF-8 text: its bytes less the continuation bytes.
size_t Utf8Length(const std::string& text) {
    // Continuation bytes have the form 10xxxxxx; "нет ответа" is 19 bytes and 10 characters.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    }));
}

// The --csv file's columns in each language.
const char* const kEnglishColumns[] = {"Time", "Number", "Direction", "Bytes", "Meaning", "Error", "Answers", "Parameters"};
// Both headers have eight columns, in the order Row writes its fields.
const char* const kRussianColumns[] = {"Время", "Номер", "Направление", "Байты", "Расшифровка", "Ошибка", "Ответ на",
                                       "Параметры"};

template <size_t N>
std::string Join(const char* const (&columns)[N], char separator) {
    // The separator goes only between columns: {"A", "B"} with ';' gives "A;B".
    std::string line;
    for (const char* c : columns) line += (line.empty() ? "" : std::string(1, separator)) + c;
    return line;
}

// --csv OUT: one row per frame. A write that fails ends the recording.
class FrameCsv {
public:
    bool Open(const std::string& path) {
        path_ = path;
        // The separator follows the user's decimal mark, so where numbers use a decimal comma the
        // fields are split by ';', as the help text says.
        separator_ = CsvSeparatorFor(UserDecimalMark());
        file_ = std::fopen(path.c_str(), "w");
        // On failure errno from fopen is left for the caller's message; otherwise the header is
        // written in the interface language.
        if (file_ == nullptr) return false;
        const char s = separator_;
        Put(Join(Language() == UiLanguage::English ? kEnglishColumns : kRussianColumns, s) + "\n");
        return true;
    }
    ~FrameCsv() {
        if (file_ != nullptr) std::fclose(file_);
    }
    void Row(const LineFrame& f, SystemClock::time_point when, const std::vector<Named>& named) {
        const char s = separator_;
        // Meaning and parameters pass through CsvField because they may contain the separator;
        // Error is 1 or 0 and Answers is empty when the frame answers nothing.
        Put(LocalTime(when, true) + s + std::to_string(f.number) + s + LineDirectionIn(Language(), f.direction) + s +
            HexBytes(f.bytes) + s + CsvField(FrameMeaningIn(Language(), f.meaning), s) + s + (f.meaning.error ? "1" : "0") + s +
            (f.answers != 0 ? std::to_string(f.answers) : "") + s + CsvField(NamedText(named), s) + "\n");
    }
    bool Failed() const { return failed_; }

private:
    void Put(const std::string& text) {
        // Before Open and after the first failure, every write is dropped.
        if (failed_ || file_ == nullptr) return;
        // Each row is flushed as it is written, so the file holds every frame recorded up to any
        // stop.
        if (std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fflush(file_) == 0) return;
        // The first failure is logged, told on stderr and closes the file; Failed then makes the
        // run exit 1, while monitoring itself goes on.
        failed_ = true;
        const std::string cause = std::strerror(errno);
        LogMessage(LogFatal, "FATAL: recording of frames to " + path_ + " stopped: " + cause);
        std::fprintf(stderr, "nltconfig-cli monitor: %s\n", RecordingStoppedText(path_, cause).c_str());
        std::fclose(file_);
        file_ = nullptr;
    }

    std::string path_;
    char separator_ = ',';
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

void PrintText(const LineFrame& f, SystemClock::time_point when, const std::vector<Named>& named) {
    // The direction padded to the longest one's width on the screen: "no answer", "нет ответа".
    std::string direction = LineDirectionIn(Language(), f.direction);
    // 9 and 10 are the screen widths of "no answer" and "нет ответа", so directions line up; the
    // width counts characters, not bytes, hence Utf8Length.
    const size_t width = Language() == UiLanguage::English ? 9 : 10;
    const size_t shown = Utf8Length(direction);
    if (shown < width) direction.append(width - shown, ' ');
    std::string line = LocalTime(when, false) + "  " + direction + "  ";
    // Frames without bytes show no byte column and no extra gap.
    if (!f.bytes.empty()) line += HexBytes(f.bytes) + "  ";
    line += FrameMeaningIn(Language(), f.meaning);
    if (!named.empty()) line += "  [" + NamedText(named) + "]";
    std::printf("%s\n", line.c_str());
}

void PrintJson(const LineFrame& f, SystemClock::time_point when, const std::vector<Named>& named) {
    JsonWriter w;
    w.BeginObject()
        .Field("time", LocalTime(when, true).c_str())
        .Field("number", uint64_t{f.number})
        .Field("direction", LineDirectionName(f.direction))
        .Field("bytes", HexBytes(f.bytes).c_str())
        .Field("meaning", f.meaning.text.c_str())
        .Field("error", f.meaning.error);
    // answers and parameters appear only when present; a value is a float for real parameters and
    // a truncated integer otherwise.
    if (f.answers != 0) w.Field("answers", uint64_t{f.answers});
    if (!named.empty()) {
        w.Key("parameters").BeginArray();
        for (const Named& n : named) {
            w.BeginObject().Field("id", int64_t{n.tag.id}).Field("name", n.name.c_str()).Key("value");
            if (n.tag.IsReal())
                w.Float(static_cast<float>(EngineeringValue(n.tag)));
            else
                w.Int(static_cast<int64_t>(EngineeringValue(n.tag)));
            w.EndObject();
        }
        w.EndArray();
    }
    w.EndObject();
    std::printf("%s\n", w.Text().c_str());
}

int RunMonitor(const std::vector<std::string>& argv) {
    Args args(argv);
    const LineFlags line = TakeLineFlags(args);
    const bool json = args.Flag("--json");
    std::string csv, v;
    // --csv given with an empty name is a usage error; left out, csv stays empty and nothing is
    // recorded.
    if (args.Option("--csv", csv) && csv.empty()) throw UsageError{UsageText(Usage::CsvFileName)};
    long long seconds = 0;
    // Accepted range is 1 to 100000000; without the flag seconds stays 0, which the loop below
    // takes as no time limit.
    if (args.Option("--seconds", v)) seconds = ParseInteger("--seconds", v, 1, 100000000);
    // The listener works on a serial port only: a host and RTU over TCP are refused, and so are
    // the address, read gap, fast and no-early-end flags.
    if (!line.host.empty() || line.rtuOverTcp)
        throw UsageError{UsageText(Usage::MonitorSerialOnly)};
    if (line.address || line.readGap || line.fast || line.noEarlyEnd)
        throw UsageError{UsageText(Usage::ListenerFlags)};
    if (line.port.empty()) throw UsageError{RequiredText("--port COMn|PATH")};
    const auto files = args.Positional();
    if (files.size() > 1) throw UsageError{UsageText(Usage::AtMostOneFile)};

    // The line settings: the flags, else the document's, else 9600 8N1.
    opcDeviceInfo device;
    // These defaults hold only when no document is given; a document replaces all three, then each
    // flag replaces its own setting.
    device.baudRate = 9600;
    device.parity = 0;
    device.stopBits = 0;
    unsigned answerMs = kDefaultAnswerMs;
    std::vector<opcTagInfo> tags;
    if (!files.empty()) {
        nltConfigDoc doc;
        // A document that cannot be loaded ends the run with 1 before the port is touched.
        if (!LoadDocumentFor("monitor", files[0], doc)) return kExitFailure;
        device = doc.GetDevice();
        tags = doc.GetTags();
        // The master on the line may wait longer than this program would.
        answerMs = std::max<unsigned>(kDefaultAnswerMs, device.responseTimeout);
    }
    // Each setting is chosen on its own: --baud alone keeps the document's parity and stop bits.
    const uint32_t baud = line.baud.value_or(device.baudRate);
    const uint8_t parity = line.parity.value_or(device.parity);
    const uint8_t stopBits = line.stopBits.value_or(device.stopBits);
    // --timeout replaces the window outright, even below 1000 or below the document's reply
    // time-out.
    if (line.timeout) answerMs = *line.timeout;

    std::unique_ptr<FrameCsv> recording;
    // The CSV file is opened before the port, so a bad path fails without opening the line, and
    // errno still holds fopen's cause for the message.
    if (!csv.empty()) {
        recording = std::make_unique<FrameCsv>();
        if (!recording->Open(csv)) {
            std::fprintf(stderr, "nltconfig-cli monitor: %s: %s\n", csv.c_str(), std::strerror(errno));
            return kExitFailure;
        }
    }

    CatchStopSignals();
    MonitorOptions options;
    // DevicePathFor turns the --port value into the device path to open and fills portNumber.
    options.path = DevicePathFor(line.port, options.portNumber);
    options.baudRate = baud;
    options.parity = parity;
    options.stopBits = stopBits;
    options.answerWindow = std::chrono::milliseconds(answerMs);
    LinkError error = LinkError::None;
    // Start returns null on failure, with the cause left in error.
    const std::shared_ptr<MonitorJob> job = MonitorJob::Start(options, &error);
    // The failure is reported against FILE when one was given, else against the port.
    if (!job) return PortFailure("monitor", files.empty() ? line.port : files[0], PortTargetText(line.port), error);

    std::fprintf(stderr, "nltconfig-cli monitor: %s\n", ListeningText(job->DevicePath(), baud, parity, stopBits).c_str());

    // Frames carry the steady clock of their reads; they are shown on the wall clock.
    const auto wallOffset = SystemClock::now().time_since_epoch() -
                            std::chrono::duration_cast<SystemClock::duration>(SteadyClock::now().time_since_epoch());
    // Each batch is printed and recorded frame by frame, then stdout is flushed once, so a pipe
    // sees frames batch by batch; an empty batch flushes nothing.
    const auto show = [&](const std::vector<LineFrame>& frames) {
        for (const LineFrame& f : frames) {
            const SystemClock::time_point when{
                wallOffset + std::chrono::duration_cast<SystemClock::duration>(f.time.time_since_epoch())};
            const std::vector<Named> named = NamedValues(f, tags);
            if (json)
                PrintJson(f, when, named);
            else
                PrintText(f, when, named);
            if (recording) recording->Row(f, when, named);
        }
        if (!frames.empty()) std::fflush(stdout);
    };

    // The deadline is computed even with seconds 0, but the loop ignores it then.
    const auto end = SteadyClock::now() + std::chrono::seconds(seconds);
    while (!job->Finished()) {
        // A stop, by signal or deadline, is only requested; the loop keeps draining frames until
        // the job says it has finished.
        if (StopSignalled() || (seconds != 0 && SteadyClock::now() >= end)) job->RequestStop();
        show(job->Take());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A last Take collects frames that came between the final poll and the job's end.
    show(job->Take());
    // A port that went away ends the job by itself.
    if (job->Error() != LinkError::None)
        return PortFailure("monitor", files.empty() ? line.port : files[0], PortTargetText(line.port), job->Error());
    // A run that ended normally still exits 1 when the CSV recording failed.
    return recording && recording->Failed() ? kExitFailure : kExitOk;
}

}  // namespace

const Command& MonitorCommand() {
    static const Command command{
        "monitor",
        "monitor --port COMn|PATH [--baud B] [--parity P] [--stop-bits S] [--timeout MS] [FILE] [--json] "
        "[--csv OUT] [--seconds S]",
        "Listens to a serial line that another master drives and prints every frame:\n"
        "the time, request or reply, the bytes and what they mean, each reply paired\n"
        "with its request. It never sends a byte. Frames end at a silence of 3.5\n"
        "characters, or where their own shape ends them when the silence is too short;\n"
        "noise and broken frames are shown as such. Given a document, the values of\n"
        "its parameters are named and converted. Line settings come from the document\n"
        "(else 9600 baud, no parity, one stop bit) unless a flag gives them.\n\n"
        "  --port COMn|PATH     the serial port: COMn through the port map, or a device path\n"
        "  --baud B             line speed\n"
        "  --parity P           none, odd or even\n"
        "  --stop-bits S        1, 1.5 or 2\n"
        "  --timeout MS         how long a request waits for its reply, when no other\n"
        "                       request follows, before it is shown as unanswered (default:\n"
        "                       the document's reply time-out, at least 1000)\n"
        "  --json               one JSON object a line per frame\n"
        "  --csv OUT            also write the frames to OUT as CSV (';' between fields where\n"
        "                       the locale writes a decimal comma)\n"
        "  --seconds S          stop after S seconds (default: run until Ctrl+C)\n\n"
        "Exit codes: 0 stopped by Ctrl+C or --seconds, 1 the port could not be opened or\n"
        "was lost, the file not read or the recording failed, 2 usage.",
        RunMonitor,
    };
    return command;
}

}  // namespace nlt::cli
