// The interface's words for the texts the core writes in English: its log
// lines, its decoded frames, its write journal's outcomes, the scan's replies.
// The English interface shows the core's own text; the Russian one a Russian
// sentence for every text of this program's own, and any other text (a line
// the system gives, a device's own) as it is. The desktop program and the
// command line both word them here, so they say the same.
#pragma once

#include <string>
#include <string_view>

#include "jobs/bus_scan.h"
#include "protocol/frame_decode.h"
#include "protocol/frame_splitter.h"
#include "text/language.h"

namespace nlt {

// A log line: "ERROR: последовательный порт /dev/ttyUSB0 потерян".
std::string LogLineIn(UiLanguage language, std::string_view line);
// A decoded frame: "ответ: чтение регистров хранения (03), устройство 1, с 0,
// регистров: 2 — 25 1", a damaged or mismatched frame included.
std::string FrameMeaningIn(UiLanguage language, const FrameMeaning& meaning);
// A write journal's outcome: "подтверждено", "отличается (в устройстве 5)".
std::string JournalOutcomeIn(UiLanguage language, std::string_view outcome);
// What a scan probe got: "катушка 0 = 1", "регистр 0 = 0x0102 (258)".
std::string ProbeReplyIn(UiLanguage language, const ScanProbe& probe, const ProbeReply& reply);
// A frame's direction on a listened line: "запрос", "ответ", "помехи", "нет ответа".
std::string LineDirectionIn(UiLanguage language, LineDirection direction);
// The first column of a recording of values: "Время" / "Time".
const char* TimeHeaderIn(UiLanguage language);

}  // namespace nlt
