// The document file (.nlt, stream version 114) and the records it shares with
// the OPC-server configuration files. The functions here neither lock the
// document nor catch archive errors: a caller that shares the document with a
// worker holds doc.Mutex() around them (LoadDocument and SaveDocument do).
#pragma once

#include <string_view>

#include "model/archive.h"
#include "model/document.h"
#include "model/file_error.h"

namespace nlt {

inline constexpr int32_t kDocumentVersion = 114;
// A document whose parameters use value formats or a display other than the
// files' own: version 114's stream, then, after the settings, one record per
// tag: format, word order, text registers, display (a byte each), and the
// document's value of a format parameter (a byte counting its registers, 0
// for none, then each register as 16 bits). A reader of version 114 refuses
// the file as a newer version instead of misreading it.
inline constexpr int32_t kFormatsDocumentVersion = 115;
inline constexpr const char* kMaxRequestsSizeSetting = "DEVICE_MAX_REQUESTS_SIZE";
// Which framing a network device uses: kModbusTcpValue (also when the setting
// is absent) or kRtuOverTcpValue.
inline constexpr const char* kNetworkFramingSetting = "DEVICE_NETWORK_FRAMING";
inline constexpr const char* kModbusTcpValue = "MODBUS_TCP";
inline constexpr const char* kRtuOverTcpValue = "RTU_OVER_TCP";

// Which fields of a tag record a stream carries.
enum class TagRecordLayout {
    Document,  // fields 1-23, reserved byte, rawValue, steps (.nlt)
    Opc114,    // fields 1-23, reserved byte, steps
    Opc113,    // fields 1-23, steps
};

// Reads a version-114 or 115 document stream into doc, which is expected to
// be new. Another version: logs kUnsupportedVersionText at level 0, reads nothing more
// and returns false. Throws ArchiveError / ArchiveEndOfFile; the records read
// completely before the error stay in doc.
bool ReadDocumentFile(Archive& ar, DocumentContent& doc);
// Writes doc as a version-114 document stream (device count 1); as version 115
// when a tag has a value format or a display other than decimal.
bool NeedsFormatsVersion(const DocumentContent& doc);
void WriteDocumentFile(Archive& ar, const DocumentContent& doc);

// Shared record codecs. Reading starts from whatever `tag`/`device` holds
// (callers pass default records) and fills the fields the stream carries.
void ReadTagRecord(Archive& ar, TagRecordLayout layout, opcTagInfo& tag);
void WriteTagRecord(Archive& ar, TagRecordLayout layout, const opcTagInfo& tag);
void ReadDeviceRecord(Archive& ar, opcDeviceInfo& device);
void WriteDeviceRecord(Archive& ar, const opcDeviceInfo& device);

// The tail shared by both formats, read after the tag records: the device
// records (the last one wins) and the named settings, each setting followed by
// the "DEVICE_MAX_REQUESTS_SIZE" rule. Returns how many device records the
// file held.
uint32_t ReadDevicesAndSettings(Archive& ar, DocumentContent& doc);
void WriteSettings(Archive& ar, const DocumentContent& doc);

// "DEVICE_MAX_REQUESTS_SIZE" with a value "a,b" (comma neither first nor last)
// sets device.maxRequestSize to atoi(b) modulo 65536 and logs it at level 4.
// "DEVICE_NETWORK_FRAMING" sets device.networkFraming; another value than the
// two known ones leaves it unchanged and logs a level-2 warning.
void ApplyDeviceSetting(const opcParameter& setting, opcDeviceInfo& device);

// Gives the last setting called `name` the value `value`, or appends one when
// there is none. Returns true when the settings changed.
bool SetNamedSetting(std::vector<opcParameter>& settings, const std::string& name, const std::string& value);
// Removes every setting called `name`; true when there was one.
bool RemoveNamedSetting(std::vector<opcParameter>& settings, const std::string& name);
// The last setting called `name` that holds a whole number from 0 to `max`
// (blanks around it allowed); a level-2 line for each one that does not.
std::optional<unsigned> NamedNumberSetting(const std::vector<opcParameter>& settings, const char* name, unsigned max);

// Sets doc.device.networkFraming and records it in the document's settings:
// the last "DEVICE_NETWORK_FRAMING" setting is changed, or one is appended.
// Caller holds doc.Mutex() when the document is shared.
void SetNetworkFraming(DocumentContent& doc, NetworkFraming framing);
// "Modbus TCP" or "Modbus RTU over TCP", for logs and listings.
const char* NetworkFramingName(NetworkFraming framing);

}  // namespace nlt
