#include "sim/rtu_slave.h"

#include "protocol/crc.h"
#include "protocol/frames.h"

namespace nlt::sim {

namespace {

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

void PushBe16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}

// Limits of one request, from the Modbus application protocol.
constexpr uint16_t kMaxReadBits = 2000;
constexpr uint16_t kMaxReadRegisters = 125;
constexpr uint16_t kMaxWriteRegisters = 123;
constexpr uint16_t kMaxWriteCoils = 1968;

struct Outcome {
    uint8_t exception = 0;
    std::vector<uint8_t> pdu;  // function byte onwards, without address and CRC
};

Outcome Fail(uint8_t code) { return Outcome{code, {}}; }

bool RangeHeld(const RegisterMap& map, Table table, uint16_t start, uint16_t count) {
    if (static_cast<uint32_t>(start) + count > 0x10000) return false;
    for (uint32_t a = start; a < static_cast<uint32_t>(start) + count; ++a)
        if (!map.Holds(table, static_cast<uint16_t>(a))) return false;
    return true;
}

Outcome ReadBits(const RegisterMap& map, Table table, const uint8_t* f, size_t size) {
    if (size != 8) return Fail(kIllegalDataValue);
    const uint16_t start = Be16(f + 2), count = Be16(f + 4);
    if (count < 1 || count > kMaxReadBits) return Fail(kIllegalDataValue);
    if (!RangeHeld(map, table, start, count)) return Fail(kIllegalDataAddress);
    Outcome out;
    out.pdu.push_back(f[1]);
    const size_t bytes = (count + 7u) / 8u;
    out.pdu.push_back(static_cast<uint8_t>(bytes));
    out.pdu.resize(2 + bytes, 0);
    for (uint16_t i = 0; i < count; ++i)
        if (map.Get(table, static_cast<uint16_t>(start + i)).value_or(0) != 0)
            out.pdu[2 + i / 8] = static_cast<uint8_t>(out.pdu[2 + i / 8] | (1u << (i % 8)));
    return out;
}

Outcome ReadRegisters(const RegisterMap& map, Table table, const uint8_t* f, size_t size) {
    if (size != 8) return Fail(kIllegalDataValue);
    const uint16_t start = Be16(f + 2), count = Be16(f + 4);
    if (count < 1 || count > kMaxReadRegisters) return Fail(kIllegalDataValue);
    if (!RangeHeld(map, table, start, count)) return Fail(kIllegalDataAddress);
    Outcome out;
    out.pdu.push_back(f[1]);
    out.pdu.push_back(static_cast<uint8_t>(count * 2));
    for (uint16_t i = 0; i < count; ++i) PushBe16(out.pdu, map.Get(table, static_cast<uint16_t>(start + i)).value_or(0));
    return out;
}

Outcome WriteSingle(RegisterMap& map, const uint8_t* f, size_t size) {
    if (size != 8) return Fail(kIllegalDataValue);
    auto target = map.WriteTarget(Be16(f + 2));
    if (!target) return Fail(kIllegalDataAddress);
    map.Set(target->table, target->address, Be16(f + 4));
    return Outcome{0, std::vector<uint8_t>(f + 1, f + 6)};  // echo of the request
}

Outcome WriteCoil(RegisterMap& map, const uint8_t* f, size_t size) {
    if (size != 8) return Fail(kIllegalDataValue);
    const uint16_t value = Be16(f + 4);
    if (value != 0xFF00 && value != 0x0000) return Fail(kIllegalDataValue);
    auto target = map.CoilWriteTarget(Be16(f + 2));
    if (!target) return Fail(kIllegalDataAddress);
    map.Set(target->table, target->address, value != 0 ? 1 : 0);
    return Outcome{0, std::vector<uint8_t>(f + 1, f + 6)};  // echo of the request
}

Outcome WriteCoils(RegisterMap& map, const uint8_t* f, size_t size) {
    if (size < 9) return Fail(kIllegalDataValue);
    const uint16_t start = Be16(f + 2), count = Be16(f + 4);
    const uint8_t bytes = f[6];
    if (count < 1 || count > kMaxWriteCoils || bytes != (count + 7u) / 8u || size != 9u + bytes)
        return Fail(kIllegalDataValue);
    if (static_cast<uint32_t>(start) + count > 0x10000) return Fail(kIllegalDataAddress);
    std::vector<Cell> targets;
    for (uint16_t i = 0; i < count; ++i) {
        auto t = map.CoilWriteTarget(static_cast<uint16_t>(start + i));
        if (!t) return Fail(kIllegalDataAddress);  // nothing written
        targets.push_back(*t);
    }
    for (uint16_t i = 0; i < count; ++i)
        map.Set(targets[i].table, targets[i].address, (f[7 + i / 8] >> (i % 8)) & 1u);
    return Outcome{0, std::vector<uint8_t>(f + 1, f + 6)};
}

Outcome WriteMultiple(RegisterMap& map, const uint8_t* f, size_t size) {
    if (size < 9) return Fail(kIllegalDataValue);
    const uint16_t start = Be16(f + 2), count = Be16(f + 4);
    const uint8_t bytes = f[6];
    if (count < 1 || count > kMaxWriteRegisters || bytes != count * 2 || size != 9u + bytes)
        return Fail(kIllegalDataValue);
    if (static_cast<uint32_t>(start) + count > 0x10000) return Fail(kIllegalDataAddress);
    std::vector<Cell> targets;
    for (uint16_t i = 0; i < count; ++i) {
        auto t = map.WriteTarget(static_cast<uint16_t>(start + i));
        if (!t) return Fail(kIllegalDataAddress);  // nothing written
        targets.push_back(*t);
    }
    for (uint16_t i = 0; i < count; ++i) map.Set(targets[i].table, targets[i].address, Be16(f + 7 + 2 * i));
    return Outcome{0, std::vector<uint8_t>(f + 1, f + 6)};
}

Outcome Execute(RegisterMap& map, const uint8_t* f, size_t size) {
    switch (f[1]) {
        case 1: return ReadBits(map, Table::Coils, f, size);
        case 2: return ReadBits(map, Table::DiscreteInputs, f, size);
        case 3: return ReadRegisters(map, Table::HoldingRegisters, f, size);
        case 4: return ReadRegisters(map, Table::InputRegisters, f, size);
        case 5: return WriteCoil(map, f, size);
        case 6: return WriteSingle(map, f, size);
        case 15: return WriteCoils(map, f, size);
        case 16: return WriteMultiple(map, f, size);
        default: return Fail(kIllegalFunction);
    }
}

}  // namespace

