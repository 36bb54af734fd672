/*
 * Holds the table of the eight Modbus functions and answers every question about a function byte
 * from it. A compile-time array covering all 256 byte values maps each code to its table position
 * plus one. FindFunction is then one load and a zero check. Each other query goes through
 * FindFunction and gives a neutral answer (false, 0, or 16 bits) for a byte the table lacks. The
 * length helpers read the function byte at offset 1, and for some shapes a byte count further in.
 */
#include "protocol/function_codes.h"

#include <array>

namespace nlt {

namespace {

using F = ModbusFunction;
using A = FunctionAccess;
using I = FunctionItems;
using Q = RequestShape;
using R = ReplyShape;

// Stored in code order; kIndex keeps position + 1 in a uint8_t, so the table can hold at most 255
// entries.
constexpr std::array<FunctionInfo, 8> kFunctions{{
    {F::ReadCoils, "read coils", A::Read, I::Bits, 2000, Q::StartCount, R::ByteCountData, "coil"},
    {F::ReadDiscreteInputs, "read discrete inputs", A::Read, I::Bits, 2000, Q::StartCount, R::ByteCountData, "input"},
    {F::ReadHoldingRegisters, "read holding registers", A::Read, I::Registers, 125, Q::StartCount, R::ByteCountData,
     "register"},
    {F::ReadInputRegisters, "read input registers", A::Read, I::Registers, 125, Q::StartCount, R::ByteCountData,
     "register"},
    {F::WriteSingleCoil, "write single coil", A::Write, I::Bits, 1, Q::AddressValue, R::Echo, "coil"},
    {F::WriteSingleRegister, "write single register", A::Write, I::Registers, 1, Q::AddressValue, R::Echo, "register"},
    {F::WriteMultipleCoils, "write multiple coils", A::Write, I::Bits, 1968, Q::StartCountData, R::Echo, "coil"},
    {F::WriteMultipleRegisters, "write multiple registers", A::Write, I::Registers, 123, Q::StartCountData, R::Echo,
     "register"},
}};

// Every function byte to its entry's index + 1 (0: not in the table), so a
// lookup on the line's hot path is one load.
constexpr std::array<uint8_t, 256> kIndex = [] {
    // Starts all zero, so every byte the loop does not set, exception codes included, stays 0 and
    // means absent.
    std::array<uint8_t, 256> index{};
    for (size_t i = 0; i < kFunctions.size(); ++i) index[FunctionByte(kFunctions[i].code)] = static_cast<uint8_t>(i + 1);
    return index;
}();

}  // namespace

std::span<const FunctionInfo> FunctionTable() { return kFunctions; }

const FunctionInfo* FindFunction(uint8_t code) {
    const uint8_t at = kIndex[code];
    // at - 1 undoes the +1 shift that kept 0 free to mean absent.
    return at == 0 ? nullptr : &kFunctions[at - 1];
}

bool IsModbusReadFunction(uint8_t function) {
    const FunctionInfo* f = FindFunction(function);
    return f != nullptr && f->IsRead();
}

bool IsModbusWriteFunction(uint8_t function) {
    const FunctionInfo* f = FindFunction(function);
    return f != nullptr && f->IsWrite();
}

bool IsBitFunction(uint8_t function) {
    const FunctionInfo* f = FindFunction(function);
    return f != nullptr && f->IsBits();
}

// An unknown byte also falls through to 16, so this cannot tell whether a function exists.
int BitsPerItem(uint8_t function) { return IsBitFunction(function) ? 1 : 16; }

uint16_t MaxItemCount(uint8_t function) {
    const FunctionInfo* f = FindFunction(function);
    return f == nullptr ? 0 : f->maxCount;
}

size_t RequestLengthByShape(const uint8_t* data, size_t size) {
    // data[0] is the device address; the function byte at data[1] picks the shape.
    if (size < 2) return 0;
    const FunctionInfo* f = FindFunction(data[1]);
    if (f == nullptr) return 0;
    switch (f->request) {
        case RequestShape::StartCount:
        case RequestShape::AddressValue: return 8;
        // The byte count is at offset 6, after address, function, start and count. Writing 3
        // registers gives byte count 6 and 9 + 6 = 15 bytes: 7 leading bytes, 6 data bytes, 2 CRC
        // bytes.
        case RequestShape::StartCountData: return size < 7 ? 0 : 9u + data[6];
    }
    return 0;
}

size_t ReplyLengthFor(uint8_t function, uint16_t count) {
    const FunctionInfo* f = FindFunction(function);
    if (f == nullptr) return 0;
    switch (f->reply) {
        // Address, function, byte count and two CRC bytes make the 5. For example, 10 coils take
        // (10 + 7) / 8 = 2 data bytes, 7 in all; 10 registers take 20, 25 in all.
        case ReplyShape::ByteCountData: return 5u + (f->IsBits() ? (count + 7u) / 8u : 2u * count);
        case ReplyShape::Echo: return 8;
    }
    return 0;
}

size_t ExpectedReplyLength(const uint8_t* request, const uint8_t* reply, size_t received) {
    if (received < 2) return 0;
    // An exception reply sets the function byte's top bit and carries only address, function,
    // exception code and CRC: 5 bytes, whatever the request.
    if ((reply[1] & 0x80) != 0) return 5;
    // The request's function picks the shape, not the reply's, so a reply is measured as its
    // request expects.
    const FunctionInfo* f = FindFunction(request[1]);
    if (f == nullptr) return 0;
    switch (f->reply) {
        case ReplyShape::ByteCountData: return received >= 3 ? 5 + static_cast<size_t>(reply[2]) : 0;
        case ReplyShape::Echo: return 8;
    }
    return 0;
}

}  // namespace nlt
