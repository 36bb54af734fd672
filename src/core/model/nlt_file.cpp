/*
 * Reads and writes the document stream, and the tag, device and setting records it shares with the
 * OPC-server files. It also keeps the named device settings in step with the device record.
 * ReadDocumentFile and WriteDocumentFile follow the same order: version, tag count, header value,
 * tag records, device records, named settings, and in version 115 one format record per tag. Each
 * read/write pair must mirror the other field for field. Settings are applied to the device as
 * they are read, so maxRequestSize and networkFraming come from the settings and not from the
 * device record.
 */
#include "model/nlt_file.h"

#include "model/tag_format.h"

#include <algorithm>
#include <cstdlib>

#include "log/log.h"
#include "text/encoding.h"

namespace nlt {

namespace {

// Smallest stream sizes of the records. Up-front reservations are bounded by
// the bytes left in the stream, counted at the larger of these and the size of
// the record in memory, so a hostile count never costs more than the file holds.
constexpr std::size_t kMinTagRecordBytes = 46;
// One step in the stream: auxInt (4 bytes), operation (1) and operand (8).
constexpr std::size_t kStepBytes = 13;
// A setting in the stream is a name string followed by a value string.
constexpr std::size_t kMinSettingBytes = 2;

// A tag's format record of a version-115 file; a value no version knows is a
// damaged file.
void ReadTagFormat(Archive& ar, opcTagInfo& tag) {
    // The format record's four bytes come in this order, then a register count; WriteDocumentFile
    // writes the same order.
    const uint8_t format = ar.ReadU8();
    const uint8_t order = ar.ReadU8();
    const uint8_t textRegisters = ar.ReadU8();
    const uint8_t display = ar.ReadU8();
    // Each byte is checked against the last member of its enum, so a bad record throws before any
    // field of tag is changed.
    if (format > static_cast<uint8_t>(ValueFormat::Text) || order > static_cast<uint8_t>(WordOrder::DCBA) ||
        display > static_cast<uint8_t>(DisplayBase::Binary))
        throw ArchiveError("unknown value format");
    tag.format = static_cast<ValueFormat>(format);
    tag.wordOrder = static_cast<WordOrder>(order);
    tag.display = static_cast<DisplayBase>(display);
    tag.textRegisters = textRegisters;
    // A Text value needs from 1 to kMaxTextRegisters registers; other formats are not checked on
    // textRegisters here.
    if (tag.format == ValueFormat::Text && (textRegisters == 0 || textRegisters > kMaxTextRegisters))
        throw ArchiveError("text of no registers or more than a read carries");
    const uint8_t count = ar.ReadU8();
    // A count of 0 is accepted for any tag and means no stored value. A non-zero count must equal
    // the register size of a non-legacy format, so a legacy tag carrying registers, or a value cut
    // short, throws.
    if (count != 0 && (!tag.HasFormat() || count != FormatRegisters(tag.format, tag.textRegisters)))
        throw ArchiveError("a value of another size than its format");
    // resize drops whatever registers the tag held, so the tag ends with exactly count registers.
    tag.registers.resize(count);
    for (uint16_t& r : tag.registers) r = ar.ReadU16();
}

// The stream order is auxInt, operation, operand, which is not CorrectionInfo's field order. The
// reservation is capped by ReserveLimit, so a huge count allocates nothing up front; the loop
// still reads count steps, and running out of stream is left to the archive's reads.
void ReadSteps(Archive& ar, opcTagInfo& tag) {
    uint32_t count = ar.ReadCount();
    tag.corrections.reserve(ar.ReserveLimit(count, std::max(kStepBytes, sizeof(CorrectionInfo))));
    for (uint32_t i = 0; i < count; ++i) {
        CorrectionInfo step;
        step.auxInt = ar.ReadI32();
        step.operation = ar.ReadU8();
        step.operand = ar.ReadF64();
        tag.corrections.push_back(step);
    }
}

// Writes the count as a signed 32-bit value, then each step in the order ReadSteps expects.
void WriteSteps(Archive& ar, const opcTagInfo& tag) {
    ar.WriteI32(static_cast<int32_t>(tag.corrections.size()));
    for (const CorrectionInfo& step : tag.corrections) {
        ar.WriteI32(step.auxInt);
        ar.WriteU8(step.operation);
        ar.WriteF64(step.operand);
    }
}

}  // namespace

// Reads the fields in stream order, which is not opcTagInfo's declaration order. Fields the stream
// does not carry (index, value, status, writeState, groupIndex, the format fields and others) keep
// what tag held. The reserved byte is read and discarded, and is missing only in Opc113; rawValue
// is present only in Document.
void ReadTagRecord(Archive& ar, TagRecordLayout layout, opcTagInfo& tag) {
    tag.deviceIndex = ar.ReadU8();
    tag.deviceAddress = ar.ReadU8();
    tag.valueType = ar.ReadI16();
    tag.id = ar.ReadI32();
    tag.groupId = ar.ReadI32();
    tag.kind = ar.ReadU8();
    tag.name = ar.ReadString();
    tag.comment = ar.ReadString();
    tag.range = ar.ReadString();
    tag.number = ar.ReadString();
    tag.auxByte1 = ar.ReadU8();
    tag.readFunction = ar.ReadU8();
    tag.address = ar.ReadI32();
    tag.sizeBits = ar.ReadU8();
    tag.writable = ar.ReadU8();
    tag.writeFunction = ar.ReadU8();
    tag.writeAddress = ar.ReadI32();
    tag.auxByte2 = ar.ReadU8();
    tag.auxInt1 = ar.ReadI32();
    tag.priority = ar.ReadU8();
    tag.auxByte3 = ar.ReadU8();
    tag.auxByte4 = ar.ReadU8();
    tag.auxInt2 = ar.ReadI32();
    if (layout != TagRecordLayout::Opc113) (void)ar.ReadU8();  // reserved
    if (layout == TagRecordLayout::Document) tag.rawValue = ar.ReadI32();
    ReadSteps(ar, tag);
}

// Must stay the exact mirror of ReadTagRecord: a field added, dropped or moved on one side shifts
// every later field for the other side. The reserved byte is always written as 0.
void WriteTagRecord(Archive& ar, TagRecordLayout layout, const opcTagInfo& tag) {
    ar.WriteU8(tag.deviceIndex);
    ar.WriteU8(tag.deviceAddress);
    ar.WriteI16(tag.valueType);
    ar.WriteI32(tag.id);
    ar.WriteI32(tag.groupId);
    ar.WriteU8(tag.kind);
    ar.WriteString(tag.name);
    ar.WriteString(tag.comment);
    ar.WriteString(tag.range);
    ar.WriteString(tag.number);
    ar.WriteU8(tag.auxByte1);
    ar.WriteU8(tag.readFunction);
    ar.WriteI32(tag.address);
    ar.WriteU8(tag.sizeBits);
    ar.WriteU8(tag.writable);
    ar.WriteU8(tag.writeFunction);
    ar.WriteI32(tag.writeAddress);
    ar.WriteU8(tag.auxByte2);
    ar.WriteI32(tag.auxInt1);
    ar.WriteU8(tag.priority);
    ar.WriteU8(tag.auxByte3);
    ar.WriteU8(tag.auxByte4);
    ar.WriteI32(tag.auxInt2);
    if (layout != TagRecordLayout::Opc113) ar.WriteU8(0);  // reserved
    if (layout == TagRecordLayout::Document) ar.WriteI32(tag.rawValue);
    WriteSteps(ar, tag);
}

// maxRequestSize and networkFraming are not in this record; they come from named settings that
// ReadDevicesAndSettings applies after the device records.
void ReadDeviceRecord(Archive& ar, opcDeviceInfo& d) {
    d.name = ar.ReadString();
    d.ipAddress = ar.ReadString();
    d.ipPort = ar.ReadU16();
    d.auxByte1 = ar.ReadU8();
    d.deviceIndex = ar.ReadU8();
    d.failureLimit = ar.ReadU8();
    d.auxWord1 = ar.ReadU16();
    d.responseTimeout = ar.ReadU16();
    d.connectionType = ar.ReadU8();
    d.comPort = ar.ReadU8();
    d.baudRate = ar.ReadU32();
    d.stopBits = ar.ReadU8();
    d.parity = ar.ReadU8();
    d.auxByte2 = ar.ReadU8();
    d.auxWord2 = ar.ReadU16();
    d.auxByte3 = ar.ReadU8();
}

// Mirror of ReadDeviceRecord, field for field.
void WriteDeviceRecord(Archive& ar, const opcDeviceInfo& d) {
    ar.WriteString(d.name);
    ar.WriteString(d.ipAddress);
    ar.WriteU16(d.ipPort);
    ar.WriteU8(d.auxByte1);
    ar.WriteU8(d.deviceIndex);
    ar.WriteU8(d.failureLimit);
    ar.WriteU16(d.auxWord1);
    ar.WriteU16(d.responseTimeout);
    ar.WriteU8(d.connectionType);
    ar.WriteU8(d.comPort);
    ar.WriteU32(d.baudRate);
    ar.WriteU8(d.stopBits);
    ar.WriteU8(d.parity);
    ar.WriteU8(d.auxByte2);
    ar.WriteU16(d.auxWord2);
    ar.WriteU8(d.auxByte3);
}

// Names and values are compared byte for byte. The framing value must be exactly one of the two
// known strings; anything else leaves the framing as it was and logs a warning.
void ApplyDeviceSetting(const opcParameter& setting, opcDeviceInfo& device) {
    if (setting.name == kNetworkFramingSetting) {
        if (setting.value == kModbusTcpValue) {
            device.networkFraming = NetworkFraming::ModbusTcp;
        } else if (setting.value == kRtuOverTcpValue) {
            device.networkFraming = NetworkFraming::RtuOverTcp;
        } else {
            LogMessage(LogWarning, std::string("WARNING: unknown ") + kNetworkFramingSetting + " value '" +
                                       Cp1251ToUtf8(setting.value) + "', keeping " +
                                       NetworkFramingName(device.networkFraming));
        }
        return;
    }
    // Any other setting name stays in the document but changes nothing on the device.
    if (setting.name != kMaxRequestsSizeSetting) return;
    const std::string& v = setting.value;
    auto comma = v.find(',');
    // Without a comma, or with the comma first or last, the setting is ignored without a log line.
    // Only the first comma counts: "4,2,3" gives after = "2,3" and a size of 2.
    if (comma == std::string::npos || comma == 0 || comma + 1 >= v.size()) return;
    std::string after = v.substr(comma + 1);
    // atoi: blanks, sign, digits up to the first other character, 0 without any.
    int number = static_cast<int>(std::strtol(after.c_str(), nullptr, 10));
    // The cast keeps the low 16 bits: "x,70000" gives 4464, "x,-1" gives 65535, and text with no
    // leading digits, such as "x,abc", gives 0.
    device.maxRequestSize = static_cast<uint16_t>(number);
    // Logs the text after the comma as stored, not the number that was kept.
    LogMessage(LogInfo, "Установка параметра: максимальный размер всех запросов: " + Cp1251ToUtf8(after));
}

// Searches from the end, so the last duplicate is the one changed and earlier ones stay. Returns
// false only when that last one already holds the value, which lets callers tell whether the
// document changed.
bool SetNamedSetting(std::vector<opcParameter>& settings, const std::string& name, const std::string& value) {
    const auto named = [&](const opcParameter& p) { return p.name == name; };
    const auto last = std::find_if(settings.rbegin(), settings.rend(), named);
    if (last == settings.rend()) {
        settings.push_back(opcParameter{name, value});
        return true;
    }
    if (last->value == value) return false;
    last->value = value;
    return true;
}

bool RemoveNamedSetting(std::vector<opcParameter>& settings, const std::string& name) {
    // Removes every duplicate; erase_if returns how many were removed, so false means there was
    // none.
    return std::erase_if(settings, [&](const opcParameter& p) { return p.name == name; }) != 0;
}

namespace {

// Strips spaces and tabs at both ends, then accepts digits only: a sign, an inner blank or
// all-blank text gives nullopt, and leading zeros pass. The bound is checked after each digit, so
// the value never exceeds max*10+9. With max 125, " 250\t" gives 2, then 25, then 250 > 125, so
// nullopt.
std::optional<unsigned> ParseNumber(const std::string& text, unsigned max) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    // Cannot wrap to 0, because first already found a non-blank character.
    const size_t end = text.find_last_not_of(" \t") + 1;
    unsigned value = 0;
    for (size_t i = first; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        if (value > max) return std::nullopt;
    }
    return value;
}

}  // namespace

