/*
 * Answers one complete Modbus RTU request against a RegisterMap, without any I/O. ServeRequest
 * first filters by unit address, then passes the frame to Execute. Execute picks a handler by
 * function byte; each handler checks the frame length, the item count and that every addressed
 * item resolves, before it reads or writes. A handler returns either a PDU or an exception code.
 * ServeRequest turns that into a reply with the address and CRC, or into an exception reply.
 */
#include "sim/rtu_slave.h"

namespace nlt::sim {

namespace {

// Appends one 16-bit value as two bytes, written by PutFrameWord in the frame's word order.
void PushWord(std::vector<uint8_t>& out, uint16_t v) {
    out.resize(out.size() + 2);
    PutFrameWord(out.data() + out.size() - 2, v);
}

// The limits of one request are the table's (protocol/function_codes.h). A
// master reads and writes only what its plan asks for; a device must turn away
// the rest.

struct Outcome {
    // Zero means success; any other value is the Modbus exception code and leaves pdu empty.
    uint8_t exception = 0;
    std::vector<uint8_t> pdu;  // function byte onwards, without address and CRC
};

Outcome Fail(uint8_t code) { return Outcome{code, {}}; }

bool RangeHeld(const RegisterMap& map, Table table, uint16_t start, uint16_t count) {
    // The sum is done in 32 bits so that the range cannot wrap: start 0xFFFF with count 2 gives
    // 0x10001 and is refused rather than reaching address 0.
    if (static_cast<uint32_t>(start) + count > 0x10000) return false;
    for (uint32_t a = start; a < static_cast<uint32_t>(start) + count; ++a)
        if (!map.Holds(table, static_cast<uint16_t>(a))) return false;
    return true;
}

Outcome ReadBits(const RegisterMap& map, Table table, const uint8_t* f, size_t size) {
    // A read request is exactly 8 bytes: address, function, start (2), count (2) and CRC (2).
    if (size != 8) return Fail(kIllegalDataValue);
    const uint16_t start = FrameWord(f + 2), count = FrameWord(f + 4);
    if (count < 1 || count > MaxItemCount(f[1])) return Fail(kIllegalDataValue);
    if (!RangeHeld(map, table, start, count)) return Fail(kIllegalDataAddress);
    Outcome out;
    out.pdu.push_back(f[1]);
    // Bits are packed eight to a byte, rounded up; count 10 gives 2 bytes.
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
    const uint16_t start = FrameWord(f + 2), count = FrameWord(f + 4);
    if (count < 1 || count > MaxItemCount(f[1])) return Fail(kIllegalDataValue);
    if (!RangeHeld(map, table, start, count)) return Fail(kIllegalDataAddress);
    Outcome out;
    out.pdu.push_back(f[1]);
    // The byte count is two per register, followed by each register's value in order.
    out.pdu.push_back(static_cast<uint8_t>(count * 2));
    for (uint16_t i = 0; i < count; ++i) PushWord(out.pdu, map.Get(table, static_cast<uint16_t>(start + i)).value_or(0));
    return out;
}

Outcome WriteSingle(RegisterMap& map, const uint8_t* f, size_t size) {
    if (size != 8) return Fail(kIllegalDataValue);
    // The write lands at a held holding register or at an alias target; an address that resolves
    // to neither gets exception 02.
    auto target = map.WriteTarget(FrameWord(f + 2));
    if (!target) return Fail(kIllegalDataAddress);
    map.Set(target->table, target->address, FrameWord(f + 4));
    // The five bytes after the address are function, register address and value, so the reply
    // equals the request without its address and CRC.
    return Outcome{0, std::vector<uint8_t>(f + 1, f + 6)};  // echo of the request
}

Outcome WriteCoil(RegisterMap& map, const uint8_t* f, size_t size) {
    if (size != 8) return Fail(kIllegalDataValue);
    const uint16_t value = FrameWord(f + 4);
    // Only 0xFF00 (on) and 0x0000 (off) are accepted; any other value gets exception 03 before the
    // address is checked.
    if (value != 0xFF00 && value != 0x0000) return Fail(kIllegalDataValue);
    auto target = map.CoilWriteTarget(FrameWord(f + 2));
    if (!target) return Fail(kIllegalDataAddress);
    map.Set(target->table, target->address, value != 0 ? 1 : 0);
    return Outcome{0, std::vector<uint8_t>(f + 1, f + 6)};  // echo of the request
}

Outcome WriteCoils(RegisterMap& map, const uint8_t* f, size_t size) {
    if (size < 9) return Fail(kIllegalDataValue);
    const uint16_t start = FrameWord(f + 2), count = FrameWord(f + 4);
    const uint8_t bytes = f[6];
    // The frame length must agree with the byte count: 9 fixed bytes plus the data, so count 10
    // needs 2 data bytes and an 11-byte frame.
    if (count < 1 || count > MaxItemCount(f[1]) || bytes != (count + 7u) / 8u || size != 9u + bytes)
        return Fail(kIllegalDataValue);
    if (static_cast<uint32_t>(start) + count > 0x10000) return Fail(kIllegalDataAddress);
    std::vector<Cell> targets;
    // Every target is resolved before anything is written, so a single unheld address leaves the
    // map unchanged.
    for (uint16_t i = 0; i < count; ++i) {
        auto t = map.CoilWriteTarget(static_cast<uint16_t>(start + i));
        if (!t) return Fail(kIllegalDataAddress);  // nothing written
        targets.push_back(*t);
    }
    for (uint16_t i = 0; i < count; ++i)
        map.Set(targets[i].table, targets[i].address, (f[7 + i / 8] >> (i % 8)) & 1u);
    // The reply echoes function, start and count.
    return Outcome{0, std::vector<uint8_t>(f + 1, f + 6)};
}

Outcome WriteMultiple(RegisterMap& map, const uint8_t* f, size_t size) {
    if (size < 9) return Fail(kIllegalDataValue);
    const uint16_t start = FrameWord(f + 2), count = FrameWord(f + 4);
    const uint8_t bytes = f[6];
    // Two data bytes per register are required; count 3 needs bytes 6 and a 15-byte frame.
    if (count < 1 || count > MaxItemCount(f[1]) || bytes != count * 2 || size != 9u + bytes)
        return Fail(kIllegalDataValue);
    if (static_cast<uint32_t>(start) + count > 0x10000) return Fail(kIllegalDataAddress);
    std::vector<Cell> targets;
    for (uint16_t i = 0; i < count; ++i) {
        auto t = map.WriteTarget(static_cast<uint16_t>(start + i));
        if (!t) return Fail(kIllegalDataAddress);  // nothing written
        targets.push_back(*t);
    }
    // Values are taken in request order and written only after all targets have resolved.
    for (uint16_t i = 0; i < count; ++i) map.Set(targets[i].table, targets[i].address, FrameWord(f + 7 + 2 * i));
    return Outcome{0, std::vector<uint8_t>(f + 1, f + 6)};
}

Outcome Execute(RegisterMap& map, const uint8_t* f, size_t size) {
    // Function codes unknown to FindFunction are refused before the switch; a known code without a
    // case falls through to the same exception 01.
    if (FindFunction(f[1]) == nullptr) return Fail(kIllegalFunction);
    switch (static_cast<ModbusFunction>(f[1])) {
        case ModbusFunction::ReadCoils: return ReadBits(map, Table::Coils, f, size);
        case ModbusFunction::ReadDiscreteInputs: return ReadBits(map, Table::DiscreteInputs, f, size);
        case ModbusFunction::ReadHoldingRegisters: return ReadRegisters(map, Table::HoldingRegisters, f, size);
        case ModbusFunction::ReadInputRegisters: return ReadRegisters(map, Table::InputRegisters, f, size);
        case ModbusFunction::WriteSingleCoil: return WriteCoil(map, f, size);
        case ModbusFunction::WriteSingleRegister: return WriteSingle(map, f, size);
        case ModbusFunction::WriteMultipleCoils: return WriteCoils(map, f, size);
        case ModbusFunction::WriteMultipleRegisters: return WriteMultiple(map, f, size);
    }
    return Fail(kIllegalFunction);
}

}  // namespace

std::vector<uint8_t> BuildExceptionReply(uint8_t address, uint8_t function, uint8_t code) {
    std::vector<uint8_t> frame{address, static_cast<uint8_t>(function | 0x80), code};
    AppendCrc(frame);
    return frame;
}

SlaveResult ServeRequest(RegisterMap& map, uint8_t ownAddress, const uint8_t* frame, size_t size) {
    SlaveResult result;
    // Anything shorter than address, function and CRC gets the default result: OtherAddress with
    // no reply.
    if (size < 4) return result;
    const uint8_t address = frame[0];
    if (address == kBroadcastAddress) {
        result.disposition = RequestDisposition::Broadcast;
        // A broadcast is executed only when it is a write; it is never answered, and its outcome,
        // including any exception, is discarded.
        if (IsModbusWriteFunction(frame[1])) Execute(map, frame, size);
        return result;
    }
    if (address != ownAddress) return result;
    Outcome out = Execute(map, frame, size);
    if (out.exception != 0) {
        result.disposition = RequestDisposition::Exception;
        result.exceptionCode = out.exception;
        // The exception reply uses the function byte with the 0x80 bit set, so 0x03 becomes 0x83.
        result.reply = BuildExceptionReply(address, frame[1], out.exception);
        return result;
    }
    result.disposition = RequestDisposition::Answered;
    // A normal reply is this device's address, the handler's PDU and a fresh CRC.
    result.reply.push_back(address);
    result.reply.insert(result.reply.end(), out.pdu.begin(), out.pdu.end());
    AppendCrc(result.reply);
    return result;
}

}  // namespace nlt::sim
