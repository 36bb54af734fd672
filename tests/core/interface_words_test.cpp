// The interface's words for the core's English: the English interface gets the
// core's text exactly, the Russian one a Russian sentence for every text this
// program makes, and a text of anyone else as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/with_crc.h"
#include "protocol/frame_decode.h"
#include "protocol/mbap.h"
#include "words/interface_words.h"

using namespace nlt;
using nlt::test::WithCrc;

namespace {

using Bytes = std::vector<uint8_t>;

// A read of two holding registers from address 0x0064 of device 1, given its CRC by WithCrc; the
// expected Russian text below shows it as "устройство 1, с 100, регистров: 2".
const Bytes kRead03 = WithCrc({0x01, 0x03, 0x00, 0x64, 0x00, 0x02});
// A write of one register, 0x0011 (17), with the value 0x04D2 (1234); the mismatched-echo case
// answers 0x04D3, which the Russian text shows as "регистр 17 = 1235".
const Bytes kWrite06 = WithCrc({0x01, 0x06, 0x00, 0x11, 0x04, 0xD2});
// A write of two registers from 100 with a byte count of 4 and the values 0x0001 and 0xFFFF, shown
// in the expected request text as "1 65535".
const Bytes kWrite16 = WithCrc({0x01, 0x10, 0x00, 0x64, 0x00, 0x02, 0x04, 0x00, 0x01, 0xFF, 0xFF});

// Latin words left in a Russian text, less the names it keeps (CRC, MBAP) and
// hex bytes.
std::vector<std::string> LatinWords(const std::string& text) {
    // Only tokens longer than one character that are neither two hex digits nor the kept names get
    // here, so a stray single letter is never reported.
    std::vector<std::string> words;
    std::string word;
    // Judges the token gathered so far each time a character that is not a letter or digit ends
    // it, then starts a new one.
    auto flush = [&] {
        const bool hexByte = word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
                             std::isxdigit(static_cast<unsigned char>(word[1]));
        if (word.size() > 1 && !hexByte && word != "CRC" && word != "MBAP") words.push_back(word);
        word.clear();
    };
    // The added space ends the last token, so a text that ends in a Latin word still has that word
    // flushed and checked.
    for (const char c : text + " ") {
        // The cast keeps UTF-8 bytes above 0x7F from reaching isalnum as negative values; in the
        // default C locale those bytes are not alphanumeric, so Cyrillic letters split tokens
        // rather than forming them.
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) word += c;
        else flush();
    }
    // Runs of digits alone are numbers, not words.
    std::erase_if(words, [](const std::string& w) { return w.find_first_not_of("0123456789") == std::string::npos; });
    // "0x0102" is gathered as one token because 'x' is alphanumeric, so hex literals are removed
    // here rather than by the two-digit check.
    std::erase_if(words, [](const std::string& w) { return w.size() > 1 && w[0] == '0' && w[1] == 'x'; });
    return words;
}

// A core text and what the Russian interface shows for it.
struct Worded {
    // The text the core made, as the decoder or the log gave it.
    std::string english;
    // What the Russian interface made of that text.
    std::string russian;
};

