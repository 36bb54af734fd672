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
#include "protocol/tag_write.h"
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

// Why the line flags are refused: "the port number must be 1-255", ...;
// empty for None.
const char* LineSettingsErrorText(LineSettingsError error);
// "'TEXT': no host" and the like; empty for None.
std::string HostPortErrorText(HostPortError error, const std::string& text);

// ---- The commands' own sentences: the Russian under Russian, the English
// under English. Each is what follows "nltconfig-cli CMD: " (or the whole
// line on standard output); file, port and parameter names go in as given.

// A usage message with no parts of its own.
enum class Usage {
    OneFile,           // "expects one FILE"
    ExactlyOneFile,    // "expects exactly one FILE"
    AtMostOneFile,     // "expects at most one FILE"
    AFile,             // "expects a FILE"
    FileOrSeveral,     // "expects FILE (or several)"
    InAndOut,          // "expects IN and OUT"
    DocAndMap,         // "expects DOC and MAP.csv"
    OneMap,            // "expects one MAP.csv"
    OutputDocument,    // "expects --output DOC.nlt"
    ValueOrSeveral,    // "expects VALUE (or several)"
    NoFile,            // "takes no FILE"
    PortOrHostRequired,     // "--port COMn|PATH or --host HOST[:PORT] is required"
    PortOrHostNotOnNetwork, // ... ": the document's device is not on the network"
    PortOrHost,             // "give --port COMn|PATH or --host HOST[:PORT]"
    PortPath,               // "--port expects COMn or a device path"
    HostPortRange,          // "--host: the port must be 1-65535"
    RtuOverTcpNotPort,      // "--rtu-over-tcp goes with a device on the network, not --port"
    PassesOrSeconds,        // "give either --passes or --seconds"
    OutputOneFile,          // "--output names one file: ..."
    OutputDirFolder,        // "--output-dir expects a folder"
    OutputNlt,              // "--output must name a .nlt file"
    OutputDocumentFile,     // "--output must name a document file (.nlt)"
    CsvFileName,            // "--csv expects a file name"
    JournalFile,            // "--journal expects a file"
    MonitorSerialOnly,      // "monitor listens to a serial line: give --port, not --host"
    ListenerFlags,          // "--address, --read-gap, ... do not apply to a listener"
    OnePlace,               // "give one of --pty, --port PATH or --tcp [ADDR:]PORT"
    RegistersN,             // "--registers expects N"
    RegistersTwice,         // "--registers given twice"
    FormatOnBits,           // "--format goes with functions 3 and 4: ..."
    FormatOnCoils,          // "--format goes with registers: a coil is 0 or 1"
    TextOneValue,           // "--format text takes one VALUE"
    CoilsPerWrite,          // "at most 1968 coils in one write"
    RegistersPerWrite,      // "at most 123 registers in one write"
    ReadPast65535,          // "the registers read pass 65535"
    WritePast65535,         // "the registers written pass 65535"
    LangNeedsValue,         // "--lang needs a value (ru or en)"
    // What an option takes; GotText follows with what was given.
    ValueNumber,    // "--value expects a number"
    ParityNames,    // "--parity expects none, odd or even"
    StopBitsNames,  // "--stop-bits expects 1, 1.5 or 2"
    TcpListen,      // "--tcp expects [ADDR:]PORT"
    AddressesRange, // "--addresses expects A-B with A <= B"
    FormatNames,    // "--format expects int16, ..., hex or binary"
    OrderNames,     // "--order expects ABCD, CDAB, BADC or DCBA"
    CoilValue,      // "a coil's VALUE is 0 or 1"
};
const char* UsageText(Usage usage);
// ", got 'TEXT'" after a Usage that says what an option takes.
std::string GotText(const std::string& given);
// "--id needs a value"
std::string NeedsValueText(const std::string& option);
// "unknown option --x"
std::string UnknownOptionText(const std::string& option);
// "--id expects an integer from 1 to 255, got 'x'"
std::string ExpectsIntegerText(const std::string& option, long long lo, long long hi, const std::string& given);
// "--id ID is required"
std::string RequiredText(const std::string& what);
// "give either --port or --host, not both" ("give --yes or --no, not both"
// without `either`).
std::string NotBothText(const std::string& one, const std::string& other, bool either);
// "--retries goes with --yes"
std::string GoesWithText(const std::string& option, const std::string& with);
// "--lang must be ru or en, not 'de'"
std::string LanguageNameText(const std::string& given);
// "unknown command 'x' (see --help)"
std::string UnknownCommandText(const std::string& name);
// "--count of a text is its registers, at most 64"
std::string TextRegistersText(int most);
// "VALUE 'x': not a number of the format", ...
std::string ValueWordsText(const std::string& value, ValueTextError error);
// "with several FILEs, --live goes after the FILE of its device"
std::string DeviceOptionPlaceText(const std::string& option);
// "a.scf: its name cannot name a .nlt file in --output-dir"
std::string OutputDirNameText(const std::string& file);
// "two documents would be written to DIR/a.nlt"
std::string TwoDocumentsText(const std::string& path);

