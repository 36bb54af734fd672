/*
 * Translates the core's fixed English texts (log lines, decoded frame meanings, journal outcomes)
 * into Russian by matching them against English patterns with typed slots, then filling a Russian
 * template with each slot's translated part. Probe replies, line directions and the time header
 * are translated by plain switches. Each table is built once, in a function-local static, by
 * cutting its patterns into literal and slot pieces; a lookup tries entries in table order and the
 * first whole match wins. The {M} slot recurses into the meanings table, so a nested frame meaning
 * is translated too. Text no pattern fits comes back unchanged, as does every text in English.
 */
#include "words/interface_words.h"

#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "protocol/function_codes.h"

namespace nlt {

namespace {

// A text of the core and its Russian. The English is a pattern: literal text
// with slots, each of which takes a part of the text and gives its Russian
// (or fails, and with it the pattern):
//   {}  any text, kept              {n}  digits, kept
//   {F} a function's name           {D}  "device N"
//   {B} "N byte(s)": the number     {I}  "K registers", "K coils", "K inputs"
//   {N} "register", "coil", "input" {V}  a list of values
//   {X} an exception's name         {W}  "request", "reply", "exception reply"
//   {L} "short" or "long"           {M}  a whole decoded frame's text
// The Russian names the slots' parts as %1, %2, ... in the pattern's order.
struct Wording {
    const char* english;
    const char* russian;
};

bool Digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<std::string> Kept(std::string_view text) { return std::string(text); }

// Only the eight standard read and write codes have a Russian name; any other code gives nullptr,
// which RussianFunction turns into a bare "функция XX".
const char* RussianFunctionName(uint8_t function) {
    switch (function) {
        case 1: return "чтение катушек";
        case 2: return "чтение дискретных входов";
        case 3: return "чтение регистров хранения";
        case 4: return "чтение входных регистров";
        case 5: return "запись катушки";
        case 6: return "запись регистра";
        case 15: return "запись катушек";
        case 16: return "запись регистров";
        default: return nullptr;
    }
}

// Two uppercase hex digits plus the terminator fit the four bytes for every code: 16 gives "10",
// 255 gives "FF".
std::string FunctionCode(uint8_t function) {
    char code[4];
    std::snprintf(code, sizeof code, "%02X", unsigned{function});
    return code;
}

// 16 gives "запись регистров (10)", and an unnamed 0x41 gives "функция 41".
std::string RussianFunction(uint8_t function) {
    const char* name = RussianFunctionName(function);
    if (name == nullptr) return "функция " + FunctionCode(function);
    return std::string(name) + " (" + FunctionCode(function) + ")";
}

// A reverse map of ModbusFunctionName over all 256 codes, built on first use. When two codes give
// the same name, emplace keeps the lower one, and that code's Russian is used. std::less<> lets
// find take the string_view without building a string.
std::optional<std::string> Function(std::string_view text) {
    static const std::map<std::string, uint8_t, std::less<>> byName = [] {
        std::map<std::string, uint8_t, std::less<>> names;
        for (unsigned code = 0; code < 0x100; ++code) names.emplace(ModbusFunctionName(static_cast<uint8_t>(code)), code);
        return names;
    }();
    const auto found = byName.find(text);
    if (found == byName.end()) return std::nullopt;
    return RussianFunction(found->second);
}

const char* RussianExceptionName(uint8_t code) {
    switch (code) {
        case 1: return "недопустимая функция";
        case 2: return "недопустимый адрес данных";
        case 3: return "недопустимое значение данных";
        case 4: return "отказ устройства";
        case 5: return "запрос принят, обработка не закончена";
        case 6: return "устройство занято";
        case 7: return "отрицательное подтверждение";
        case 8: return "ошибка чётности памяти";
        case 10: return "путь шлюза недоступен";
        case 11: return "устройство за шлюзом не ответило";
        default: return "неизвестное исключение";
    }
}

// Codes 0 to 11 are compared by their English names; a code without a Russian entry still matches
// and becomes "неизвестное исключение".
std::optional<std::string> ExceptionName(std::string_view text) {
    for (unsigned code = 0; code <= 11; ++code)
        if (ModbusExceptionName(static_cast<uint8_t>(code)) == text) return RussianExceptionName(static_cast<uint8_t>(code));
    return std::nullopt;
}

std::string RussianDevice(unsigned device) {
    // Address 0 gets "(всем)" appended, mirroring the English "(broadcast)".
    return "устройство " + std::to_string(device) + (device == 0 ? " (всем)" : "");
}

// Accepts "device N" with one to three digits, and " (broadcast)" only after 0. "device 17" gives
// "устройство 17", while "device 1000" and "device 5 (broadcast)" fail; the digit limit keeps
// stoul in range.
std::optional<std::string> Device(std::string_view text) {
    constexpr std::string_view head = "device ";
    if (text.substr(0, head.size()) != head) return std::nullopt;
    std::string_view number = text.substr(head.size());
    constexpr std::string_view broadcast = " (broadcast)";
    if (number == "0" + std::string(broadcast)) number = "0";
    if (!Digits(number) || number.size() > 3) return std::nullopt;
    return RussianDevice(static_cast<unsigned>(std::stoul(std::string(number))));
}

// "8 bytes" -> "8".
std::optional<std::string> ByteCount(std::string_view text) {
    // The part before the unit must be all digits: "1 byte" gives "1", "x bytes" fails.
    for (const std::string_view unit : {std::string_view(" bytes"), std::string_view(" byte")}) {
        if (text.size() > unit.size() && text.substr(text.size() - unit.size()) == unit &&
            Digits(text.substr(0, text.size() - unit.size())))
            return std::string(text.substr(0, text.size() - unit.size()));
    }
    return std::nullopt;
}

// one is the plain noun used before a number, many the counted form placed before a colon and the
// count.
struct Noun {
    const char* english;
    const char* one;   // "регистр 5"
    const char* many;  // "регистров: 2"
};
const Noun kNouns[] = {
    {"register", "регистр", "регистров"},
    {"coil", "катушка", "катушек"},
    {"input", "вход", "входов"},
};

std::optional<std::string> ItemNoun(std::string_view text) {
    for (const Noun& n : kNouns)
        if (text == n.english) return n.one;
    return std::nullopt;
}

// "2 registers" -> "регистров: 2".
std::optional<std::string> Items(std::string_view text) {
    // A single trailing 's' is dropped, so "1 register" and "2 registers" both match; "2
    // registers" gives "регистров: 2".
    const size_t blank = text.find(' ');
    if (blank == std::string_view::npos || !Digits(text.substr(0, blank))) return std::nullopt;
    std::string_view noun = text.substr(blank + 1);
    if (!noun.empty() && noun.back() == 's') noun.remove_suffix(1);
    for (const Noun& n : kNouns)
        if (noun == n.english) return std::string(n.many) + ": " + std::string(text.substr(0, blank));
    return std::nullopt;
}

// "25 1 0 ... and 3 more" -> "25 1 0 ... и ещё 3".
std::optional<std::string> Values(std::string_view text) {
    // The list may hold only digits and spaces, and the " ... and N more" tail is optional: "5 0
    // ... and 3 more" gives "5 0 ... и ещё 3", while "5 x" fails.
    std::string_view list = text;
    std::string more;
    constexpr std::string_view cut = " ... and ";
    const size_t at = text.find(cut);
    if (at != std::string_view::npos) {
        std::string_view rest = text.substr(at + cut.size());
        constexpr std::string_view tail = " more";
        if (rest.size() <= tail.size() || rest.substr(rest.size() - tail.size()) != tail) return std::nullopt;
        rest.remove_suffix(tail.size());
        if (!Digits(rest)) return std::nullopt;
        more = " ... и ещё " + std::string(rest);
        list = text.substr(0, at);
    }
    for (const char c : list)
        if (c != ' ' && (c < '0' || c > '9')) return std::nullopt;
    return std::string(list) + more;
}

std::optional<std::string> FrameWhat(std::string_view text) {
    if (text == "request") return "запрос";
    if (text == "reply") return "ответ";
    if (text == "exception reply") return "ответ-исключение";
    return std::nullopt;
}

std::optional<std::string> Length(std::string_view text) {
    if (text == "short") return "короткий";
    if (text == "long") return "длинный";
    return std::nullopt;
}

// Declared ahead because Slot needs it, and Meaning needs MeaningTable, which needs WordingTable,
// defined further down.
std::optional<std::string> Meaning(std::string_view text);

// 'n' keeps digits only; '*' (from "{}") and any kind without its own case keep the text
// unchanged.
std::optional<std::string> Slot(char kind, std::string_view text) {
    switch (kind) {
        case 'n': return Digits(text) ? Kept(text) : std::nullopt;
        case 'F': return Function(text);
        case 'D': return Device(text);
        case 'B': return ByteCount(text);
        case 'I': return Items(text);
        case 'N': return ItemNoun(text);
        case 'V': return Values(text);
        case 'X': return ExceptionName(text);
        case 'W': return FrameWhat(text);
        case 'L': return Length(text);
        case 'M': return Meaning(text);
        default: return Kept(text);
    }
}

// A pattern cut into literal text and slots.
struct Piece {
    bool slot = false;
    char kind = 0;
    std::string_view literal;
};

// "no answer after {n} ms" becomes the literal "no answer after ", an 'n' slot and the literal "
// ms"; "{}" gets kind '*'.
std::vector<Piece> Pieces(std::string_view pattern) {
    std::vector<Piece> pieces;
    while (!pattern.empty()) {
        const size_t open = pattern.find('{');
        // open is npos when no slot is left, so the rest is stored as one literal and the loop
        // ends.
        if (open != 0) {
            pieces.push_back({false, 0, pattern.substr(0, open)});
            if (open == std::string_view::npos) break;
            pattern.remove_prefix(open);
            continue;
        }
        const size_t close = pattern.find('}');
        pieces.push_back({true, close == 1 ? '*' : pattern[1], {}});
        pattern.remove_prefix(close + 1);
    }
    return pieces;
}

// Matches text against pieces[i...], filling `parts` with each slot's Russian.
// A slot takes at least one character; when literal text follows it, every
// place where that text occurs is tried, the first that the rest fits wins.
bool Match(const std::vector<Piece>& pieces, size_t i, std::string_view text, std::vector<std::string>& parts) {
    // A literal must be a prefix of the remaining text, and the whole text must be used up when
    // the pieces end.
    if (i == pieces.size()) return text.empty();
    const Piece& piece = pieces[i];
    if (!piece.slot) {
        if (text.substr(0, piece.literal.size()) != piece.literal) return false;
        return Match(pieces, i + 1, text.substr(piece.literal.size()), parts);
    }
    // A slot at the end of the pattern takes all the remaining text, which must not be empty.
    if (i + 1 == pieces.size()) {
        if (text.empty()) return false;
        std::optional<std::string> part = Slot(piece.kind, text);
        if (!part) return false;
        parts.push_back(std::move(*part));
        return true;
    }
    const std::string_view next = pieces[i + 1].literal;
    // The search starts at 1 so the slot takes at least one character, and failed tries pop their
    // part. Matching "was lost ({})" against "was lost (a) b)": the slot first takes "a", leaving
    // " b)" unused, then takes "a) b" and succeeds.
    for (size_t at = text.find(next, 1); at != std::string_view::npos; at = text.find(next, at + 1)) {
        std::optional<std::string> part = Slot(piece.kind, text.substr(0, at));
        if (!part) continue;
        parts.push_back(std::move(*part));
        if (Match(pieces, i + 1, text.substr(at), parts)) return true;
        parts.pop_back();
    }
    return false;
}

// %1 to %9 take the part of that index, an index past the parts gives nothing, and a '%' not
// followed by 1 to 9 is copied as it is, so at most nine slots can be named.
std::string Filled(std::string_view russian, const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < russian.size(); ++i) {
        if (russian[i] == '%' && i + 1 < russian.size() && russian[i + 1] >= '1' && russian[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(russian[i + 1] - '1');
            if (n < parts.size()) out += parts[n];
            ++i;
            continue;
        }
        out += russian[i];
    }
    return out;
}

constexpr size_t kLongestWorded = 4096;

// The constructor takes the array by reference so its size is deduced. Pieces hold string_views
// into the tables' string literals, which live for the whole program.
class WordingTable {
public:
    template <size_t N>
    explicit WordingTable(const Wording (&wordings)[N]) {
        for (const Wording& w : wordings) entries_.push_back({Pieces(w.english), w.russian});
    }
    std::optional<std::string> Russian(std::string_view text) const {
        // Every text of ours is far shorter; a longer one (a line carrying a
        // huge name) is shown as it is rather than searched at length.
        if (text.size() > kLongestWorded) return std::nullopt;
        std::vector<std::string> parts;
        // Entries are tried in table order, so a pattern placed earlier wins over a later one that
        // also fits.
        for (const Entry& e : entries_) {
            parts.clear();
            if (Match(e.pieces, 0, text, parts)) return Filled(e.russian, parts);
        }
        return std::nullopt;
    }

private:
    struct Entry {
        std::vector<Piece> pieces;
        const char* russian;
    };
    std::vector<Entry> entries_;
};

// Slots written {} keep things like port names as they are; {n} slots accept digits only.
const Wording kLogLines[] = {
    {"ERROR: serial port {} was lost", "ERROR: последовательный порт %1 потерян"},
    {"ERROR: network connection {} was lost ({})", "ERROR: сетевое соединение %1 потеряно (%2)"},
    {"ERROR: serial port {}: the line never fell silent, request not sent",
     "ERROR: последовательный порт %1: линия не затихла, запрос не отправлен"},
    {"INFO: {} serial port {} reopened", "INFO: %1 последовательный порт %2 снова открыт"},
    {"INFO: {} network connection {} reopened", "INFO: %1 сетевое соединение %2 восстановлено"},
    {"WARNING: {} no answer from device {n} after {n} requests",
     "WARNING: %1 нет ответа от устройства %2 (запросов без ответа: %3)"},
    {"INFO: {} device {n} answers again", "INFO: %1 устройство %2 снова отвечает"},
    {"INFO: {} device {n} answers, asked on every pass again",
     "INFO: %1 устройство %2 отвечает, опрашивается снова на каждом проходе"},
    {"WARNING: {} device {n} silent for {n} passes, asked every {n} ms until it answers",
     "WARNING: %1 устройство %2 молчит (проходов: %3), опрашивается раз в %4 мс, пока не ответит"},
    {"INFO: {} polling paused for the upload", "INFO: %1 опрос приостановлен на время загрузки"},
    {"INFO: {} polling resumed after the upload", "INFO: %1 опрос продолжен после загрузки"},
    {"INFO: {} upload read back: {n} of {n} parameters verified",
     "INFO: %1 проверка после загрузки: подтверждено %2 из %3 параметров"},
    {"INFO: {} upload of changed values: {n} of {n} parameters differ",
     "INFO: %1 загрузка изменённых значений: отличаются %2 из %3 параметров"},
    {"INFO: {n} values taken from the device into the document", "INFO: значений взято из устройства в документ: %1"},
    {"WARNING: {n} log line(s) dropped: more came than the output pane could take",
     "WARNING: строк журнала пропущено: %1, их пришло больше, чем панель вывода успевает показать"},
};

// Longer patterns of one start come before the shorter ones they contain.
const Wording kMeanings[] = {
    {"reply to transaction {n}, not {n}: {M}", "ответ на транзакцию %1, а не %2: %3"},
    {"reply from another device: {M}", "ответ другого устройства: %1"},
    {"{F} reply, {D}, from {n}, {I}: {V}", "ответ: %1, %2, с %3, %4 — %5"},
    {"{F} reply, {D}, from {n}, {I} written", "ответ: %1, %2, с %3, записано %4"},
    {"{F} reply, {D}, {I}: {V}", "ответ: %1, %2, %3 — %4"},
    {"{F} reply, {D}, odd byte count {n}", "ответ: %1, %2, нечётный счётчик байт %3"},
    {"{F} reply, {D}, byte count {n} does not fit {I}", "ответ: %1, %2, счётчик байт %3 не подходит к запросу (%4)"},
    {"{F} reply, {D}, echo differs from the request: from {n}, {I} written",
     "ответ: %1, %2, эхо не совпадает с запросом: с %3, записано %4"},
    {"{F} reply, {D}, echo differs from the request: {N} {n} = {n}",
     "ответ: %1, %2, эхо не совпадает с запросом: %3 %4 = %5"},
    {"{F} reply, {D}, {N} {n} = {n}", "ответ: %1, %2, %3 %4 = %5"},
    {"{F} reply, {D}, {B} of data", "ответ: %1, %2, байт данных: %3"},
    {"exception {} ({X}) to {F}, {D}", "исключение %1 (%2) на %3, %4"},
    {"{F}, {D}, from {n}, {I}, byte count {n} does not fit", "%1, %2, с %3, %4, счётчик байт %5 не подходит"},
    {"{F}, {D}, from {n}, {I}: {V}", "%1, %2, с %3, %4 — %5"},
    {"{F}, {D}, from {n}, {I}", "%1, %2, с %3, %4"},
    {"{F}, {D}, {N} {n} = invalid coil value {}", "%1, %2, %3 %4 = недопустимое значение катушки %5"},
    {"{F}, {D}, {N} {n} = {n}", "%1, %2, %3 %4 = %5"},
    {"{F}, {D}, {B} of data", "%1, %2, байт данных: %3"},
    {"no answer after {n} ms", "нет ответа за %1 мс"},
    {"frame too short: {B}", "кадр слишком короткий: байт: %1"},
    {"CRC error: {B}, device {n}, function {}", "ошибка CRC: байт: %1, устройство %2, функция %3"},
    {"noise: {B}", "помехи: байт: %1"},
    {"{W} too {L}: {B}, {F} needs at least {n}", "%1 слишком %2: байт: %3, а %4 требует не меньше %5"},
    {"{W} too {L}: {B}, {F} needs {n}", "%1 слишком %2: байт: %3, а %4 требует %5"},
    {"{W} too {L}: {B}, {F} has {n}", "%1 слишком %2: байт: %3, а %4 занимает %5"},
    {"{W} too {L}: {B}, {F} echoes {n}", "%1 слишком %2: байт: %3, а эхо на %4 занимает %5"},
    {"{W} too {L}: {B}, an exception has {n}", "%1 слишком %2: байт: %3, а исключение занимает %4"},
    {"{W} too {L}: {B}, its byte count {n} makes {n}",
     "%1 слишком %2: байт: %3, а по его счётчику байт (%4) должно быть %5"},
    {"malformed MBAP header: protocol {n}, length {n} for {B}",
     "неверный заголовок MBAP: протокол %1, длина %2, а байт после него: %3"},
};

// "differs (device holds 12.5)" gives "отличается (в устройстве 12.5)". "refused (code x)" fits no
// entry and is shown in English.
const Wording kOutcomes[] = {
    {"not sent", "не отправлено"},
    {"verified", "подтверждено"},
    {"accepted", "принято"},
    {"differs (device holds {})", "отличается (в устройстве %1)"},
    {"written in part (device holds {})", "записано частично (в устройстве %1)"},
    {"written in part (no answer to the read-back)", "записано частично (нет ответа на чтение)"},
    {"not verified (no answer to the read-back)", "не подтверждено (нет ответа на чтение)"},
    {"refused (code {n})", "отклонено (код %1)"},
    {"no answer", "нет ответа"},
    {"wrong echo", "неверное эхо"},
    {"broadcast", "всем устройствам"},
};

// One shared table serves FrameMeaningIn and the {M} slot; it is built on first use by the
// static's initialisation.
const WordingTable& MeaningTable() {
    static const WordingTable table(kMeanings);
    return table;
}

// Unlike the other slots, this one never fails: an unknown nested meaning is kept in English so
// the outer pattern can still match.
std::optional<std::string> Meaning(std::string_view text) {
    std::optional<std::string> russian = MeaningTable().Russian(text);
    return russian ? russian : Kept(text);
}

std::string RussianOr(const WordingTable& table, std::string_view text) {
    std::optional<std::string> russian = table.Russian(text);
    return russian ? std::move(*russian) : std::string(text);
}

}  // namespace

std::string LogLineIn(UiLanguage language, std::string_view line) {
    if (language == UiLanguage::English) return std::string(line);
    // Built on the first Russian call only.
    static const WordingTable table(kLogLines);
    return RussianOr(table, line);
}

std::string FrameMeaningIn(UiLanguage language, const FrameMeaning& meaning) {
    if (language == UiLanguage::English) return meaning.text;
    return RussianOr(MeaningTable(), meaning.text);
}

std::string JournalOutcomeIn(UiLanguage language, std::string_view outcome) {
    if (language == UiLanguage::English) return std::string(outcome);
    static const WordingTable table(kOutcomes);
    return RussianOr(table, outcome);
}

std::string ProbeReplyIn(UiLanguage language, const ScanProbe& probe, const ProbeReply& reply) {
    if (language == UiLanguage::English) return DescribeProbeReply(probe, reply);
    switch (reply.outcome) {
        case ReplyOutcome::ReplyGood:
            // One data byte is a coil or input bit: the low bit of the byte is shown, as "катушка"
            // for Read Coils and "вход" for any other function.
            if (reply.data.size() == 1) {
                const char* item = probe.function == FunctionByte(ModbusFunction::ReadCoils) ? "катушка " : "вход ";
                return item + std::to_string(probe.start) + " = " + std::to_string(reply.data[0] & 1);
            }
            if (reply.data.size() >= 2) {
                // The first two bytes are read high byte first: {0x01, 0x2C} gives " = 0x012C
                // (300)".
                const unsigned v = reply.data[0] * 256u + reply.data[1];
                char shown[32];
                std::snprintf(shown, sizeof shown, " = 0x%04X (%u)", v, v);
                const char* item = probe.function == FunctionByte(ModbusFunction::ReadInputRegisters)
                                       ? "входной регистр "
                                       : "регистр ";
                return item + std::to_string(probe.start) + shown;
            }
            // A good reply with no data falls through to the English description.
            break;
        case ReplyOutcome::ReplyException:
            return "исключение " + std::to_string(reply.exceptionCode) + " (" +
                   RussianExceptionName(reply.exceptionCode) + ")";
        case ReplyOutcome::ReplyNone: return "нет ответа";
        // Replies too long, with a CRC error or not matching the request are all shown as noise.
        case ReplyOutcome::ReplyTooLong:
        case ReplyOutcome::ReplyCrcError:
        case ReplyOutcome::ReplyMismatch: return "помехи";
    }
    return DescribeProbeReply(probe, reply);
}

std::string LineDirectionIn(UiLanguage language, LineDirection direction) {
    if (language == UiLanguage::English) return LineDirectionName(direction);
    switch (direction) {
        case LineDirection::Request: return "запрос";
        case LineDirection::Reply: return "ответ";
        case LineDirection::Unknown: return "помехи";
        case LineDirection::NoAnswer: return "нет ответа";
    }
    // Reached only for a value outside the four directions.
    return "помехи";
}

const char* TimeHeaderIn(UiLanguage language) { return language == UiLanguage::English ? "Time" : "Время"; }

}  // namespace nlt
