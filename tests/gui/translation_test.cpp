// The interface language as the user sees it: with the program's English
// translator installed the dialogs speak English; without it, the same widgets
// show their Russian source texts exactly.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTranslator>

#include <functional>
#include <vector>

#include "customize/customize_dialog.h"
#include "customize/toolbar_customizer.h"
#include "app/device/device_read_command.h"
#include "app/device/int_field.h"
#include "app/device/settings_dialog.h"
#include "grid_model.h"
#include "interface_texts.h"
#include "protocol/crc.h"
#include "protocol/frame_decode.h"
#include "gui_support.h"
#include "language.h"
#include "main_window.h"
#include "new_file_dialog.h"
#include "shell_fixture.h"

namespace nlt {
namespace {

// Joins the texts with " | " so that a failed comparison prints every seen text on one line,
// showing where in the sequence the mismatch falls.
std::string Joined(const QStringList& texts) { return texts.join(QStringLiteral(" | ")).toStdString(); }

class TranslationTest : public guitest::ShellTest {
protected:
    // Takes out every translator the test installed, so the next test starts
    // from the source language.
    void TearDown() override {
        // Only translators that are children of the application object are found here. Each one is
        // removed from the application before it is deleted, so the application is never left
        // pointing at a deleted translator.
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        // The base teardown runs last, after every translator is gone.
        ShellTest::TearDown();
    }

    // The texts of the settings dialog, the customisation dialog, the
    // new-document dialog, the grid's headings, an input check and a refusal, in order.
    QStringList SeenTexts() {
        // The order of appends matters: both tests compare the joined list with one fixed
        // sequence, so a new text must be appended where the expected lists expect it.
        QStringList seen;
        {
            // Each dialog is built in its own scope. Its texts are read under whichever translator
            // is installed at the time, and it is destroyed before the next dialog is built.
            nltConfigDlg dialog(settings);
            seen << dialog.windowTitle();
            // Labels are taken in findChildren order. The expected lists fix that order as level,
            // language, restart note, then theme.
            for (const QLabel* label : dialog.findChildren<QLabel*>()) seen << label->text();
            // The language names come out as "Русский" and "English" in both tests, so each name
            // is shown in its own language whatever translator is installed.
            for (int i = 0; i < dialog.LanguageList()->count(); ++i) seen << dialog.LanguageList()->itemText(i);
            // Item 3 of the level list reads "MESSAGE (3)" in both tests, so level names are not
            // translated.
            seen << dialog.LevelList()->itemText(3);
        }
        {
            CMainFrame frame;
            // Dialog() is dereferenced straight after ShowDialog, so the test relies on ShowDialog
            // having created the dialog.
            frame.Customizer()->ShowDialog();
            CustomizeDialog& dialog = *frame.Customizer()->Dialog();
            seen << dialog.windowTitle();
            const auto* pages = dialog.findChild<QTabWidget*>();
            for (int i = 0; i < pages->count(); ++i) seen << pages->tabText(i);
            // Both buttons read "&Удалить" in Russian but differ in English, so only the English
            // test tells them apart.
            seen << dialog.DeleteButton()->text() << dialog.RemoveButton()->text();
            // The expected lists make the last category "All Commands".
            seen << dialog.CategoryList()->item(dialog.CategoryList()->count() - 1)->text();
        }
        {
            // An empty list and no parent.
            dlgNewFile dialog(QStringList{}, nullptr);
            seen << dialog.windowTitle() << dialog.OpenButton()->text();
        }
        nltGridModel grid;
        // Only the value column's heading is taken from the grid.
        seen << grid.headerData(nltGridModel::ColValue, Qt::Horizontal).toString();
        QLineEdit edit(QStringLiteral("248"));
        int value = 0;
        EXPECT_FALSE(ExchangeIntField(nullptr, &edit, 1, 247, value));
        seen << prompts.messages;
        // The refusal text for an operation named "X" while the document is being polled.
        seen << ReadRefusedText(QStringLiteral("X"), SessionJob::Polling);
        return seen;
    }

