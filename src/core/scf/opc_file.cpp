#include "scf/opc_file.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "log/log.h"
#include "model/nlt_file.h"

namespace nlt {

namespace {

constexpr std::size_t kMinOpcTagRecordBytes = 46;

}  // namespace

bool ReadOpcConfiguration(Archive& ar, DocumentContent& doc, const std::string& path) {
    int32_t version = ar.ReadI32();
    if (version != kOpcVersion114 && version != kOpcVersion113) {
        LogMessage(LogFatal, kUnsupportedVersionText);
        return false;
    }
    const TagRecordLayout layout = version == kOpcVersion114 ? TagRecordLayout::Opc114 : TagRecordLayout::Opc113;
    uint32_t count = ar.ReadCount();
    doc.headerValue = ar.ReadI32();
    doc.tags.reserve(doc.tags.size() + ar.ReserveLimit(count, std::max(kMinOpcTagRecordBytes, sizeof(opcTagInfo))));
    for (uint32_t i = 0; i < count; ++i) {
        opcTagInfo tag;
        ReadTagRecord(ar, layout, tag);
        doc.tags.push_back(std::move(tag));
    }
    // A document describes one device: the last record wins, and the loss of
    // the others is said, not silent.
    if (const uint32_t devices = ReadDevicesAndSettings(ar, doc); devices > 1)
        LogMessage(LogError, "ERROR: " + path + " holds " + std::to_string(devices) + " device records: " +
                                 std::to_string(devices - 1) + " dropped, the document keeps the last one");
    LogMessage(LogInfo, "Загрузка конфигурации " + path + " завершена.");
    return true;
}

opcDeviceInfo OpcExportDevice(const opcDeviceInfo& documentDevice) {
    opcDeviceInfo d;
    d.name = "COM-\xEF\xEE\xF0\xF2";  // "COM-порт" in code page 1251
    d.ipAddress = "";
    d.ipPort = 0;
    d.auxByte1 = 0;
    d.deviceIndex = 0;
    d.failureLimit = 1;
    d.auxWord1 = 100;
    d.responseTimeout = 1000;
    d.connectionType = kConnectionSerial;
    d.comPort = 1;
    d.baudRate = 115200;
    d.stopBits = 0;
    d.parity = 0;
    d.auxByte2 = 0;
    d.auxWord2 = 100;
    d.auxByte3 = 0;
    if (documentDevice.connectionType == kConnectionNetwork) {
        d.connectionType = kConnectionNetwork;
        d.ipAddress = documentDevice.ipAddress;
        d.ipPort = documentDevice.ipPort;
    }
    return d;
}

void WriteOpcConfiguration(Archive& ar, const DocumentContent& doc) {
    if (!ar.IsStoring()) return;
    const opcDeviceInfo device = OpcExportDevice(doc.device);

    // One group record per run of equal groupIndex, numbered in run order.
    std::vector<opcTagInfo> groups;
    // A tag names the first group record made for its group number. When the
    // numbers appear as 0, 1, 2, ... (groups numbered after reading a file whose
    // group records come first) that is 10000 + groupIndex; for any other order
    // it still names a group record carrying the tag's own group name.
    std::unordered_map<uint8_t, int32_t> firstRun;
    bool havePrevious = false;
    uint8_t previous = 0;
    for (const opcTagInfo& tag : doc.tags) {
        if (havePrevious && tag.groupIndex == previous) continue;
        opcTagInfo group;
        group.id = kOpcGroupIdBase + static_cast<int32_t>(groups.size());
        group.groupId = 0;
        group.kind = kKindGroup;
        group.name = tag.groupName;
        group.deviceIndex = 0xFF;
        group.groupIndex = kNoGroup;
        firstRun.emplace(tag.groupIndex, static_cast<int32_t>(groups.size()));
        groups.push_back(std::move(group));
        previous = tag.groupIndex;
        havePrevious = true;
    }

    ar.WriteI32(kOpcVersion113);
    ar.WriteI32(static_cast<int32_t>(groups.size() + doc.tags.size()));
    ar.WriteI32(kOpcExportHeaderValue);

    int32_t nextFreeId = kOpcFreeIdBase;
    auto writeRecord = [&](opcTagInfo rec) {
        rec.deviceIndex = device.deviceIndex;
        if (rec.id == 0) rec.id = nextFreeId++;
        rec.groupId = rec.groupIndex == kNoGroup ? 0 : kOpcGroupIdBase + firstRun.at(rec.groupIndex);
        rec.kind = rec.kind == kKindGroup ? kKindGroup : kKindPolled;
        rec.auxByte2 = 0;
        rec.auxInt1 = 1;
        rec.priority = 0;
        rec.auxInt2 = 0;
        WriteTagRecord(ar, TagRecordLayout::Opc113, rec);
    };
    for (const opcTagInfo& g : groups) writeRecord(g);
    for (const opcTagInfo& t : doc.tags) writeRecord(t);

    ar.WriteI32(1);
    WriteDeviceRecord(ar, device);
    WriteSettings(ar, doc);
}

std::vector<std::string> OpcUnsupportedParameters(const std::vector<opcTagInfo>& tags) {
    std::vector<std::string> names;
    for (const opcTagInfo& t : tags)
        if (t.kind != kKindGroup && (t.HasFormat() || t.display != DisplayBase::Decimal)) names.push_back(t.name);
    return names;
}

}  // namespace nlt