// Scans every setting in order, so the last valid one wins. An invalid one neither clears an
// earlier value nor hides a later one: "50", "abc", "70" give 70 and one warning for "abc".
std::optional<unsigned> NamedNumberSetting(const std::vector<opcParameter>& settings, const char* name, unsigned max) {
    std::optional<unsigned> found;
    for (const opcParameter& p : settings) {
        if (p.name != name) continue;
        if (auto v = ParseNumber(p.value, max)) {
            found = v;
        } else {
            LogMessage(LogWarning, std::string("WARNING: setting ") + name + " \"" + Cp1251ToUtf8(p.value) +
                                       "\" ignored: expected a number from 0 to " + std::to_string(max));
        }
    }
    return found;
}

// Sets the field and the setting together, so a saved and reloaded document gets the same framing
// back through ApplyDeviceSetting.
void SetNetworkFraming(DocumentContent& doc, NetworkFraming framing) {
    doc.device.networkFraming = framing;
    SetNamedSetting(doc.parameters, kNetworkFramingSetting,
                    framing == NetworkFraming::RtuOverTcp ? kRtuOverTcpValue : kModbusTcpValue);
}

const char* NetworkFramingName(NetworkFraming framing) {
    return framing == NetworkFraming::RtuOverTcp ? "Modbus RTU over TCP" : "Modbus TCP";
}

