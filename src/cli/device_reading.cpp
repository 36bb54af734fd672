/*
 * ReadDevices starts one read job per loaded document, polls every 10 ms until all are finished,
 * passing Ctrl+C on to each session as a stop request, then stops each session and keeps either
 * its reading or an error text. PrintUnread reports the parameters that got no answer.
 */
#include "device_reading.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "text/encoding.h"
#include "texts.h"

namespace nlt::cli {

std::vector<DocumentReading> ReadDevices(const char* command, std::vector<CommandDocument>& documents,
                                         const LineFlags& line, bool writableOnly) {
    CatchStopSignals();
    std::vector<const CommandDocument*> named;
    for (const CommandDocument& d : documents) named.push_back(&d);
    // Kept for the whole run, until the function returns.
    const SharedSerialLines held(named);
    std::vector<std::shared_ptr<DeviceReadJob>> jobs(documents.size());
    for (size_t i = 0; i < documents.size(); ++i) {
        // A document that failed to load gets no job and, below, a fixed error text.
        if (!documents[i].doc) continue;
        DeviceReadOptions options;
        options.link = documents[i].link;
        options.writableOnly = writableOnly;
        jobs[i] = DeviceReadJob::Start(*documents[i].doc, options);
    }
    const auto running = [&] {
        return std::any_of(jobs.begin(), jobs.end(), [](const auto& job) { return job && !job->Finished(); });
    };
    while (running()) {
        if (StopSignalled())
            for (const CommandDocument& d : documents)
                if (d.doc) d.doc->Session().RequestStop();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<DocumentReading> readings(documents.size());
    for (size_t i = 0; i < documents.size(); ++i) {
        if (!jobs[i]) {
            readings[i].error = "the file could not be read";
            continue;
        }
        // Each session is stopped and waited for before its job's results are read.
        documents[i].doc->Session().StopAndWait();
        if (jobs[i]->Error() != LinkError::None) {
            // A link failure is reported on stderr and its message is kept as the error.
            PortFailure(command, documents[i].file, LinkTarget(line, *documents[i].doc), jobs[i]->Error());
            readings[i].error = LinkErrorMessage(jobs[i]->Error());
        } else {
            readings[i].reading = jobs[i]->Reading();
        }
    }
    return readings;
}

std::string NameOf(const opcTagInfo& t) { return Cp1251ToUtf8(t.name); }

void PrintUnread(const char* command, const DeviceReading& reading, const std::string& file) {
    const std::string where = file.empty() ? std::string() : file + ": ";
    // reads is indexed in step with tags; only NoAnswer is reported.
    for (size_t i = 0; i < reading.tags.size(); ++i)
        if (reading.reads[i].outcome == TagReadOutcome::NoAnswer)
            std::fprintf(stderr, "nltconfig-cli %s: %s%d (%s): %s\n", command, where.c_str(), reading.tags[i].id,
                         NameOf(reading.tags[i]).c_str(), TagUnreadMessage(reading.reads[i]).c_str());
}

}  // namespace nlt::cli
