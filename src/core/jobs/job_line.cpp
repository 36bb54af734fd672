/*
 * Helpers shared by the jobs: the address scheme of the line a job opens, a sleep that can be cut
 * short, and a question posted to the user whose wait gives up when the job stops.
 */
#include "jobs/job_line.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "link/network_link.h"

namespace nlt {

// Unit ids are used only for a network line with Modbus TCP framing. Serial lines and RTU over TCP
// use RTU addresses.
AddressScheme LineAddressScheme(const opcDeviceInfo& device, const LinkOptions& options) {
    return UsesNetwork(device, options) && device.networkFraming == NetworkFraming::ModbusTcp ? AddressScheme::UnitId
                                                                                              : AddressScheme::Rtu;
}

void SleepWhile(unsigned ms, const std::function<bool()>& keepGoing) {
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(ms);
    while (keepGoing()) {
        const auto now = steady_clock::now();
        if (now >= end) return;
        // Each slice lasts at most 50 ms, so a stop is seen within about 50 ms. For example, ms =
        // 120 sleeps 50, 50, then 20.
        std::this_thread::sleep_for(std::min<steady_clock::duration>(end - now, milliseconds(50)));
    }
}

bool AskAndWait(JobPrompt* prompt, JobQuestion::Kind kind, bool yesNo,
                const std::function<bool()>& keepWaiting, int subject) {
    // Without a prompt the answer is No at once and no question is posted.
    if (prompt == nullptr) return false;
    auto question = std::make_shared<JobQuestion>(kind, yesNo, subject);
    prompt->Ask(question);
    bool yes = false;
    while (!question->WaitFor(std::chrono::milliseconds(50), yes)) {
        if (!keepWaiting()) {
            // Nobody answered before the job was stopped: a late answer is ignored.
            question->Answer(false);
            return false;
        }
    }
    return yes;
}

}  // namespace nlt
