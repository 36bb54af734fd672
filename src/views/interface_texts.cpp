/*
 * Keeps the interface language in one process-wide atomic and routes the core's worded texts
 * through it. Each text function reads the language at the moment of the call, so a later
 * SetInterfaceLanguage changes every text worded after it.
 */
#include "interface_texts.h"

#include <atomic>

#include "words/interface_words.h"

namespace nlt {

namespace {

// Atomic, so any thread reads a whole value; it stays Russian until SetInterfaceLanguage stores
// another.
std::atomic<UiLanguage> g_language{UiLanguage::Russian};

bool English() { return g_language.load() == UiLanguage::English; }

}  // namespace

void SetInterfaceLanguage(UiLanguage language) { g_language.store(language); }
UiLanguage InterfaceLanguage() { return g_language.load(); }

QLocale InterfaceLocale() {
    const QLocale::Language wanted = English() ? QLocale::English : QLocale::Russian;
    const QLocale system = QLocale::system();
    // The system locale is kept only when its language matches, so the user's regional formats
    // survive.
    return system.language() == wanted ? system : QLocale(wanted);
}

QString InterfaceDateTime(const QDateTime& when) {
    const QLocale locale = InterfaceLocale();
    // Only the date follows the locale; the time is always 24-hour HH:mm:ss.
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           when.time().toString(QStringLiteral("HH:mm:ss"));
}

QString OutputLineText(std::string_view line) {
    return QString::fromStdString(LogLineIn(InterfaceLanguage(), line));
}

QString FrameMeaningText(const FrameMeaning& meaning) {
    return QString::fromStdString(FrameMeaningIn(InterfaceLanguage(), meaning));
}

QString JournalOutcomeShown(const std::string& outcome) {
    return QString::fromStdString(JournalOutcomeIn(InterfaceLanguage(), outcome));
}

QString ProbeReplyText(const ScanProbe& probe, const ProbeReply& reply) {
    return QString::fromStdString(ProbeReplyIn(InterfaceLanguage(), probe, reply));
}

QString RecordingTimeHeader() { return QString::fromUtf8(TimeHeaderIn(InterfaceLanguage())); }

}  // namespace nlt
