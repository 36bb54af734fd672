// The sentences the command line shows for what the core reports as values,
// in Russian and in English. The language is chosen once, before a command
// runs: --lang, else the locale variables (text/language.h).
#pragma once

#include <string>
#include <vector>

#include "docio/register_map.h"
#include "jobs/jobs.h"
#include "jobs/bus_scan.h"
#include "jobs/read_pass.h"
#include "jobs/upload.h"
#include "jobs/write_verify.h"
#include "link/link_error.h"
#include "link/tcp_socket.h"
#include "model/line_settings.h"
#include "model/value_codec.h"
#include "session/write_handover.h"
#include "text/language.h"

namespace nlt::cli {

void SetLanguage(UiLanguage language);
UiLanguage Language();

// "Запись параметров завершена успешно" / "Parameter upload completed successfully", ...
const char* UploadEndText(UploadEnd end);
// The upload's read-back: "verified 3 of 4" / "проверено 3 из 4".
std::string VerifiedText(int verified, int checked);
// A parameter the upload's read-back did not confirm, after "ID (NAME): "
// (register values): "written 900, the device holds 0", ...
std::string ReadBackProblemText(const ReadBack& problem);
// How a single write ended, after "ID (NAME): ": "written", "not verified (no
// answer to the read-back)", "written in part: the device holds V", ...;
// `held` is what the device holds as the grid shows it (Differs, WrittenInPart).
std::string WriteOutcomeText(const WriteResult& result, const std::string& held);
// A single write that a stop ended before it was settled.
const char* WriteStoppedText();

// The Yes/No question (or the message) a job asks.
const char* JobQuestionText(JobQuestion::Kind kind);
// Why a link could not be opened or was lost, without a trailing full stop.
const char* LinkErrorMessage(LinkError error);
// The line that could not be opened, then why: "/dev/ttyUSB0: port busy: ...";
// empty when it opened.
std::string ScanErrorMessage(const ScanResult& result);
// Why a parameter was not read: "no answer", "the device refused: illegal data
// address (02)", ...; empty when it was read.
std::string TagUnreadMessage(const TagRead& read);
// A register map's row that cannot be read: "line 5: column \"address\": \"x\"
// is no value of this column", ...
std::string RegisterMapErrorText(const RegisterMapError& error);
// The group of a register map's row that names none: "Параметры" / "Parameters".
const char* DefaultGroupNameText();
// The items of a register run, in a message: "register" / "registers",
// "bit" / "bits".
const char* RangeItemsText(bool bits, bool several);
// A register run's write refused before sending (device 255 on RTU framing).
const char* RangeNotSentText();
// An output file whose name selects no known type.
const char* UnknownExportTypeText();
// The refusal of a value edit before anything was sent (TagNotFound,
// ConversionFailed); empty for the others, which the write command words itself.
const char* WriteHandOverText(WriteHandOverResult result);
// What a parameter holds, for a refused value: "Допустимо от -40 до 150 с
// шагом 1." / "Allowed from -40 to 150 in steps of 1."
std::string ValueRangeText(const ValueRange& range);
// Why a typed value is not one a parameter with a value format can take:
// "Не число формата float32." / "Not a number of format float32.", ...
std::string ValueTextErrorMessage(ValueTextError error, const opcTagInfo& tag);
// The OPC server's file refused: "the OPC server's file cannot carry the value
// formats of: A, B; nothing written" (names in UTF-8).
std::string OpcExportRefusedText(const std::vector<std::string>& namesUtf8);

// The command line's own usage messages, English in both languages.
// "the port number must be 1-255", ...; empty for None.
const char* LineSettingsErrorText(LineSettingsError error);
// "'TEXT': no host" and the like; empty for None.
std::string HostPortErrorText(HostPortError error, const std::string& text);

}  // namespace nlt::cli
