// TelmarOPC configuration files (.scf): read in stream versions 114 and 113,
// written in version 113. Like the document file functions these neither lock
// the document nor catch archive errors.
#pragma once

#include <vector>

#include <string>

#include "model/archive.h"
#include "model/document.h"

namespace nlt {

inline constexpr int32_t kOpcVersion114 = 114;
inline constexpr int32_t kOpcVersion113 = 113;
inline constexpr int32_t kOpcExportHeaderValue = 40001;
inline constexpr int32_t kOpcGroupIdBase = 10000;
inline constexpr int32_t kOpcFreeIdBase = 20001;

// Reads an OPC-server configuration into doc, which is expected to be new. A
// version other than 114 or 113 logs the unsupported-version line at level 0,
// reads nothing more and returns false. The document keeps the last device
// record; a file with several logs at level 1 how many were dropped. On
// success logs "Загрузка конфигурации <path> завершена." at level 4 (path as
// given, UTF-8). Throws ArchiveError /
// ArchiveEndOfFile; records read completely before the error stay in doc.
bool ReadOpcConfiguration(Archive& ar, DocumentContent& doc, const std::string& path);

// Writes doc as a version-113 OPC-server configuration: one group record per
// run of equal groupIndex, the tags, a fixed serial device, the settings. The
// document is not changed.
void WriteOpcConfiguration(Archive& ar, const DocumentContent& doc);

// The device record an export carries: a fixed serial device, or for a
// document whose device is on the network (connectionType 100) the same
// record with connection type 100 and the document's address and port.
opcDeviceInfo OpcExportDevice(const opcDeviceInfo& documentDevice);

// The parameters the OPC server's file cannot carry: a value format, or a
// display other than decimal. Their names (code page 1251), in document order.
std::vector<std::string> OpcUnsupportedParameters(const std::vector<opcTagInfo>& tags);

}  // namespace nlt
