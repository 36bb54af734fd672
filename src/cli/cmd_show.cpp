// nltconfig-cli show FILE [--json]: prints everything a document or OPC-server
// configuration holds, with each tag's engineering value.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "commands.h"
#include "tag_value.h"
#include "docio/docio.h"
#include "json.h"
#include "link/tcp_socket.h"
#include "model/value_codec.h"
#include "model/nlt_file.h"
#include "model/poll_period.h"
#include "session/open_document.h"
#include "text/encoding.h"
#include "texts.h"

namespace nlt::cli {

namespace {

// A field value as shown: an integer, a real, or a UTF-8 text.
using FieldValue = std::variant<int64_t, double, std::string>;
// One named field with its displayed value, shared by the JSON and readable listings so both show
// the same names in the same order.
struct Field {
    const char* name;
    FieldValue value;
};

// Document texts are stored in CP1251 and converted to UTF-8 for output.
std::string Text(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

// The order of this list is the order the device fields appear in both listings.
std::vector<Field> DeviceFields(const opcDeviceInfo& d) {
    return {
        {"connectionType", int64_t{d.connectionType}},
        {"ipAddress", Text(d.ipAddress)},
        {"name", Text(d.name)},
        {"ipPort", int64_t{d.ipPort}},
        {"auxByte1", int64_t{d.auxByte1}},
        {"deviceIndex", int64_t{d.deviceIndex}},
        {"failureLimit", int64_t{d.failureLimit}},
        {"responseTimeout", int64_t{d.responseTimeout}},
        {"stopBits", int64_t{d.stopBits}},
        {"parity", int64_t{d.parity}},
        {"baudRate", int64_t{d.baudRate}},
        {"comPort", int64_t{d.comPort}},
        {"auxWord1", int64_t{d.auxWord1}},
        {"auxWord2", int64_t{d.auxWord2}},
        {"auxByte2", int64_t{d.auxByte2}},
        {"auxByte3", int64_t{d.auxByte3}},
    };
}

// Every field of the tag record, in declaration order (corrections apart).
std::vector<Field> TagFields(const opcTagInfo& t) {
    return {
        {"id", int64_t{t.id}},
        {"index", int64_t{t.index}},
        {"groupId", int64_t{t.groupId}},
        {"name", Text(t.name)},
        {"comment", Text(t.comment)},
        {"range", Text(t.range)},
        {"number", Text(t.number)},
        {"valueType", int64_t{t.valueType}},
        {"deviceAddress", int64_t{t.deviceAddress}},
        {"deviceIndex", int64_t{t.deviceIndex}},
        {"readFunction", int64_t{t.readFunction}},
        {"address", int64_t{t.address}},
        {"sizeBits", int64_t{t.sizeBits}},
        {"rawValue", int64_t{t.rawValue}},
        {"value", t.value},
        {"rawValue16", int64_t{t.rawValue16}},
        {"errorCount", int64_t{t.errorCount}},
        {"status", int64_t{t.status}},
        {"kind", int64_t{t.kind}},
        {"auxByte1", int64_t{t.auxByte1}},
        {"writeFunction", int64_t{t.writeFunction}},
        {"writeAddress", int64_t{t.writeAddress}},
        {"writable", int64_t{t.writable}},
        {"auxByte2", int64_t{t.auxByte2}},
        {"auxInt1", int64_t{t.auxInt1}},
        {"priority", int64_t{t.priority}},
        {"auxByte3", int64_t{t.auxByte3}},
        {"auxByte4", int64_t{t.auxByte4}},
        {"writeState", int64_t{t.writeState}},
        {"auxInt2", int64_t{t.auxInt2}},
        {"groupIndex", int64_t{t.groupIndex}},
        {"groupName", Text(t.groupName)},
    };
}

// A value format's fields, for the parameters that have one.
std::vector<Field> FormatFields(const opcTagInfo& t) {
    // Tags with no value format and decimal display get no format fields at all, so their listings
    // omit these keys.
    if (!t.HasFormat() && t.display == DisplayBase::Decimal) return {};
    std::string registers;
    for (const uint16_t r : t.registers) {
        char word[8];
        // Raw registers print as four-digit hex words separated by spaces. For example, 0x12 and
        // 0xABCD become "0012 ABCD". The 8-byte buffer fits space, four digits and the terminator.
        std::snprintf(word, sizeof word, "%s%04X", registers.empty() ? "" : " ", static_cast<unsigned>(r));
        registers += word;
    }
    return {
        {"format", std::string(t.HasFormat() ? ValueFormatName(t.format) : "")},
        {"wordOrder", std::string(WordOrderName(t.wordOrder))},
        {"textRegisters", int64_t{t.textRegisters}},
        {"display", std::string(DisplayBaseName(t.display))},
        {"registers", registers},
    };
}

// Without a precision, to_chars writes the shortest text that reads back to the same double, so
// 0.1 prints as "0.1" and not as a long expansion.
std::string Shortest(double v) {
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}


// The engineering value as the grid shows it: a real for value types 4 and 5.
std::string EngineeringText(const opcTagInfo& t) { return TagValueText(t); }

void WriteEngineering(JsonWriter& w, const opcTagInfo& t) {
    w.Key("engineeringValue");
    TagValueJson(w, t);
}

// Unknown operation codes are labelled "no effect" instead of failing.
const char* OperationName(uint8_t op) {
    switch (op) {
        case CorrectionAdd: return "add";
        case CorrectionMultiply: return "multiply";
        case CorrectionShiftLeft: return "shift left";
        case CorrectionShiftRight: return "shift right";
        case CorrectionOr: return "or";
        case CorrectionAnd: return "and";
        default: return "no effect";
    }
}

// Writes the field's variant as a JSON integer, real or string according to the alternative it
// holds.
void WriteJsonField(JsonWriter& w, const Field& f) {
    w.Key(f.name);
    if (auto i = std::get_if<int64_t>(&f.value)) w.Int(*i);
    else if (auto d = std::get_if<double>(&f.value)) w.Double(*d);
    else w.String(std::get<std::string>(f.value));
}

bool OnNetwork(const opcDeviceInfo& d) { return d.connectionType == kConnectionNetwork; }

// How the device is reached: "network 10.0.0.7:502, Modbus TCP" or "serial COM3".
std::string ConnectionText(const opcDeviceInfo& d) {
    // A network device shows host:port and framing; serial shows the COM number. Any other type
    // shows its raw code.
    if (OnNetwork(d))
        return "network " + JoinHostPort(Text(d.ipAddress), d.ipPort) + ", " + NetworkFramingName(d.networkFraming);
    if (d.connectionType == kConnectionSerial) return "serial COM" + std::to_string(d.comPort);
    return "unknown (" + std::to_string(d.connectionType) + ")";
}

// Builds the whole document as one indented JSON object. The connection summary comes first, then
// the device, settings and tags with their format fields, corrections and engineering value.
std::string ShowJson(const nltConfigDoc& doc) {
    JsonWriter w(2);
    w.BeginObject();
    w.Field("headerValue", doc.headerValue);
    const opcDeviceInfo& d = doc.device;
    w.Key("connection").BeginObject();
    // The type is "unknown" for a connection code that is neither network nor serial. Such a code
    // still gets the comPort field.
    w.Field("type", OnNetwork(d) ? "network" : d.connectionType == kConnectionSerial ? "serial" : "unknown");
    if (OnNetwork(d)) {
        w.Field("address", Text(d.ipAddress)).Field("port", d.ipPort);
        w.Field("framing", NetworkFramingName(d.networkFraming));
    } else {
        w.Field("comPort", d.comPort);
    }
    // The poll period is derived from the named settings together with the connection type, not
    // read from a single field.
    w.Field("pollPeriodMs", PollPeriod(doc.parameters, d.connectionType));
    w.EndObject();
    w.Key("device").BeginObject();
    for (const auto& f : DeviceFields(doc.device)) WriteJsonField(w, f);
    w.EndObject();
    // maxRequestSize is written outside the device object even though it belongs to the device
    // record.
    w.Field("maxRequestSize", doc.device.maxRequestSize);
    w.Key("settings").BeginArray();
    for (const auto& p : doc.parameters) {
        w.BeginObject().Field("name", Text(p.name)).Field("value", Text(p.value)).EndObject();
    }
    w.EndArray();
    w.Key("tags").BeginArray();
    for (const auto& t : doc.tags) {
        w.BeginObject();
        for (const auto& f : TagFields(t)) WriteJsonField(w, f);
        for (const auto& f : FormatFields(t)) WriteJsonField(w, f);
        w.Key("corrections").BeginArray();
        for (const auto& c : t.corrections) {
            w.BeginObject().Field("operation", c.operation).Field("auxInt", c.auxInt).Field("operand", c.operand);
            w.EndObject();
        }
        w.EndArray();
        WriteEngineering(w, t);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return w.Text() + "\n";
}

// Terminal columns of a UTF-8 text (one per code point; enough for the
// Latin and Cyrillic texts of these files).
size_t Columns(const std::string& utf8) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). For example, a
    // three-letter Cyrillic word of 6 bytes gives 3.
    size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0u) != 0x80u) ++n;
    return n;
}

