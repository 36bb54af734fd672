#include "device_reading.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "text/encoding.h"
#include "texts.h"

namespace nlt::cli {

std::optional<DeviceReading> ReadDevice(const char* command, const std::string& file, const LineFlags& line,
                                        nltConfigDoc& doc, bool writableOnly) {
    DeviceReadOptions options;
    options.link = ApplyLineFlags(line, doc);
    options.writableOnly = writableOnly;
    CatchStopSignals();
    auto job = DeviceReadJob::Start(doc, options);
    while (!job->Finished()) {
        if (StopSignalled()) doc.Session().RequestStop();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    doc.Session().StopAndWait();
    if (job->Error() != LinkError::None) {
        PortFailure(command, file, LinkTarget(line, doc), job->Error());
        return std::nullopt;
    }
    return job->Reading();
}

std::string NameOf(const opcTagInfo& t) { return Cp1251ToUtf8(t.name); }

void PrintUnread(const char* command, const DeviceReading& reading) {
    for (size_t i = 0; i < reading.tags.size(); ++i)
        if (reading.reads[i].outcome == TagReadOutcome::NoAnswer)
            std::fprintf(stderr, "nltconfig-cli %s: %d (%s): %s\n", command, reading.tags[i].id,
                         NameOf(reading.tags[i]).c_str(), TagUnreadMessage(reading.reads[i]).c_str());
}

}  // namespace nlt::cli