TEST(InterfaceWords, SentencesOfEachKind) {
    Bytes exception = WithCrc({0x01, 0x83, 0x02});
    // The byte count 40 is 20 registers of two bytes each, filled by the loop with the values 0 to
    // 19; the CRC is added where the frame is used. The expected text lists 16 values and then "и
    // ещё 4", the 20 − 16 left over.
    Bytes longReply = {0x01, 0x03, 40};
    for (uint8_t i = 0; i < 20; ++i) longReply.insert(longReply.end(), {0x00, i});
    // The request asks for 0x14 = 20 registers from 0, the same count the long reply carries, so
    // the reply is decoded as its proper answer.
    const Bytes longRead = WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x14});
    // Keeps each frame's English text beside its Russian rendering, so the trace of a failed case
    // names the English text.
    const auto meaning = [](const FrameMeaning& m) { return Worded{m.text, FrameMeaningIn(UiLanguage::Russian, m)}; };
    const std::vector<std::pair<Worded, std::string>> cases = {
        {meaning(DecodeRequest(kRead03)), "чтение регистров хранения (03), устройство 1, с 100, регистров: 2"},
        {meaning(DecodeReply(WithCrc({0x01, 0x03, 0x04, 0x00, 0x19, 0x00, 0x01}), kRead03)),
         "ответ: чтение регистров хранения (03), устройство 1, с 100, регистров: 2 — 25 1"},
        {meaning(DecodeReply(WithCrc(longReply), longRead)),
         "ответ: чтение регистров хранения (03), устройство 1, с 0, регистров: 20 — 0 1 2 3 4 5 6 7 8 9 10 11 12 13 "
         "14 15 ... и ещё 4"},
        {meaning(DecodeRequest(kWrite16)), "запись регистров (10), устройство 1, с 100, регистров: 2 — 1 65535"},
        {meaning(DecodeReply(WithCrc({0x01, 0x10, 0x00, 0x64, 0x00, 0x02}), kWrite16)),
         "ответ: запись регистров (10), устройство 1, с 100, записано регистров: 2"},
        {meaning(DecodeReply(WithCrc({0x01, 0x06, 0x00, 0x11, 0x04, 0xD3}), kWrite06)),
         "ответ: запись регистра (06), устройство 1, эхо не совпадает с запросом: регистр 17 = 1235"},
        {meaning(DecodeReply(exception, kRead03)),
         "исключение 02 (недопустимый адрес данных) на чтение регистров хранения (03), устройство 1"},
        {meaning(DecodeReply(WithCrc({0x02, 0x03, 0x02, 0x00, 0x07}), kRead03)),
         "ответ другого устройства: ответ: чтение регистров хранения (03), устройство 2, регистров: 1 — 7"},
        {meaning(DecodeRequest(Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00})),
         "ошибка CRC: байт: 8, устройство 1, функция 03"},
        {meaning(DecodeReply(WithCrc({0x01, 0x03, 0x04, 0x00}), kRead03)),
         "ответ слишком короткий: байт: 6, а по его счётчику байт (4) должно быть 9"},
        {meaning(NoAnswerMeaning(300)), "нет ответа за 300 мс"},
        {meaning(NoiseMeaning(1)), "помехи: байт: 1"},
        {Worded{"ERROR: serial port /dev/ttyUSB0 was lost",
                LogLineIn(UiLanguage::Russian, "ERROR: serial port /dev/ttyUSB0 was lost"),},
         "ERROR: последовательный порт /dev/ttyUSB0 потерян"},
        // A document's name may hold the words that follow it.
        {Worded{"INFO: Котёл device 2 answers device 2 answers again",
                LogLineIn(UiLanguage::Russian, "INFO: Котёл device 2 answers device 2 answers again"),},
         "INFO: Котёл device 2 answers устройство 2 снова отвечает"},
        {Worded{"WARNING: Котёл no answer from device 2 after 3 requests",
                LogLineIn(UiLanguage::Russian, "WARNING: Котёл no answer from device 2 after 3 requests"),},
         "WARNING: Котёл нет ответа от устройства 2 (запросов без ответа: 3)"},
        // A line the system gives stays as it is.
        {Worded{"FATAL: Cannot open serial port COM3", LogLineIn(UiLanguage::Russian, "FATAL: Cannot open serial port COM3"),},
         "FATAL: Cannot open serial port COM3"},
        {Worded{"differs (device holds 5)", JournalOutcomeIn(UiLanguage::Russian, "differs (device holds 5)"),},
         "отличается (в устройстве 5)"},
        {Worded{"refused (code 2)", JournalOutcomeIn(UiLanguage::Russian, "refused (code 2)")}, "отклонено (код 2)"},
    };
    for (const auto& [worded, want] : cases) {
        // Each failed comparison is labelled with the English text that produced it.
        SCOPED_TRACE(worded.english);
        EXPECT_EQ(worded.russian, want);
    }
    // A line with a huge name is shown as it is rather than searched at length.
    std::string huge = "INFO: ";
    // 2000 copies of "x serial port " put about 28,000 bytes ahead of the ending that would
    // otherwise be worded; the expected result is the line unchanged.
    for (int i = 0; i < 2000; ++i) huge += "x serial port ";
    huge += "/dev/ttyUSB0 reopened";
    EXPECT_EQ(LogLineIn(UiLanguage::Russian, huge), huge);
    // The English interface returns the decoder's own text; the request is decoded twice and the
    // two texts are compared.
    EXPECT_EQ(FrameMeaningIn(UiLanguage::English, DecodeRequest(kRead03)), DecodeRequest(kRead03).text);
    EXPECT_EQ(LogLineIn(UiLanguage::English, "ERROR: serial port /dev/ttyUSB0 was lost"),
              "ERROR: serial port /dev/ttyUSB0 was lost");
}

