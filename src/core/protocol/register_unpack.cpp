/*
 * Cuts one tag's value out of a read reply's data bytes by its offset from the request's start,
 * after checking that the tag belongs to that request.
 */
#include "protocol/register_unpack.h"

#include "model/value_codec.h"

namespace nlt {

std::optional<uint32_t> UnpackTagValue(const modbusRequest& request, std::span<const uint8_t> data,
                                       const opcTagInfo& tag) {
    if (tag.deviceAddress != request.device || tag.readFunction != request.function) return std::nullopt;
    const int64_t first = request.start;
    const int64_t last = first + request.count - 1;
    if (tag.address < first || tag.address > last) return std::nullopt;
    // Start 100 and address 103 give i = 3: bit 3 of byte 0 for a 1-bit tag, bytes 6 and 7 for one
    // register, bytes 6 to 9 for 32 bits.
    const auto i = static_cast<size_t>(tag.address - first);
    const uint8_t* d = data.data();
    switch (tag.sizeBits) {
        case 1:
            if (i / 8 >= data.size()) return std::nullopt;
            return (d[i / 8] >> (i % 8)) & 1u;
        case 8:
            if (2 * i + 1 >= data.size()) return std::nullopt;
            return d[2 * i + 1];
        case 32:
            if (2 * i + 3 >= data.size()) return std::nullopt;
            return (uint32_t{d[2 * i]} << 24) | (uint32_t{d[2 * i + 1]} << 16) | (uint32_t{d[2 * i + 2]} << 8) |
                   uint32_t{d[2 * i + 3]};
        default:
            if (2 * i + 1 >= data.size()) return std::nullopt;
            return uint32_t{d[2 * i]} << 8 | d[2 * i + 1];
    }
}

}  // namespace nlt
