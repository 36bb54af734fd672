// The four Modbus data tables of a simulated device, filled from a document's
// parameters. Not thread-safe on its own: DeviceSimulator guards it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "model/document.h"

namespace nlt::sim {

enum class Table : uint8_t { Coils = 0, DiscreteInputs = 1, HoldingRegisters = 2, InputRegisters = 3 };

struct Cell {
    Table table;
    uint16_t address;
};

// The table a parameter is served from: a 1-bit one is a discrete input when
// readFunction is 2, else a coil; any other size is in the input registers when
// readFunction is 4, else in the holding registers.
Table TableOf(const opcTagInfo& tag);

class RegisterMap {
public:
    // Builds the tables from the parameters (group records skipped):
    //  - 1-bit: a discrete input when readFunction is 2, else a coil (rawValue != 0);
    //  - 32-bit: two registers at address and address+1, high word first;
    //  - any other size: one register (8-bit keeps the low byte);
    //  - registers go to the input registers when readFunction is 4, else to the
    //    holding registers.
    // The first parameter at an address wins; addresses outside 0..65535 are left out.
    // A register write (06/16) reaches every holding register at its own address and,
    // for a parameter whose writeFunction is 6 or 16, its writeAddress (and
    // writeAddress+1 for 32 bits) reaches the parameter's own cells.
    // A coil write (05/15) reaches every coil at its own address and, for a
    // parameter whose writeFunction is 5 or 15, its writeAddress reaches the
    // parameter's own cell (a register takes 1 or 0).
    static RegisterMap FromTags(const std::vector<opcTagInfo>& tags);
    static RegisterMap FromDocument(const DocumentContent& doc);  // takes the document lock

    // Adds a cell; false (value unchanged) when the address is already held.
    bool Add(Table table, uint16_t address, uint16_t value);
    // Makes a register write to address land in target (unless address already has a target).
    void AddWriteAlias(uint16_t address, Cell target);
    // The same for a coil write.
    void AddCoilWriteAlias(uint16_t address, Cell target);

    bool Holds(Table table, uint16_t address) const;
    std::optional<uint16_t> Get(Table table, uint16_t address) const;
    // False when the cell is not held. Bit tables store value != 0.
    bool Set(Table table, uint16_t address, uint16_t value);
    // Where a register write to address lands; empty when the device has no such register.
    std::optional<Cell> WriteTarget(uint16_t address) const;
    // Where a coil write to address lands; empty when the device has no such coil.
    std::optional<Cell> CoilWriteTarget(uint16_t address) const;

    size_t Size(Table table) const { return tables_[Index(table)].size(); }

private:
    static size_t Index(Table t) { return static_cast<size_t>(t); }
    std::array<std::map<uint16_t, uint16_t>, 4> tables_;
    std::map<uint16_t, Cell> writeAliases_;
    std::map<uint16_t, Cell> coilWriteAliases_;
};

}  // namespace nlt::sim
