#include "protocol/register_unpack.h"

#include <algorithm>

#include "model/tag_format.h"
#include "model/value_codec.h"
#include "protocol/function_codes.h"

namespace nlt {

std::optional<uint32_t> UnpackTagValue(const modbusRequest& request, std::span<const uint8_t> data,
                                       const opcTagInfo& tag) {
    if (tag.deviceAddress != request.device || tag.readFunction != request.function) return std::nullopt;
    const int64_t first = request.start;
    const int64_t last = first + request.count - 1;
    if (tag.address < first || tag.address > last) return std::nullopt;
    const auto i = static_cast<size_t>(tag.address - first);
    const uint8_t* d = data.data();
    if (tag.HasFormat()) {
        if (!UnpackTagRegisters(request, data, tag)) return std::nullopt;
        return 0u;
    }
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

std::optional<std::vector<uint16_t>> UnpackTagRegisters(const modbusRequest& request, std::span<const uint8_t> data,
                                                        const opcTagInfo& tag) {
    if (tag.deviceAddress != request.device || tag.readFunction != request.function) return std::nullopt;
    if (IsBitFunction(request.function)) return std::nullopt;
    const int64_t first = request.start;
    const int64_t last = first + request.count - 1;
    const int64_t count = TagRegisterCount(tag);
    if (count <= 0 || tag.address < first || tag.address + count - 1 > last) return std::nullopt;
    const auto i = static_cast<size_t>(tag.address - first);
    if (2 * (i + static_cast<size_t>(count)) > data.size()) return std::nullopt;
    std::vector<uint16_t> registers(static_cast<size_t>(count));
    for (size_t k = 0; k < registers.size(); ++k)
        registers[k] = static_cast<uint16_t>(data[2 * (i + k)] << 8 | data[2 * (i + k) + 1]);
    return registers;
}

bool RegistersDiffer(const opcTagInfo& tag, const std::vector<uint16_t>& document,
                     const std::vector<uint16_t>& device) {
    const auto count = static_cast<size_t>(TagRegisterCount(tag));
    if (document.size() < count || device.size() < count) return true;
    return !std::equal(document.begin(), document.begin() + static_cast<std::ptrdiff_t>(count), device.begin());
}

}  // namespace nlt