// Each device record is read into a fresh default record that then replaces doc.device, so the
// last record wins and fields it does not carry go back to their defaults. With no device records,
// doc.device stays as it was. Settings are appended and each is applied right after it is read, so
// with duplicate framing settings the last known value wins.
uint32_t ReadDevicesAndSettings(Archive& ar, DocumentContent& doc) {
    uint32_t devices = ar.ReadCount();
    for (uint32_t i = 0; i < devices; ++i) {
        opcDeviceInfo d;
        ReadDeviceRecord(ar, d);
        doc.device = d;
    }
    uint32_t settings = ar.ReadCount();
    // The reservation is added to the settings doc already holds, since new ones are appended.
    doc.parameters.reserve(doc.parameters.size() +
                           ar.ReserveLimit(settings, std::max(kMinSettingBytes, sizeof(opcParameter))));
    for (uint32_t i = 0; i < settings; ++i) {
        opcParameter p;
        p.name = ar.ReadString();
        p.value = ar.ReadString();
        doc.parameters.push_back(p);
        ApplyDeviceSetting(doc.parameters.back(), doc.device);
    }
    return devices;
}

// The same count-then-pairs layout that ReadDevicesAndSettings reads.
void WriteSettings(Archive& ar, const DocumentContent& doc) {
    ar.WriteI32(static_cast<int32_t>(doc.parameters.size()));
    for (const opcParameter& p : doc.parameters) {
        ar.WriteString(p.name);
        ar.WriteString(p.value);
    }
}