std::string Padded(const std::string& text, size_t width) {
    const size_t cols = Columns(text);
    // Always leaves at least one space. For example, width 18 pads a 5-column name with 13 spaces,
    // and a 20-column name gets a single space.
    return cols >= width ? text + " " : text + std::string(width - cols, ' ');
}

std::string HumanValue(const FieldValue& v) {
    if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) return Shortest(*d);
    // Strings are JSON-quoted, so empty or whitespace-only values stay visible in the readable
    // listing.
    return JsonQuote(std::get<std::string>(v));  // quoted, control characters escaped
}

void PrintFields(std::string& out, const std::vector<Field>& fields, const char* indent, size_t width) {
    for (const auto& f : fields) out += indent + Padded(f.name, width) + HumanValue(f.value) + "\n";
}

// Builds the readable listing as one string: header lines, then the device, settings and each tag
// block with its index.
std::string ShowHuman(const std::string& path, const nltConfigDoc& doc) {
    constexpr size_t kKeyWidth = 18;
    std::string out;
    out += Padded("File", kKeyWidth) + path + "\n";
    out += Padded("headerValue", kKeyWidth) + std::to_string(doc.headerValue) + "\n";
    out += Padded("maxRequestSize", kKeyWidth) + std::to_string(doc.device.maxRequestSize) + "\n";
    out += Padded("connection", kKeyWidth) + ConnectionText(doc.device) + "\n";
    out += Padded("pollPeriod", kKeyWidth) + std::to_string(PollPeriod(doc.parameters, doc.device.connectionType)) +
           " ms\n";

    out += "\nDevice\n";
    PrintFields(out, DeviceFields(doc.device), "  ", kKeyWidth);

    out += "\nSettings (" + std::to_string(doc.parameters.size()) + ")\n";
    size_t nameWidth = 0;
    // Setting names are measured after quoting, so the values line up with the quoted names that
    // are printed; the +2 leaves a gap.
    for (const auto& p : doc.parameters) nameWidth = std::max(nameWidth, Columns(JsonQuote(Text(p.name))));
    for (const auto& p : doc.parameters)
        out += "  " + Padded(JsonQuote(Text(p.name)), nameWidth + 2) + JsonQuote(Text(p.value)) + "\n";

    out += "\nTags (" + std::to_string(doc.tags.size()) + ")\n";
    for (size_t i = 0; i < doc.tags.size(); ++i) {
        const opcTagInfo& t = doc.tags[i];
        out += "\n  [" + std::to_string(i) + "] " + JsonQuote(Text(t.name)) + "\n";
        PrintFields(out, TagFields(t), "    ", kKeyWidth);
        PrintFields(out, FormatFields(t), "    ", kKeyWidth);
        if (t.corrections.empty()) {
            out += "    " + Padded("corrections", kKeyWidth) + "none\n";
        } else {
            out += "    corrections\n";
            for (const auto& c : t.corrections) {
                // One line per correction: the numeric code and name, the operand in shortest
                // form, and auxInt, with fixed widths.
                out += "      " + Padded(std::to_string(c.operation) + " " + OperationName(c.operation), 16) +
                       "operand " + Padded(Shortest(c.operand), 14) + "auxInt " + std::to_string(c.auxInt) + "\n";
            }
        }
        out += "    " + Padded("engineeringValue", kKeyWidth) + EngineeringText(t) + "\n";
    }
    return out;
}

