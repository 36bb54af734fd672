/*
 * Checks one reply against its request and logs what was found, returning ClassifyReply's result
 * unchanged. A missing reply is returned without any log line, and one that is too long gets only
 * a debug line. Any other reply gets an optional hex dump and an optional CRC trace line. After
 * that, an exception beeps and logs an error, and the three logged kinds of mismatch each get
 * their own error line.
 */
#include "jobs/reply_check.h"

#include "jobs/beep.h"
#include "link/frame_log.h"
#include "log/format.h"
#include "log/log.h"

namespace nlt {

ParsedReply CheckReply(const FrameLogContext& context, const uint8_t* request, const uint8_t* reply,
                       size_t length, bool replyExpected) {
    const ParsedReply out = ClassifyReply(request, reply, length, replyExpected);
    if (out.outcome == ReplyOutcome::ReplyNone) return out;
    if (out.outcome == ReplyOutcome::ReplyTooLong) {
        LogMessage(LogDebug, Format("WriteData: port COM%u, packet received too long", context.comPort));
        return out;
    }
    const char* name = context.deviceName.c_str();

    // The check keeps the hex dump from being built when debug logging is off.
    if (LogEnabled(LogDebug)) {
        LogMessage(LogDebug,
                   FormatFrameDump(Format("DEBUG: %s device %s, Modbus device %u, packet received (len=%u): ", name,
                                          name, static_cast<unsigned>(reply[0]), static_cast<unsigned>(length)),
                                   reply, length));
    }
    // This line appears only for a good CRC when the context asks for CRC lines.
    if (out.crcOk && context.crcLines && LogEnabled(LogTrace)) {
        LogMessage(LogTrace, Format("TRACE: %s port COM%u, device %u function no %u: CRC check OK", name,
                                    context.comPort, static_cast<unsigned>(reply[0]),
                                    static_cast<unsigned>(reply[1])));
    }

    if (out.outcome == ReplyOutcome::ReplyException) {
        SoundBeep();
        const FunctionInfo* function = FindFunction(request[1]);
        // For a request shaped as address and value, bytes 4 and 5 hold a value rather than a
        // count, so the count is logged as 1.
        const unsigned number =
            function != nullptr && function->request == RequestShape::AddressValue ? 1u : FrameWord(request + 4);
        LogMessage(LogError,
                   Format("ERROR: %s Modbus device %u, function %u, start reg %u, number %u: error (0x80) returned, "
                          "%s, code=%u",
                          name, static_cast<unsigned>(reply[0]), static_cast<unsigned>(reply[1] & 0x7F),
                          static_cast<unsigned>(FrameWord(request + 2)), number,
                          ModbusExceptionText(out.exceptionCode).c_str(), static_cast<unsigned>(out.exceptionCode)));
        return out;
    }

    switch (out.mismatch) {
        case MismatchReason::WriteEchoDiffers:
            LogMessage(LogError, Format("ERROR: %s packets mismatch: write reply does not echo register %u, value %u "
                                        "(reply length %u)",
                                        name, static_cast<unsigned>(FrameWord(request + 2)),
                                        static_cast<unsigned>(FrameWord(request + 4)), static_cast<unsigned>(length)));
            break;
        case MismatchReason::ByteCountDiffers: {
            const unsigned count = FrameWord(request + 4);
            // The whole reply length for this function and count, less the address, function, byte
            // count and two CRC bytes. For 03 with 10 registers, a 25-byte reply leaves 20 data
            // bytes.
            const unsigned expected = static_cast<unsigned>(ReplyLengthFor(request[1], static_cast<uint16_t>(count)) - 5);
            LogMessage(LogError, Format("ERROR: %s packets mismatch: requested registers count %u, data bytes count "
                                        "expected %u, data bytes count in answer %u",
                                        name, count, expected, static_cast<unsigned>(reply[2])));
            break;
        }
        case MismatchReason::LengthDiffers:
            LogMessage(LogError, Format("ERROR: %s packets mismatch: data bytes count in answer %u, reply length %u",
                                        name, static_cast<unsigned>(reply[2]), static_cast<unsigned>(length)));
            break;
        // These reasons get no line of their own here.
        case MismatchReason::None:
        case MismatchReason::ExceptionShape:
        case MismatchReason::AddressOrFunction:
            break;
    }
    return out;
}

}  // namespace nlt
