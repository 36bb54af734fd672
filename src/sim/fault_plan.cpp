/*
 * Builds the plan of faults for one request from a device's fault list, then spoils the answer's
 * bytes as that plan says.
 */
#include "sim/fault_plan.h"

#include "protocol/crc.h"

namespace nlt::sim {

FaultPlan PlanFaults(const std::vector<FaultSpec>& faults, uint64_t requestNumber) {
    FaultPlan plan;
    for (const auto& f : faults) {
        // With every 3, this acts on requests 3, 6, 9 and so on.
        if (!f.AppliesTo(requestNumber)) continue;
        plan.names += ' ';
        plan.names += f.ToString();
        switch (f.kind) {
            case FaultKind::Silence: plan.silence = true; break;
            case FaultKind::BadCrc: plan.badCrc = true; break;
            case FaultKind::Garbage: plan.garbage = true; break;
            case FaultKind::Exception:
                // Only the first exception code is kept; later exception faults only add their
                // names.
                if (!plan.exception) plan.exception = static_cast<uint8_t>(f.value);
                break;
            // Delays add up: late:2:100 and late:5:50 both act on request 10 and give 150 ms.
            case FaultKind::Late: plan.lateMs += f.value; break;
            case FaultKind::Split:
                if (!plan.splitMs) plan.splitMs = f.value;
                break;
        }
    }
    return plan;
}

void FaultPlan::Spoil(std::vector<uint8_t>& reply, uint32_t& noise) const {
    if (badCrc && reply.size() >= 2) reply.back() ^= 0xFF;
    if (!garbage) return;
    for (auto& b : reply) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        b = static_cast<uint8_t>(noise);
    }
    // Noise could carry a matching CRC by chance, so the last byte is flipped whenever it does.
    if (FrameCrcValid(reply.data(), reply.size())) reply.back() ^= 0xFF;
}

}  // namespace nlt::sim
