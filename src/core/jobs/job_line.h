// The pieces the jobs share: the line opened for a run, interruptible waits
// and questions to the user.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "jobs/jobs.h"
#include "link/link.h"
#include "protocol/tag_write.h"

namespace nlt {

// How the line a job opens with these options carries device addresses:
// unit ids over Modbus TCP, RTU addresses on a serial line and RTU over TCP.
AddressScheme LineAddressScheme(const opcDeviceInfo& device, const LinkOptions& options);

// Sleeps up to `ms`, in short slices, while keepGoing() holds.
void SleepWhile(unsigned ms, const std::function<bool()>& keepGoing);

// Posts a question through `prompt` and waits for the answer while keepWaiting()
// holds. Without a prompt, or when the wait is given up, the answer is No.
// `subject` is passed on as the question's subject.
bool AskAndWait(JobPrompt* prompt, JobQuestion::Kind kind, bool yesNo,
                const std::function<bool()>& keepWaiting, int subject = 0);

// Opens the document's line with `options`, runs `work` on it and closes it.
// A line that does not open is logged, closed and its error returned; `work`
// runs only on an open line.
template <typename Work>
LinkError OnOpenLine(const opcDeviceInfo& device, const LinkOptions& options, Work&& work) {
    const std::unique_ptr<Link> link = MakeLink(device, options);
    if (const LinkError error = link->Open(); error != LinkError::None) {
        link->LogOpenFailed(device);
        link->Close();
        return error;
    }
    link->LogOpened(device);
    work(*link);
    link->Close();
    return LinkError::None;
}

}  // namespace nlt
