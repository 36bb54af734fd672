/*
 * Builds the per-device logging context and writes the fixed-form log lines written around an
 * exchange. Most functions check their level with LogEnabled before formatting anything. The
 * malformed-MBAP-header error is formatted without a level check and is handed straight to
 * LogMessage.
 */
#include "link/frame_log.h"

#include "log/format.h"
#include "log/log.h"
#include "protocol/frames.h"
#include "text/encoding.h"

namespace nlt {

FrameLogContext MakeFrameLogContext(const opcDeviceInfo& device) {
    // CRC lines are turned off only for a network connection using Modbus TCP framing; any other
    // connection or framing keeps them.
    const bool modbusTcp =
        device.connectionType == kConnectionNetwork && device.networkFraming == NetworkFraming::ModbusTcp;
    return FrameLogContext{Cp1251ToUtf8(device.name), device.comPort, !modbusTcp};
}

void LogReadRequest(const FrameLogContext& context, uint8_t device, uint8_t function, uint16_t start,
                    uint16_t count) {
    if (!LogEnabled(LogTrace)) return;
    // The packet length is logged as a fixed 6, whatever the function or count.
    LogMessage(LogTrace, Format("TRACE: %s request data: device %02X, function %02X, start %04X, number %04X, "
                                "packet length %u",
                                context.deviceName.c_str(), device, function, start, count, 6u));
}

void LogWriteRequest(const FrameLogContext& context, uint8_t device, uint8_t function, uint16_t address,
                     uint16_t value) {
    if (!LogEnabled(LogNotice)) return;
    LogMessage(LogNotice, Format("NOTICE: %s send data: device %02X, function %02X, address %04X, value %04X",
                                 context.deviceName.c_str(), device, function, address, value));
}

void LogPacketSent(const FrameLogContext& context, const uint8_t* frame, size_t length) {
    // An empty frame is skipped, which is also what makes reading frame[0] for the Modbus device
    // number below valid.
    if (!LogEnabled(LogDebug) || length == 0) return;
    const char* name = context.deviceName.c_str();
    LogMessage(LogDebug, FormatFrameDump(Format("DEBUG: %s device %s, Modbus device %u, packet sent: ", name,
                                                name, static_cast<unsigned>(frame[0])),
                                         frame, length));
}

void LogMalformedMbapHeader(const FrameLogContext& context, const MbapReplyReader& reader) {
    const MbapHeader& h = reader.Header();
    // Each header field is printed next to the value the reader expected, so a mismatch in
    // transaction or unit shows directly in the line.
    LogMessage(LogError, Format("ERROR: %s packets mismatch: MBAP header transaction %u (expected %u), protocol %u, "
                                "length %u, unit %u (expected %u)",
                                context.deviceName.c_str(), static_cast<unsigned>(h.transactionId),
                                static_cast<unsigned>(reader.ExpectedTransaction()),
                                static_cast<unsigned>(h.protocolId), static_cast<unsigned>(h.length),
                                static_cast<unsigned>(h.unitId), static_cast<unsigned>(reader.ExpectedUnit())));
}

void LogStaleMbapReply(const FrameLogContext& context, uint16_t staleId, uint16_t expectedId) {
    if (!LogEnabled(LogDebug)) return;
    LogMessage(LogDebug, Format("DEBUG: %s stale reply dropped: transaction %u (expected %u)",
                                context.deviceName.c_str(), static_cast<unsigned>(staleId),
                                static_cast<unsigned>(expectedId)));
}

}  // namespace nlt