// "x.txt: file type is not known (the name must contain .nlt or .scf)"
std::string UnknownFileTypeText(const std::string& path);
// "x.nlt: not a document (.nlt) or OPC-server configuration (.scf)"
std::string NotADocumentText(const std::string& path);
// What a job talks to: "port COM3", "host 10.0.0.7:502".
std::string PortTargetText(const std::string& port);
std::string HostTargetText(const std::string& hostAndPort);
// "output lost: CAUSE"; the cause when none is known.
std::string OutputLostText(const std::string& cause);
const char* StandardOutputErrorText();

// write: "a.nlt: no parameter with id 7"
std::string NoParameterText(const std::string& file, int id);
// "parameter 3 (NAME)", which the write's refusals start with.
std::string ParameterText(int id, const std::string& name);
// "parameter 3 (NAME) is read-only"
std::string ReadOnlyText(int id, const std::string& name);
// "parameter 3 (NAME): WHY, nothing written"
std::string NothingWrittenText(int id, const std::string& name, const std::string& why);
// Why a parameter's write is refused before sending (the core's refusal, worded).
std::string WriteRefusalText(const opcTagInfo& tag, TagWriteRefusal refusal);

// pull
std::string PullStoppedText(const std::string& out);
std::string PullUnreadText(int unread, const std::string& out);
std::string PullNothingReadText(const std::string& out);
std::string PullDoneText(int read, const std::string& out);
std::string NotAFolderText(const std::string& path);
// A --output-dir folder that could not be made, and why.
std::string FolderNotMadeText(const std::string& path, const std::string& why);

// upload --changed: "unchanged 3 (the device already held them)"
std::string UnchangedText(int unchanged);

// diff: "7 (NAME): document 5, device 6"
std::string DifferenceText(int id, const std::string& name, const std::string& document, const std::string& device);
// A document that could not be read, in place of its parameters.
const char* FileNotReadText();

// scan
// "9600 baud, parity none, 1 stop bit"
std::string ScanSettingText(const ScanSetting& setting);
// "found: PORT, address 5, SETTING: REPLY" (no setting on the network: empty)
std::string ScanFoundText(const std::string& port, unsigned address, const std::string& setting,
                          const std::string& reply);
// "PORT: SETTING (2/12), address 17, found 0, at most 40s left"
std::string ScanProgressText(const std::string& port, const std::string& setting, size_t index, size_t total,
                             unsigned address, size_t found, long long secondsLeft);
// "noise: PORT, SETTING: 3 garbled replies"
std::string ScanNoiseText(const std::string& port, const std::string& setting, unsigned long long replies);
// "done: 1 device(s) found, 40 probes in 1.2 s" ("stopped: ..." when stopped)
std::string ScanSummaryText(bool stopped, size_t found, unsigned long long probes, double seconds);

// monitor and poll: "FILE: recording stopped: CAUSE"
std::string RecordingStoppedText(const std::string& path, const std::string& cause);
// "listening to /dev/ttyUSB0 at 9600 baud, parity none, 1 stop bit; Ctrl+C ends"
// (parity and stop bits as the line settings' codes)
std::string ListeningText(const std::string& path, unsigned baud, uint8_t parity, uint8_t stopBits);

// simulate
std::string SameAddressText(const std::string& one, const std::string& other, unsigned address);
std::string GoneText(const std::string& path);

// poll's table and counters.
enum class PollWord { Group, Address, Name, Value, Status, Ok, Error, LinkUp, LinkDown, PortDown };
const char* PollWordText(PollWord word);
// A counter's label by the counter's index (CounterFramesSent, ...).
const char* CounterLabelText(int counter);
// "... 12 more"
std::string MoreRowsText(size_t more);

// plan
std::string PlanSummaryText(size_t requests, size_t polled, unsigned maxRequestSize, unsigned readGap);
std::string PlanRequestText(const std::string& device, size_t index, unsigned address, unsigned function,
                            unsigned start, unsigned count, unsigned priority);
const char* PlanTagsText();
const char* PlanJoinedText();

}  // namespace nlt::cli
