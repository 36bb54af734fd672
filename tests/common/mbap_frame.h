// Modbus TCP messages as the tests write them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nlt::test {

// `body` (unit id and PDU) behind an MBAP header of `transaction` and
// `protocol` whose length field says `length`, or the body's size when negative.
inline std::vector<uint8_t> MbapFrame(uint16_t transaction, const std::vector<uint8_t>& body, uint16_t protocol = 0,
                                      int length = -1) {
    const auto len = static_cast<uint16_t>(length < 0 ? body.size() : static_cast<size_t>(length));
    std::vector<uint8_t> m = {static_cast<uint8_t>(transaction >> 8), static_cast<uint8_t>(transaction),
                              static_cast<uint8_t>(protocol >> 8),    static_cast<uint8_t>(protocol),
                              static_cast<uint8_t>(len >> 8),         static_cast<uint8_t>(len)};
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

}  // namespace nlt::test