// Takes exactly one file. A name that is not a known document kind fails with 1 before anything is
// read.
int RunShow(const std::vector<std::string>& argv) {
    Args args(argv);
    const bool json = args.Flag("--json");
    const auto files = args.Positional();
    if (files.size() != 1) throw UsageError{UsageText(Usage::ExactlyOneFile)};
    const std::string& path = files[0];

    if (!KnownDocumentName("show", path)) return kExitFailure;
    nltConfigDoc doc;
    LoadDocument(path, doc);  // FileError names the file; main prints it
    // The document's mutex is held while the listing reads it.
    std::lock_guard lock(doc.Mutex());
    const std::string text = json ? ShowJson(doc) : ShowHuman(path, doc);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitOk;  // output that does not arrive fails the run when standard output closes
}

}  // namespace

const Command& ShowCommand() {
    static const Command command{
        "show",
        "show FILE [--json]",
        "Prints the header value, maxRequestSize, how the device is reached (connection type,\n"
        "address, port and framing, or serial port), the poll period, the device record, the named\n"
        "settings and every tag with all its fields, its scaling steps and its engineering value.\n"
        "FILE is read by its name: containing .scf an OPC-server configuration, else .nlt a document.\n"
        "  --json   one JSON object instead of the readable listing",
        RunShow,
    };
    return command;
}

}  // namespace nlt::cli
