/*
 * Converts RTU requests to Modbus TCP and reassembles a reply from a TCP byte stream.
 * BuildMbapRequest swaps the CRC for a header, with the RTU address becoming the unit id.
 * MbapReplyReader::Feed alternates between filling the 7-byte header and taking the body it
 * announces. Judge sorts each header into the awaited reply, a late one to skip, or a malformed
 * one that stops reading. ToRtuFrame then adds a CRC so the reply can be handled like an RTU
 * reply.
 */
#include "protocol/mbap.h"

#include <algorithm>
#include <cstring>

#include "protocol/crc.h"

namespace nlt {

namespace {

// A late answer comes within a few requests of its own; a transaction id
// further back than this, or ahead of the request, is no answer to us.
constexpr uint16_t kStaleWindow = 256;

}  // namespace

MbapRequest BuildMbapRequest(uint16_t transactionId, const uint8_t* rtu, size_t rtuLength) {
    MbapRequest request;
    // Fewer than 4 bytes cannot hold address, function and CRC; such input, or an oversized frame,
    // yields a request of length 0.
    if (rtuLength < 4 || rtuLength > kMaxRtuFrameSize) return request;
    // An 8-byte read request gives body 6: the unit id plus 5 PDU bytes, which is the header's
    // length field.
    const size_t body = rtuLength - 2;  // unit id + PDU
    uint8_t* b = request.bytes.data();
    EncodeMbapHeader(MbapHeader{transactionId, 0, static_cast<uint16_t>(body), rtu[0]}, b);
    // The unit id is already the header's last byte, so only the PDU, from rtu[1] up to the CRC,
    // is copied after it.
    std::copy(rtu + 1, rtu + body, b + kMbapHeaderSize);
    // Six header bytes plus the body: an 8-byte RTU read becomes 12 bytes, kMbapRequestSize.
    request.length = kMbapHeaderSize - 1 + body;
    return request;
}

MbapHeader ParseMbapHeader(const uint8_t* bytes) {
    return MbapHeader{FrameWord(bytes), FrameWord(bytes + 2), FrameWord(bytes + 4), bytes[6]};
}

void EncodeMbapHeader(const MbapHeader& header, uint8_t* out) {
    PutFrameWord(out, header.transactionId);
    PutFrameWord(out + 2, header.protocolId);
    PutFrameWord(out + 4, header.length);
    out[6] = header.unitId;
}

bool MbapHeaderWellFormed(const MbapHeader& header) {
    return header.protocolId == 0 && header.length >= 2 && header.length <= kMbapMaxBody;
}

static_assert(kMbapMaxBody + 2 <= kReplyBufferSize, "a reply body and its CRC fit the reply buffer");

size_t MbapReplyReader::ToRtuFrame(ReplyBuffer& out) const {
    std::memcpy(out.data(), body_.data(), bodySize_);
    // The CRC is appended low byte first, as on an RTU line.
    const uint16_t crc = ModbusCrc16(out.data(), bodySize_);
    out[bodySize_] = static_cast<uint8_t>(crc & 0xFF);
    out[bodySize_ + 1] = static_cast<uint8_t>(crc >> 8);
    return bodySize_ + 2;
}

size_t MbapReplyReader::Wanted() const {
    if (state_ != State::Reading) return 0;
    if (headerFill_ < kMbapHeaderSize) return kMbapHeaderSize - headerFill_;
    return bodyWanted_;
}

MbapReplyReader::HeaderVerdict MbapReplyReader::Judge() const {
    if (!MbapHeaderWellFormed(header_)) return HeaderVerdict::Malformed;
    // The right transaction id but another unit is not a late reply; it counts as malformed.
    if (header_.transactionId == transactionId_)
        return header_.unitId == unitId_ ? HeaderVerdict::Current : HeaderVerdict::Malformed;
    // The uint16_t subtraction wraps, so ids count back across 0. Expecting 3, an id of 65535 is 4
    // behind and stale. Expecting 3, an id of 5 gives 65534 and is malformed.
    const auto behind = static_cast<uint16_t>(transactionId_ - header_.transactionId);
    return behind <= kStaleWindow ? HeaderVerdict::Stale : HeaderVerdict::Malformed;
}

size_t MbapReplyReader::Feed(const uint8_t* data, size_t size) {
    size_t taken = 0;
    while (state_ == State::Reading && taken < size) {
        // Never takes more than the header or body still needs, so bytes past the awaited reply
        // stay with the caller.
        const size_t n = std::min(size - taken, Wanted());
        if (headerFill_ < kMbapHeaderSize) {
            std::memcpy(headerBytes_.data() + headerFill_, data + taken, n);
            headerFill_ += n;
            taken += n;
            // The header is still partial: wait for the next call.
            if (headerFill_ < kMbapHeaderSize) break;
            header_ = ParseMbapHeader(headerBytes_.data());
            switch (Judge()) {
                case HeaderVerdict::Malformed: state_ = State::Malformed; return taken;
                case HeaderVerdict::Stale: skipping_ = true; break;
                case HeaderVerdict::Current:
                    skipping_ = false;
                    body_[0] = header_.unitId;
                    bodySize_ = 1;
                    break;
            }
            // The header's length already counts the unit id, so one less is due.
            // MbapHeaderWellFormed guarantees length >= 2, so at least one PDU byte is due.
            bodyWanted_ = header_.length - 1u;
        } else {
            if (!skipping_) std::memcpy(body_.data() + bodySize_, data + taken, n);
            if (!skipping_) bodySize_ += n;
            bodyWanted_ -= n;
            taken += n;
        }
        if (bodyWanted_ != 0) continue;
        if (skipping_) {
            // The whole stale reply is gone: the next header may be ours.
            ++staleDropped_;
            skipping_ = false;
            // Resetting the fill lets the following bytes start a fresh header within this same
            // call.
            headerFill_ = 0;
        } else {
            state_ = State::Complete;
        }
    }
    return taken;
}

}  // namespace nlt