TEST(InterfaceWords, ScanRepliesAndTheListenedLine) {
    // Going by the expected texts, the first probe reads coil 0 and the second reads register 7.
    const ScanProbe coils{1, 0}, registers{3, 7};
    // Each reply holds an outcome, an exception code and its data bytes; the register data 0x01
    // 0x02 is shown as "0x0102 (258)", that is 1 × 256 + 2.
    const ProbeReply coil{ReplyOutcome::ReplyGood, 0, {1}}, reg{ReplyOutcome::ReplyGood, 0, {0x01, 0x02}},
        refused{ReplyOutcome::ReplyException, 2, {}}, noise{ReplyOutcome::ReplyCrcError, 0, {}};
    EXPECT_EQ(ProbeReplyIn(UiLanguage::Russian, coils, coil), "катушка 0 = 1");
    EXPECT_EQ(ProbeReplyIn(UiLanguage::Russian, registers, reg), "регистр 7 = 0x0102 (258)");
    EXPECT_EQ(ProbeReplyIn(UiLanguage::Russian, registers, refused), "исключение 2 (недопустимый адрес данных)");
    EXPECT_EQ(ProbeReplyIn(UiLanguage::Russian, registers, noise), "помехи");
    // In English the probe text is exactly what DescribeProbeReply gives.
    EXPECT_EQ(ProbeReplyIn(UiLanguage::English, registers, reg), DescribeProbeReply(registers, reg));
    EXPECT_EQ(LineDirectionIn(UiLanguage::Russian, LineDirection::NoAnswer), "нет ответа");
    EXPECT_EQ(LineDirectionIn(UiLanguage::English, LineDirection::Request), "request");
    // TimeHeaderIn returns a C string, so EXPECT_STREQ compares the characters; EXPECT_EQ would
    // compare the pointers.
    EXPECT_STREQ(TimeHeaderIn(UiLanguage::Russian), "Время");
    EXPECT_STREQ(TimeHeaderIn(UiLanguage::English), "Time");
}

