// A register window without a document: a plain run of registers or bits of
// one device, read through the ordinary jobs and written as a whole.
//
// Reading: the run becomes a document of one parameter per register (16 bits,
// or one bit for functions 01 and 02), polled or read by the same jobs as any
// document (poller, device reading), so the session, the tap, the counters and
// the trace are those of a document. The values of a format are decoded from
// the registers those parameters hold (model/value_format.h).
//
// Writing: RegisterWriteJob sends the values with 06 (one register) or 16
// (several; 05 / 15 for coils), as the job of a session of its own, reads them
// back with 03 (01 for coils) and says whether the device holds them; the
// write journal gets one line naming the window.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "jobs/threaded_job.h"
#include "jobs/write_verify.h"
#include "link/link.h"
#include "model/document.h"
#include "model/value_format.h"
#include "session/open_document.h"

namespace nlt {

struct RegisterRange {
    uint8_t device = 1;
    uint8_t function = 3;  // 01-04
    uint16_t start = 0;    // the protocol's 0-based first register or bit
    int count = 1;         // registers or bits

    bool Bits() const { return function == 1 || function == 2; }
    // Coils and holding registers can be written at their own address.
    bool Writable() const { return function == 1 || function == 3; }
    bool Valid() const { return function >= 1 && function <= 4 && count >= 1 && start + count - 1 <= 0xFFFF; }
};

// "holding registers 03 100-109" / "coils 01 7": how the journal and the log name a window.
std::string RegisterRangeName(const RegisterRange& range);

// One parameter per register (or bit) of the run, ids from 1, named by their
// address, writable with 06 (05 for coils; none for inputs).
std::vector<opcTagInfo> RegisterRangeTags(const RegisterRange& range);

// The document's parameters become those of the run (under its lock).
void SetRegisterRange(DocumentContent& doc, const RegisterRange& range);

// What the run's parameters hold, in address order: a register (a bit 0 or 1)
// per parameter, and whether it was read with a good reply.
struct RangeValues {
    std::vector<uint16_t> items;
    std::vector<bool> good;
};
RangeValues RegisterRangeValues(const std::vector<opcTagInfo>& tags);

// How a window shows its run: in a format of several registers, the run is
// cut into values of FormatRegisters(format) each (text: one value of the
// whole run); a bit run shows each bit.
struct RangeLayout {
    ValueFormat format = ValueFormat::UInt16;
    WordOrder order = WordOrder::ABCD;
    DisplayBase display = DisplayBase::Decimal;
};

// The registers one value of the layout spans in a run of `registers` (for
// text: all of them).
int ValueRegisters(const RangeLayout& layout, int registers);

struct RangeValue {
    uint16_t address = 0;  // its first register or bit
    std::optional<DeviceValue> value;  // empty when one of its registers was not read
    std::string text;      // as shown; empty when not read
};
std::vector<RangeValue> RangeValuesOf(const RegisterRange& range, const RangeLayout& layout,
                                      const RangeValues& values);

struct RegisterWriteOptions {
    LinkOptions link;
    uint8_t device = 1;
    bool coils = false;
    uint16_t start = 0;
    std::vector<uint16_t> values;  // registers, or bits (non-zero is on)
    // The journal's document column: the window's name, or "write-registers".
    std::string journalName = "write-registers";
    // What the journal's value columns show.
    RangeLayout layout;
};

struct RegisterWriteResult {
    // Verified, Differs, NotVerified, Refused, NoAnswer, WrongEcho, Broadcast, NotSent.
    WriteOutcome outcome = WriteOutcome::NotSent;
    std::vector<uint16_t> held;  // read back, when it was
    uint8_t exceptionCode = 0;
    bool stopped = false;
};

class RegisterWriteJob final : public ThreadedJob {
public:
    // Starts the write as the job of the document's session (the document
    // gives the line settings and the name in the log). Empty, with `running`
    // set, while another job of the session runs.
    static std::shared_ptr<RegisterWriteJob> Start(nltConfigDoc& doc, RegisterWriteOptions options,
                                                   SessionJob* running = nullptr);

    RegisterWriteJob(nltConfigDoc& doc, RegisterWriteOptions options);
    ~RegisterWriteJob() override;

    // Complete once Finished().
    RegisterWriteResult Result() const {
        std::lock_guard lock(resultMutex_);
        return result_;
    }

private:
    LinkError Run() override;
    RegisterWriteResult Write(Link& link, const opcDeviceInfo& device);

    RegisterWriteOptions options_;
    mutable std::mutex resultMutex_;
    RegisterWriteResult result_;
};

// The values as the journal shows them: "1.5 2.5" in the layout (bits 0/1).
std::string RangeValuesText(const RangeLayout& layout, bool bits, const std::vector<uint16_t>& registers);

}  // namespace nlt
