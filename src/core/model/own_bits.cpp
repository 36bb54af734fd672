#include "model/own_bits.h"

#include "model/value_codec.h"

namespace nlt {

uint32_t OwnMask(const opcTagInfo& tag) {
    uint32_t mask = 0xFFFFu;
    switch (tag.sizeBits) {
        case 1: return 1u;
        case 8: mask = 0xFFu; break;
        case 32: mask = 0xFFFFFFFFu; break;
        default: break;
    }
    // While the steps so far only shift right and mask, the raw bit behind
    // each bit of the running value is known: `shift` places below it.
    bool bitsOnly = true;
    unsigned shift = 0;
    for (const CorrectionInfo& c : tag.corrections) {
        const auto operand = static_cast<uint32_t>(static_cast<uint64_t>(TruncateToInt64(c.operand)));
        if (c.operation == CorrectionAnd) {
            mask &= !bitsOnly ? operand : (shift < 32 ? operand << shift : 0u);
        } else if (c.operation == CorrectionShiftRight) {
            if (!bitsOnly) continue;
            shift += operand & 31u;
            mask &= shift < 32 ? ~((1u << shift) - 1u) : 0u;
        } else {
            bitsOnly = false;
        }
    }
    return mask;
}

uint32_t OwnBits(const opcTagInfo& tag, uint32_t value) {
    if (tag.sizeBits == 1) return value != 0 ? 1u : 0u;
    return value & OwnMask(tag);
}

}  // namespace nlt