// True when any tag has something version 114 cannot hold: a non-legacy format, or a display other
// than decimal.
bool NeedsFormatsVersion(const DocumentContent& doc) {
    return std::any_of(doc.tags.begin(), doc.tags.end(), [](const opcTagInfo& tag) {
        return tag.HasFormat() || tag.display != DisplayBase::Decimal;
    });
}

bool ReadDocumentFile(Archive& ar, DocumentContent& doc) {
    const int32_t version = ar.ReadI32();
    // An unknown version stops before anything is read into doc.
    if (version != kDocumentVersion && version != kFormatsDocumentVersion) {
        LogMessage(LogFatal, kUnsupportedVersionText);
        return false;
    }
    uint32_t count = ar.ReadCount();
    doc.headerValue = ar.ReadI32();
    // Capped the same way as in ReadSteps; tags doc already holds stay in front of the new ones.
    doc.tags.reserve(doc.tags.size() + ar.ReserveLimit(count, std::max(kMinTagRecordBytes, sizeof(opcTagInfo))));
    for (uint32_t i = 0; i < count; ++i) {
        opcTagInfo tag;
        ReadTagRecord(ar, TagRecordLayout::Document, tag);
        doc.tags.push_back(std::move(tag));
    }
    // The returned device count is not used here; WriteDocumentFile always writes 1.
    ReadDevicesAndSettings(ar, doc);
    if (version == kFormatsDocumentVersion) {
        // The format records follow the settings, one per tag read above and in the same order.
        // first skips tags doc held before, since exactly count tags were just appended.
        const size_t first = doc.tags.size() - count;
        for (uint32_t i = 0; i < count; ++i) ReadTagFormat(ar, doc.tags[first + i]);
    }
    return true;
}

void WriteDocumentFile(Archive& ar, const DocumentContent& doc) {
    // The version follows the tags, so a document with no formats and only decimal displays stays
    // readable as version 114.
    const bool formats = NeedsFormatsVersion(doc);
    ar.WriteI32(formats ? kFormatsDocumentVersion : kDocumentVersion);
    ar.WriteI32(static_cast<int32_t>(doc.tags.size()));
    ar.WriteI32(doc.headerValue);
    for (const opcTagInfo& tag : doc.tags) WriteTagRecord(ar, TagRecordLayout::Document, tag);
    // The device count is always 1, because the document holds one device.
    ar.WriteI32(1);
    WriteDeviceRecord(ar, doc.device);
    WriteSettings(ar, doc);
    // The same order that ReadTagFormat reads: format, word order, text registers, display,
    // register count, registers.
    if (formats)
        for (const opcTagInfo& tag : doc.tags) {
            ar.WriteU8(static_cast<uint8_t>(tag.format));
            ar.WriteU8(static_cast<uint8_t>(tag.wordOrder));
            ar.WriteU8(tag.textRegisters);
            ar.WriteU8(static_cast<uint8_t>(tag.display));
            // The document's value of a format parameter: all its registers, or none.
            const bool whole = tag.HasFormat() && static_cast<int>(tag.registers.size()) ==
                                                      FormatRegisters(tag.format, tag.textRegisters);
            // A registers vector of any other length is written as 0, meaning no value, so the
            // reader never meets a count it rejects.
            ar.WriteU8(whole ? static_cast<uint8_t>(tag.registers.size()) : 0);
            if (whole)
                for (uint16_t r : tag.registers) ar.WriteU16(r);
        }
}

}  // namespace nlt
