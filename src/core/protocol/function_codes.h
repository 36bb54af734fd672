// The Modbus function codes this program speaks, and the one table of what
// each means: whether it reads or writes, bits or registers, how many items
// one request may carry, the shape of its request and of its reply. The frame
// builders, the reply classifier, the decoder of a heard line, the splitter,
// the request planner's limits, the reply timing and the simulator all derive
// what they do from this table, so a new function is added here, in its
// builder and in the simulator's handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace nlt {

enum class ModbusFunction : uint8_t {
    ReadCoils = 0x01,
    ReadDiscreteInputs = 0x02,
    ReadHoldingRegisters = 0x03,
    ReadInputRegisters = 0x04,
    WriteSingleCoil = 0x05,
    WriteSingleRegister = 0x06,
    WriteMultipleCoils = 0x0F,
    WriteMultipleRegisters = 0x10,
};

inline constexpr uint8_t FunctionByte(ModbusFunction f) { return static_cast<uint8_t>(f); }

enum class FunctionAccess : uint8_t { Read, Write };
// What one item of the function is: a coil or discrete input (one bit), or a
// 16-bit register.
enum class FunctionItems : uint8_t { Bits, Registers };

// The bytes after the function code of a request (RTU; CRC follows):
enum class RequestShape : uint8_t {
    StartCount,      // start, count: 8 bytes in all (01-04)
    AddressValue,    // address, value: 8 bytes in all (05, 06)
    StartCountData,  // start, count, byte count, data: 9 + byte count (15, 16)
};

// The bytes after the function code of a normal reply:
enum class ReplyShape : uint8_t {
    ByteCountData,  // byte count, data: 5 + byte count in all (01-04)
    Echo,           // the request's four bytes after the function code: 8 in all (05, 06, 15, 16)
};

struct FunctionInfo {
    ModbusFunction code;
    const char* name;  // "read holding registers", for the decoded lines
    FunctionAccess access;
    FunctionItems items;
    // The most items one request may carry: a device refuses more, and a reply
    // could not hold them (125 registers or 2000 bits a read; 123 registers or
    // 1968 coils a multiple write; one for 05 and 06).
    uint16_t maxCount;
    RequestShape request;
    ReplyShape reply;
    // The noun of one item in the decoded lines: "coil", "input", "register".
    const char* itemNoun;

    bool IsRead() const { return access == FunctionAccess::Read; }
    bool IsWrite() const { return access == FunctionAccess::Write; }
    bool IsBits() const { return items == FunctionItems::Bits; }
    // Bits an item takes in a reply's data: 1 or 16.
    int BitsPerItem() const { return IsBits() ? 1 : 16; }
};

// Every function of the table, in the order of their codes.
std::span<const FunctionInfo> FunctionTable();
// The table's entry for a function byte (the exception bit is not stripped);
// nullptr for a function the table does not hold.
const FunctionInfo* FindFunction(uint8_t code);

// Functions 01-04: read coils, discrete inputs, holding or input registers.
bool IsModbusReadFunction(uint8_t function);
// Functions 05, 06, 15 and 16: write a coil, a register, coils, registers.
bool IsModbusWriteFunction(uint8_t function);
// Functions whose items are bits (01, 02, 05, 15).
bool IsBitFunction(uint8_t function);
// 1 for a function of bits, else 16 (also for a function not in the table).
int BitsPerItem(uint8_t function);
// The most items one request of the function may carry; 0 when not in the table.
uint16_t MaxItemCount(uint8_t function);

// Whole length (CRC included) of a request that starts with these `size`
// bytes, as its function's shape makes it: 8 for StartCount and AddressValue,
// 9 + byte count for StartCountData; 0 while too few bytes have come, or for a
// function not in the table (those end at the silence after them).
size_t RequestLengthByShape(const uint8_t* data, size_t size);

// The normal reply's whole length (CRC included) to a request of `function`
// with `count` items: 5 + data bytes for ByteCountData, 8 for Echo; 0 for a
// function not in the table.
size_t ReplyLengthFor(uint8_t function, uint16_t count);

// The length of the reply whose first `received` bytes are `reply`, to
// `request`, as its shape makes it: 5 for an exception, 5 + byte count for
// ByteCountData (once the byte count has come), 8 for Echo; 0 while it cannot
// tell yet or for a function not in the table.
size_t ExpectedReplyLength(const uint8_t* request, const uint8_t* reply, size_t received);

}  // namespace nlt
