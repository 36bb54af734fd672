// The interface language of the desktop program, its locale, and the core's
// English texts (core/words) worded in it for what the user reads: the output
// pane, the decoded frames, the journal's outcomes, the scan's replies. The
// log file and the journal file keep their English.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <string>
#include <string_view>

#include "jobs/bus_scan.h"
#include "protocol/frame_decode.h"
#include "text/language.h"

namespace nlt {

// The interface language, set once at start (and by tests); Russian until set.
void SetInterfaceLanguage(UiLanguage language);
UiLanguage InterfaceLanguage();
// The locale of the interface language: the system's when it speaks that
// language, else the language's own.
QLocale InterfaceLocale();
// A date and time in the interface's locale, to the second.
QString InterfaceDateTime(const QDateTime& when);

// An output pane line: a line of this program's own worded in the interface
// language ("ERROR: последовательный порт /dev/ttyUSB0 потерян"); any other
// line (the system's, the original program's) as it is.
QString OutputLineText(std::string_view line);
// A decoded frame for the traffic dock and the line monitor.
QString FrameMeaningText(const FrameMeaning& meaning);
// A journal outcome ("verified", "differs (device holds 5)", ...).
QString JournalOutcomeShown(const std::string& outcome);
// What a scan probe got: "катушка 0 = 1", "регистр 0 = 0x0102 (258)", ...
QString ProbeReplyText(const ScanProbe& probe, const ProbeReply& reply);
// The first column's name in a recording of values: "Время" / "Time".
QString RecordingTimeHeader();

}  // namespace nlt
