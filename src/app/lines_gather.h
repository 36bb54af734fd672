// The rows of the "Линии" pane, gathered from what the process knows: the
// lines in use (shared_line.h) with the jobs holding them, each open
// document's session snapshot (its job, link state, resting devices), and its
// traffic log's statistics per device address. A document whose job holds a
// line is shown under that line; any other under the line its device record
// names (LineKeyOf through the port map), stopped. The gatherer keeps, per
// device, when it last answered and its recent request counts, for the
// "silent for N s" and requests-per-second columns.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lines_model.h"

namespace nlt {

class nltConfigDoc;
class nltDocument;

class LinesGatherer {
public:
    using Clock = std::chrono::steady_clock;

    std::vector<LineRow> Gather(const std::vector<std::shared_ptr<nltDocument>>& documents, Clock::time_point now);

    // The line a document's device record names, whether or not it polls.
    static std::string DocumentLineKey(const nltConfigDoc& doc);
    // What the pane calls a line: "COM3 (/dev/ttyUSB2)", "/dev/pts/4",
    // "10.0.0.5:502, Modbus TCP".
    static QString LineName(const std::string& key);

private:
    struct Track {
        bool running = false;
        uint64_t good = 0;
        Clock::time_point lastAnswer{};
        std::deque<std::pair<Clock::time_point, uint64_t>> requests;  // recent samples
    };
    std::map<std::pair<quintptr, int>, Track> tracks_;
};

}  // namespace nlt
