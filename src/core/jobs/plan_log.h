// The log lines about a plan of read requests: the parameters left out and
// every planned request.
#pragma once

#include <string>
#include <vector>

#include "model/records.h"
#include "protocol/planner.h"

namespace nlt {

// Level 2 line for each of the sorted polled tags that PlanTag leaves out
// because its read function (other than 0, which means "not read") is not a read.
void LogUnpolledTags(const std::string& deviceNameUtf8, const std::vector<opcTagInfo>& polled);
// Logs every request's line at level 4.
void LogPlannedRequests(const std::string& deviceNameUtf8, const std::vector<modbusRequest>& requests);

}  // namespace nlt
