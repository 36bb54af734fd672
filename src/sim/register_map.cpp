/*
 * Builds the four Modbus tables of a simulated device from a document's parameters and answers
 * where a write should land. FromTags walks the parameters once and calls Add for each cell, then
 * AddWriteAlias or AddCoilWriteAlias for any separate write address. Both Add and the alias calls
 * use emplace, so the first parameter to claim an address or alias keeps it. The request handlers
 * then use Get and Set on held cells, and WriteTarget or CoilWriteTarget to resolve a write
 * address to a cell.
 */
#include "sim/register_map.h"

#include "model/tag_format.h"
#include "protocol/function_codes.h"


namespace nlt::sim {

namespace {

// A cell address must fit the 16-bit Modbus address space, 0 to 65535.
bool InRange(int64_t address) { return address >= 0 && address <= 0xFFFF; }

// Register writes are write functions that are not bit functions; coil writes are write functions
// that are bit functions.
bool RegisterWrite(uint8_t function) { return IsModbusWriteFunction(function) && !IsBitFunction(function); }
bool CoilWrite(uint8_t function) { return IsModbusWriteFunction(function) && IsBitFunction(function); }

}  // namespace

Table TableOf(const opcTagInfo& tag) {
    const auto read = static_cast<ModbusFunction>(tag.readFunction);
    // Only an unformatted 1-bit parameter lives in a bit table; a formatted one is always served
    // from registers.
    if (tag.sizeBits == 1 && !tag.HasFormat()) return read == ModbusFunction::ReadDiscreteInputs ? Table::DiscreteInputs : Table::Coils;
    return read == ModbusFunction::ReadInputRegisters ? Table::InputRegisters : Table::HoldingRegisters;
}

RegisterMap RegisterMap::FromTags(const std::vector<opcTagInfo>& tags) {
    RegisterMap map;
    for (const auto& tag : tags) {
        if (tag.kind == kKindGroup) continue;
        const int64_t address = tag.address;
        const Table table = TableOf(tag);
        if (tag.HasFormat()) {
            // Its registers as the document holds them (zeros before a reading),
            // written by 06 and 16 at its write address.
            const int count = TagRegisterCount(tag);
            // The whole run must fit: address 65534 with count 4 ends at 65537, so the parameter
            // is skipped entirely.
            if (count <= 0 || !InRange(address) || !InRange(address + count - 1)) continue;
            // Registers missing from tag.registers are filled with 0, so a parameter with no
            // reading yet still serves count zero cells.
            for (int k = 0; k < count; ++k)
                map.Add(table, static_cast<uint16_t>(address + k),
                        static_cast<size_t>(k) < tag.registers.size() ? tag.registers[static_cast<size_t>(k)] : 0);
            const int64_t w = tag.writeAddress;
            // Aliases are added only if the whole write run also fits, and only for register
            // writes; a formatted parameter gets no coil-write alias.
            if (RegisterWrite(tag.writeFunction) && InRange(w) && InRange(w + count - 1))
                for (int k = 0; k < count; ++k)
                    map.AddWriteAlias(static_cast<uint16_t>(w + k), Cell{table, static_cast<uint16_t>(address + k)});
            continue;
        }
        if (tag.sizeBits == 1) {
            if (!InRange(address)) continue;
            const auto at = static_cast<uint16_t>(address);
            // The stored bit is 1 for any nonzero rawValue.
            map.Add(table, at, tag.rawValue != 0 ? 1 : 0);
            if (InRange(tag.writeAddress)) {
                const auto w = static_cast<uint16_t>(tag.writeAddress);
                if (RegisterWrite(tag.writeFunction)) map.AddWriteAlias(w, Cell{table, at});
                // One write address can feed both alias maps, depending on which function
                // writeFunction is.
                if (CoilWrite(tag.writeFunction)) map.AddCoilWriteAlias(w, Cell{table, at});
            }
            continue;
        }
        const bool wide = tag.sizeBits == 32;
        // A 32-bit parameter needs address+1 in range too, or it is skipped.
        if (!InRange(address) || (wide && !InRange(address + 1))) continue;
        const auto at = static_cast<uint16_t>(address);
        const auto raw = static_cast<uint32_t>(tag.rawValue);
        if (wide) {
            // High word first: rawValue 0x12345678 puts 0x1234 at address and 0x5678 at address+1.
            map.Add(table, at, static_cast<uint16_t>(raw >> 16));
            map.Add(table, static_cast<uint16_t>(at + 1), static_cast<uint16_t>(raw & 0xFFFF));
        } else {
            // An 8-bit parameter keeps only its low byte, so 0x1FF is stored as 0xFF.
            map.Add(table, at, static_cast<uint16_t>(tag.sizeBits == 8 ? raw & 0xFF : raw & 0xFFFF));
        }
        // A coil write to a register parameter is allowed only for a one-register parameter; the
        // handler then writes 1 or 0 into it.
        if (CoilWrite(tag.writeFunction) && !wide && InRange(tag.writeAddress))
            map.AddCoilWriteAlias(static_cast<uint16_t>(tag.writeAddress), Cell{table, at});
        if (RegisterWrite(tag.writeFunction)) {
            const int64_t w = tag.writeAddress;
            if (InRange(w) && (!wide || InRange(w + 1))) {
                map.AddWriteAlias(static_cast<uint16_t>(w), Cell{table, at});
                if (wide) map.AddWriteAlias(static_cast<uint16_t>(w + 1), Cell{table, static_cast<uint16_t>(at + 1)});
            }
        }
    }
    return map;
}

RegisterMap RegisterMap::FromDocument(const DocumentContent& doc) { return FromTags(doc.GetTags()); }

bool RegisterMap::Add(Table table, uint16_t address, uint16_t value) {
    const bool bit = table == Table::Coils || table == Table::DiscreteInputs;
    // Bit tables store 0 or 1, so a value of 5 is kept as 1. emplace leaves an existing cell
    // untouched and returns false.
    return tables_[Index(table)].emplace(address, bit ? (value != 0 ? 1 : 0) : value).second;
}

void RegisterMap::AddWriteAlias(uint16_t address, Cell target) { writeAliases_.emplace(address, target); }

void RegisterMap::AddCoilWriteAlias(uint16_t address, Cell target) { coilWriteAliases_.emplace(address, target); }

bool RegisterMap::Holds(Table table, uint16_t address) const { return tables_[Index(table)].count(address) != 0; }

std::optional<uint16_t> RegisterMap::Get(Table table, uint16_t address) const {
    const auto& t = tables_[Index(table)];
    auto it = t.find(address);
    if (it == t.end()) return std::nullopt;
    return it->second;
}

bool RegisterMap::Set(Table table, uint16_t address, uint16_t value) {
    auto& t = tables_[Index(table)];
    auto it = t.find(address);
    // Set never creates a cell; an address that Add never saw stays absent.
    if (it == t.end()) return false;
    const bool bit = table == Table::Coils || table == Table::DiscreteInputs;
    it->second = bit ? (value != 0 ? 1 : 0) : value;
    return true;
}

std::optional<Cell> RegisterMap::WriteTarget(uint16_t address) const {
    // A held holding register at the address takes precedence over any alias registered for it.
    if (Holds(Table::HoldingRegisters, address)) return Cell{Table::HoldingRegisters, address};
    auto it = writeAliases_.find(address);
    if (it == writeAliases_.end()) return std::nullopt;
    return it->second;
}

}  // namespace nlt::sim

namespace nlt::sim {

std::optional<Cell> RegisterMap::CoilWriteTarget(uint16_t address) const {
    // A held coil at the address takes precedence over any coil-write alias.
    if (Holds(Table::Coils, address)) return Cell{Table::Coils, address};
    auto it = coilWriteAliases_.find(address);
    if (it == coilWriteAliases_.end()) return std::nullopt;
    return it->second;
}

}  // namespace nlt::sim