// Every text the decoder makes of a frame, damaged, cut, mismatched or not, is
// Russian in the Russian interface: a request and its replies for each
// function, each cut short at every length, with a good CRC and without, from
// another device, with a changed echo or byte count, and over Modbus TCP.
TEST(InterfaceWords, NoDecodedFrameIsLeftInEnglish) {
    // Both frames are held whole, with their CRC.
    struct Pair {
        Bytes request;
        Bytes reply;
    };
    // Requests and matching replies for functions 01, 02, 03, 04, 05 (with two coil values), 06,
    // 0F, 10 and 2B, a write to device 0, and two exception replies with different codes.
    const std::vector<Pair> pairs = {
        {kRead03, WithCrc({0x01, 0x03, 0x04, 0x00, 0x19, 0x00, 0x01})},
        {WithCrc({0x01, 0x01, 0x00, 0x0A, 0x00, 0x03}), WithCrc({0x01, 0x01, 0x01, 0x05})},
        {WithCrc({0x01, 0x02, 0x00, 0x00, 0x00, 0x02}), WithCrc({0x01, 0x02, 0x01, 0x02})},
        {WithCrc({0x11, 0x04, 0x00, 0x08, 0x00, 0x01}), WithCrc({0x11, 0x04, 0x02, 0x00, 0x07})},
        {WithCrc({0x01, 0x05, 0x00, 0x0A, 0xFF, 0x00}), WithCrc({0x01, 0x05, 0x00, 0x0A, 0xFF, 0x00})},
        {WithCrc({0x01, 0x05, 0x00, 0x0A, 0x12, 0x34}), WithCrc({0x01, 0x05, 0x00, 0x0A, 0x12, 0x34})},
        {kWrite06, WithCrc({0x01, 0x06, 0x00, 0x11, 0x04, 0xD2})},
        {WithCrc({0x01, 0x0F, 0x00, 0x0A, 0x00, 0x03, 0x01, 0x05}), WithCrc({0x01, 0x0F, 0x00, 0x0A, 0x00, 0x03})},
        {kWrite16, WithCrc({0x01, 0x10, 0x00, 0x64, 0x00, 0x02})},
        {WithCrc({0x00, 0x06, 0x00, 0x01, 0x00, 0x02}), WithCrc({0x00, 0x06, 0x00, 0x01, 0x00, 0x02})},
        {WithCrc({0x01, 0x2B, 0x0E, 0x01, 0x00}), WithCrc({0x01, 0x2B, 0x0E, 0x01, 0x01, 0x00})},
        {WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x01}), WithCrc({0x01, 0x83, 0x0B})},
        {WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x01}), WithCrc({0x01, 0x83, 0x42})},
    };
    std::vector<FrameMeaning> meanings;
    for (const Pair& p : pairs) {
        // Copies without the two CRC bytes, so each cut or changed frame below can be given a
        // fresh CRC by WithCrc.
        const Bytes request(p.request.begin(), p.request.end() - 2), reply(p.reply.begin(), p.reply.end() - 2);
        meanings.push_back(DecodeRequest(p.request));
        // The reply is also decoded on its own, with no request to match it against.
        meanings.push_back(DecodeReply(p.reply));
        // n runs one past the body length, so the last pass is the whole body plus one 0x00 byte:
        // a 7-byte body gives cuts of 1 to 7 bytes and one frame of 8.
        for (size_t n = 1; n <= reply.size() + 1; ++n) {
            Bytes cut(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(std::min(n, reply.size())));
            if (n > reply.size()) cut.push_back(0x00);
            // Each cut is decoded with a CRC that fits it.
            meanings.push_back(DecodeReply(WithCrc(cut), p.request));
            // The same lengths are taken from the frame that still carries its original CRC, so a
            // cut ends without a CRC that fits what is left.
            meanings.push_back(DecodeReply(Bytes(p.reply.begin(), p.reply.begin() + static_cast<std::ptrdiff_t>(
                                                                       std::min(n, p.reply.size()))),
                                           p.request));
        }
        // Requests are cut the same way, from one byte up to one byte too many, each with a
        // fitting CRC.
        for (size_t n = 1; n <= request.size() + 1; ++n) {
            Bytes cut(request.begin(), request.begin() + static_cast<std::ptrdiff_t>(std::min(n, request.size())));
            if (n > request.size()) cut.push_back(0x00);
            meanings.push_back(DecodeRequest(WithCrc(cut)));
        }
        // Flips the low bit of body bytes 0, 2, 4 and 5, so byte 0 gives another device number;
        // positions past a short body are skipped.
        for (const size_t at : {size_t{0}, size_t{2}, size_t{4}, size_t{5}}) {
            if (at >= reply.size()) continue;
            Bytes changed = reply;
            changed[at] ^= 0x01;
            meanings.push_back(DecodeReply(WithCrc(changed), p.request));
        }
        // Both frames go behind an MBAP header, the request with transaction 7 and the reply with
        // transaction 8.
        const MbapRequest adu = BuildMbapRequest(7, p.request.data(), p.request.size());
        const MbapRequest answer = BuildMbapRequest(8, p.reply.data(), p.reply.size());
        const Bytes aduBytes(adu.data(), adu.data() + adu.size()), answerBytes(answer.data(), answer.data() + answer.size());
        meanings.push_back(DecodeMbapReply(answerBytes, aduBytes));
        Bytes malformed = answerBytes;
        // Byte 5 is the low byte of the header's length field, so flipping 0x10 changes the
        // declared length by 16.
        malformed[5] ^= 0x10;
        meanings.push_back(DecodeMbapReply(malformed, aduBytes));
        // Only the first five bytes: the header breaks off in its length field.
        meanings.push_back(DecodeMbapRequest(Bytes(aduBytes.begin(), aduBytes.begin() + 5)));
    }
    for (const FrameMeaning& m : meanings) {
        // Every text the decoder produced must have no Latin word left in Russian; a failure
        // prints the English text and its Russian rendering.
        const std::string russian = FrameMeaningIn(UiLanguage::Russian, m);
        EXPECT_EQ(LatinWords(russian), std::vector<std::string>{}) << m.text << "\n -> " << russian;
    }
}

}  // namespace