size_t RequestLengthByShape(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    switch (data[1]) {
        case 1: case 2: case 3: case 4: case 5: case 6:
            return 8;
        case 15: case 16:
            return size < 7 ? 0 : 9u + data[6];
        default:
            return 0;
    }
}

bool FrameCrcValid(const uint8_t* data, size_t size) {
    if (size < 4) return false;
    const uint16_t crc = ModbusCrc16(data, size - 2);
    return data[size - 2] == (crc & 0xFF) && data[size - 1] == (crc >> 8);
}

void AppendCrc(std::vector<uint8_t>& frame) {
    const uint16_t crc = ModbusCrc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

std::vector<uint8_t> BuildExceptionReply(uint8_t address, uint8_t function, uint8_t code) {
    std::vector<uint8_t> frame{address, static_cast<uint8_t>(function | 0x80), code};
    AppendCrc(frame);
    return frame;
}

SlaveResult ServeRequest(RegisterMap& map, uint8_t ownAddress, const uint8_t* frame, size_t size) {
    SlaveResult result;
    if (size < 4) return result;
    const uint8_t address = frame[0];
    if (address == kBroadcastAddress) {
        result.disposition = RequestDisposition::Broadcast;
        if (IsModbusWriteFunction(frame[1])) Execute(map, frame, size);
        return result;
    }
    if (address != ownAddress) return result;
    Outcome out = Execute(map, frame, size);
    if (out.exception != 0) {
        result.disposition = RequestDisposition::Exception;
        result.exceptionCode = out.exception;
        result.reply = BuildExceptionReply(address, frame[1], out.exception);
        return result;
    }
    result.disposition = RequestDisposition::Answered;
    result.reply.push_back(address);
    result.reply.insert(result.reply.end(), out.pdu.begin(), out.pdu.end());
    AppendCrc(result.reply);
    return result;
}

}  // namespace nlt::sim