    // The settings file sits in the fixture's directory, so the settings dialog reads its values
    // from there.
    QSettings settings{dir.filePath("language.ini"), QSettings::IniFormat};
};

TEST_F(TranslationTest, EnglishTranslatorShowsEnglishTexts) {
    // InstallTranslators returns the language it actually installed. Getting English back means
    // the English translation was found and loaded.
    EXPECT_EQ(InstallTranslators(*qApp, UiLanguage::English), UiLanguage::English);
    EXPECT_EQ(Joined(SeenTexts()),
              Joined({"Settings", "Debug message &level:", "Interface lan&guage:",
                      "The language changes the next time the program starts.", "&Theme:", "System", "Русский", "English",
                      "MESSAGE (3)", "Customize", "Toolbars", "Commands", "Keyboard", "&Delete", "&Remove",
                      "All Commands", "Create a New Document...", "&Open...", "Parameter Value",
                      "Enter an integer between 1 and 247.",
                      "X is not possible: the device is being polled for this document. Stop polling and try again."}));
}

TEST_F(TranslationTest, WithoutTheTranslatorTheSourceTextsAreShown) {
    // No translator is installed here, because TearDown removed every one, so each widget shows
    // its source text.
    EXPECT_EQ(Joined(SeenTexts()),
              Joined({"Настройки", "&Уровень отладочных сообщений:", "&Язык интерфейса:",
                      "Язык изменится при следующем запуске программы.", "&Оформление:", "Системный", "Русский", "English",
                      "MESSAGE (3)", "Настройка", "Панели инструментов", "Команды", "Клавиатура", "&Удалить",
                      "&Удалить", "Все команды", "Создать новый документ...", "&Открыть...", "Значение параметра",
                      "Введите целое число от 1 до 247.",
                      "X невозможно: для этого документа идёт опрос устройства. Остановите опрос и повторите."}));
}

// What the core writes in English for its log, its decoder, its journal and
// its scan is shown in the interface language: Russian words in the Russian
// interface, the core's own text, exactly, in the English one.
TEST_F(TranslationTest, TheCoresEnglishFollowsTheInterfaceLanguage) {
    // Device 1, function 03, byte count 4, then registers 0x0019 (25) and 0x0001 (1). These are
    // the "25 1" in the expected Russian text.
    std::vector<uint8_t> reply{0x01, 0x03, 0x04, 0x00, 0x19, 0x00, 0x01};
    AppendCrc(reply);
    // Reads two holding registers from address 0 on device 1; the reply and the exception are both
    // decoded against it.
    std::vector<uint8_t> request{0x01, 0x03, 0x00, 0x00, 0x00, 0x02};
    AppendCrc(request);
    // No AppendCrc here: the last two bytes sit where the CRC belongs, and the expected meaning is
    // a CRC error over 8 bytes.
    const std::vector<uint8_t> damaged{0x01, 0x03, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00};
    // Function 0x83 is 03 with the exception bit set, and code 02 is illegal data address.
    std::vector<uint8_t> exception{0x01, 0x83, 0x02};
    AppendCrc(exception);
    // The device name "Котёл" inside a core line stays as it is in both languages.
    const std::string reopened = "INFO: Котёл serial port /dev/ttyUSB0 reopened";
    struct Case {
        // A function rather than a stored text, so each call produces the text under the
        // translator installed at that moment.
        std::function<QString()> shown;
        std::string english;  // the core's own text
        std::string russian;
    };
    // For decoder cases the English expectation is the decoder's own .text. The test only checks
    // that the English interface passes it through unchanged and that the Russian one translates
    // it.
    const std::vector<Case> cases = {
        {[] { return OutputLineText("ERROR: serial port /dev/ttyUSB0 was lost"); },
         "ERROR: serial port /dev/ttyUSB0 was lost", "ERROR: последовательный порт /dev/ttyUSB0 потерян"},
        {[] { return OutputLineText("WARNING: Котёл no answer from device 2 after 3 requests"); },
         "WARNING: Котёл no answer from device 2 after 3 requests",
         "WARNING: Котёл нет ответа от устройства 2 (запросов без ответа: 3)"},
        {[] { return OutputLineText("ERROR: network connection 10.0.0.5:502 was lost (Connection reset by peer)"); },
         "ERROR: network connection 10.0.0.5:502 was lost (Connection reset by peer)",
         "ERROR: сетевое соединение 10.0.0.5:502 потеряно (Connection reset by peer)"},
        {[] { return OutputLineText("INFO: Котёл device 2 answers again"); }, "INFO: Котёл device 2 answers again",
         "INFO: Котёл устройство 2 снова отвечает"},
        {[&] { return OutputLineText(reopened); }, reopened, "INFO: Котёл последовательный порт /dev/ttyUSB0 снова открыт"},
        // A line the system gives stays as it is.
        {[] { return OutputLineText("FATAL: Cannot open serial port COM3"); }, "FATAL: Cannot open serial port COM3",
         "FATAL: Cannot open serial port COM3"},
        {[&] { return FrameMeaningText(DecodeRequest(request)); }, DecodeRequest(request).text,
         "чтение регистров хранения (03), устройство 1, с 0, регистров: 2"},
        {[&] { return FrameMeaningText(DecodeReply(reply, request)); }, DecodeReply(reply, request).text,
         "ответ: чтение регистров хранения (03), устройство 1, с 0, регистров: 2 — 25 1"},
        {[&] { return FrameMeaningText(DecodeRequest(damaged)); }, DecodeRequest(damaged).text,
         "ошибка CRC: байт: 8, устройство 1, функция 03"},
        {[&] { return FrameMeaningText(DecodeReply(exception, request)); }, DecodeReply(exception, request).text,
         "исключение 02 (недопустимый адрес данных) на чтение регистров хранения (03), устройство 1"},
        {[] { return FrameMeaningText(NoAnswerMeaning(300)); }, "no answer after 300 ms", "нет ответа за 300 мс"},
        {[] { return JournalOutcomeShown("verified"); }, "verified", "подтверждено"},
        {[] { return JournalOutcomeShown("differs (device holds 5)"); }, "differs (device holds 5)",
         "отличается (в устройстве 5)"},
        {[] { return ProbeReplyText(ScanProbe{1, 0}, ProbeReply{ReplyOutcome::ReplyGood, 0, {1}}); }, "coil 0 = 1",
         "катушка 0 = 1"},
        {[] { return ProbeReplyText(ScanProbe{3, 0}, ProbeReply{ReplyOutcome::ReplyGood, 0, {0x01, 0x02}}); },
         "register 0 = 0x0102 (258)", "регистр 0 = 0x0102 (258)"},
        {[] { return RecordingTimeHeader(); }, "Time", "Время"},
    };
    // Russian is installed first and English second, so the English pass also shows that
    // installing English replaces the Russian translations.
    for (const UiLanguage language : {UiLanguage::Russian, UiLanguage::English}) {
        InstallTranslators(*qApp, language);
        for (const Case& c : cases) {
            // Picks the expected text for the language just installed.
            const std::string want = language == UiLanguage::English ? c.english : c.russian;
            EXPECT_EQ(c.shown().toStdString(), want);
        }
    }
    // The loop ends with English installed, so the language is set back to Russian for whatever
    // runs next in the process.
    SetInterfaceLanguage(UiLanguage::Russian);
}

}  // namespace
}  // namespace nlt

// All tests run through the shared runner, with argc and argv passed on.
int main(int argc, char** argv) { return nlt::guitest::RunOffscreenTests(argc, argv); }
