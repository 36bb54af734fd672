/*
 * Writes log lines about a read plan. Each function returns at once when its level is off, so no
 * text is formatted.
 */
#include "jobs/plan_log.h"

#include "log/format.h"
#include "log/log.h"
#include "protocol/function_codes.h"
#include "text/encoding.h"

namespace nlt {

void LogUnpolledTags(const std::string& deviceNameUtf8, const std::vector<opcTagInfo>& polled) {
    if (!LogEnabled(LogWarning)) return;
    for (const opcTagInfo& t : polled) {
        // Only tags with writable 0 or 1 are considered; any other code is skipped.
        if (t.writable != 0 && t.writable != 1) continue;
        // Read function 0 and real read functions are quiet; every other function gets a warning
        // with the name converted from CP1251.
        if (t.readFunction == 0 || IsModbusReadFunction(t.readFunction)) continue;
        LogMessage(LogWarning, Format("WARNING: %s tag %s, register addr %d: read function %u is not a read "
                                      "function, the tag is not polled",
                                      deviceNameUtf8.c_str(), Cp1251ToUtf8(t.name).c_str(), t.address,
                                      static_cast<unsigned>(t.readFunction)));
    }
}

void LogPlannedRequests(const std::string& deviceNameUtf8, const std::vector<modbusRequest>& requests) {
    if (!LogEnabled(LogInfo)) return;
    // The index is passed along, so each line carries the request's position in the plan.
    for (size_t i = 0; i < requests.size(); ++i) LogMessage(LogInfo, FormatRequestLine(deviceNameUtf8, i, requests[i]));
}

}  // namespace nlt
