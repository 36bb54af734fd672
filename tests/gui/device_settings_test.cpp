// The settings dialog's level, the request-size command and the About box.
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>

#include "app/device/about_dialog.h"
#include "app/device/polling_command.h"
#include "app/device/settings_dialog.h"
#include "app/language.h"
#include "app/looks.h"
#include "grid_model.h"
#include "state_colours.h"
#include "device_support.h"
#include "log/log.h"
#include "session/write_journal.h"

namespace nlt {
namespace {

using namespace devtest;

// Each test gets the one offscreen application, a private ini file and the process-wide debug
// level as it was; TearDown puts back that level and the System theme, because the dialogs change
// both for the whole process.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // Kept so TearDown can undo whatever level a test's accept() applied.
        savedLevel = DebugLevel();
    }
    void TearDown() override {
        SetDebugLevel(savedLevel);
        ApplyTheme(Theme::System);
    }
    // A fresh ini file in a temporary folder, so choices stored by one test never reach another or
    // the user's own settings.
    TempSettings settings;
    int savedLevel = 0;
};

// The items are compared character for character, including the leading space of " INFO (4)" and "
// DEBUG (7)" and the missing space in "NOTICE(5)"; the position of each item equals its level, as
// the cases of the next test rely on.
TEST_F(SettingsTest, LevelItemsAreShownExactlyAsStored) {
    nltConfigDlg dialog(*settings);
    QStringList items;
    for (int i = 0; i < dialog.LevelList()->count(); ++i) items << dialog.LevelList()->itemText(i);
    EXPECT_EQ(items, QStringList({"FATAL (0)", "ERROR (1)", "WARNING (2)", "MESSAGE (3)", " INFO (4)", "NOTICE(5)",
                                  "TRACE (6)", " DEBUG (7)"}));
    EXPECT_EQ(dialog.windowTitle(), "Настройки");
}

TEST_F(SettingsTest, OkStoresAndAppliesTheChosenLevel) {
    struct Case {
        QVariant stored;  // invalid: no value yet
        int shown;        // selected position, -1 none
        int choose;       // -2: leave as shown
        int expected;
    } cases[] = {
        {QVariant(), 3, -2, 3},  // default 3
        {9, -1, -2, -1},         // out of the list: nothing selected, -1 stored
        {9, -1, 6, 6},
        {2, 2, 7, 7},
        {-5, -1, -2, -1},
    };
    // Trace of the second case: 9 lies past the eight items, so nothing is selected (-1), and
    // accept() stores and applies -1; the third case starts the same way but selects 6, so 6 is
    // stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString() + " -> " + std::to_string(c.choose));
        // Removed first so the previous case's value cannot carry over; the first case needs the
        // key absent to reach the default of 3.
        settings->remove("General settings/debug level");
        if (c.stored.isValid()) settings->setValue("General settings/debug level", c.stored);
        // A level no case expects, so the DebugLevel check proves accept() applied the chosen
        // level rather than leaving an earlier one.
        SetDebugLevel(100);
        nltConfigDlg dialog(*settings);
        EXPECT_EQ(dialog.LevelList()->currentIndex(), c.shown);
        if (c.choose != -2) dialog.LevelList()->setCurrentIndex(c.choose);
        dialog.accept();
        EXPECT_EQ(settings->value("General settings/debug level").toInt(), c.expected);
        EXPECT_EQ(DebugLevel(), c.expected);
    }
}

// The interface language is stored for the next start.
TEST_F(SettingsTest, LanguageIsStoredForTheNextStart) {
    {
        // Scoped so this dialog is gone before a second one reads the stored choice back.
        nltConfigDlg dialog(*settings);
        EXPECT_EQ(dialog.LanguageList()->currentText(), "Системный");
        // Position 2 is English, as the stored choice checked below shows.
        dialog.LanguageList()->setCurrentIndex(2);
        dialog.accept();
    }
    EXPECT_EQ(StoredLanguageChoice(*settings), LanguageChoice::English);
    EXPECT_EQ(EffectiveLanguage(LanguageChoice::English), UiLanguage::English);
    nltConfigDlg again(*settings);
    EXPECT_EQ(again.LanguageList()->currentText(), "English");
}

// The theme is taken at once: the application's palette and the views' state
// colours follow it, and it is kept for the next start.
TEST_F(SettingsTest, ThemeIsTakenAtOnceAndStored) {
    // Taken before any theme is applied, so the final System case can be checked against the
    // platform's own palette.
    const QPalette native = QApplication::palette();
    // A widget that exists across every change, showing that widgets already created take the new
    // palette.
    QWidget widget;
    const struct {
        int choose;
        Theme stored;
        ColourScheme scheme;
    } cases[] = {{2, Theme::Dark, ColourScheme::Dark},
                 {1, Theme::Light, ColourScheme::Light},
                 {2, Theme::Dark, ColourScheme::Dark},
                 {0, Theme::System, SchemeOf(native)}};
    // Dark comes twice with Light between, so each switch in both directions is checked; System
    // comes last so the palette must return to native.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choose);
        nltConfigDlg dialog(*settings);
        dialog.ThemeList()->setCurrentIndex(c.choose);
        dialog.accept();
        QCoreApplication::processEvents();  // the widgets hear of the change
        EXPECT_EQ(StoredTheme(*settings), c.stored);
        const QPalette now = QApplication::palette();
        EXPECT_EQ(SchemeOf(now), c.scheme);
        EXPECT_EQ(widget.palette().color(QPalette::Base), now.color(QPalette::Base));
        // The grid model's state colours are global and must follow the scheme as well as the
        // palette.
        EXPECT_EQ(nltGridModel::WrittenColour(), StateColoursOf(c.scheme).written);
        EXPECT_EQ(nltGridModel::NotLiveColour(), StateColoursOf(c.scheme).stale);
        // With System the palette is the platform's own, so its backgrounds are not required to
        // match the scheme's.
        if (c.stored != Theme::System) {
            // The state colours are drawn on the backgrounds the theme gives.
            EXPECT_EQ(now.color(QPalette::Base), StateColoursOf(c.scheme).base);
            EXPECT_EQ(now.color(QPalette::Window), StateColoursOf(c.scheme).window);
        }
    }
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), native.color(QPalette::Base));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), native.color(QPalette::Window));
    // Written straight into the key, so the dialog is seen to read the stored number: 2 shows the
    // Dark item.
    settings->setValue("Settings/Theme", 2);
    nltConfigDlg again(*settings);
    EXPECT_EQ(again.ThemeList()->currentText(), "Тёмное");
}

TEST_F(SettingsTest, CancelChangesNothing) {
    settings->setValue("General settings/debug level", 4);
    SetDebugLevel(4);
    nltConfigDlg dialog(*settings);
    dialog.LevelList()->setCurrentIndex(0);
    // The selection moved to 0, but reject() must neither store it nor apply it.
    dialog.reject();
    EXPECT_EQ(settings->value("General settings/debug level").toInt(), 4);
    EXPECT_EQ(DebugLevel(), 4);
}

TEST_F(SettingsTest, RequestSizeCommandSetsOneAndLogsEachTime) {
    MemoryLogSink log;
    ScopedLogSink scoped(&log);
    // Fixed so the outcome does not depend on the level saved from the environment.
    SetDebugLevel(4);
    nltConfigDoc doc;
    // Run twice: the value is set, not incremented, so it stays 1, while each run logs its own
    // identical line.
    RunRequestSizeCommand(doc);
    RunRequestSizeCommand(doc);
    EXPECT_EQ(doc.GetDevice().maxRequestSize, 1);
    const std::string line = "Установка параметра: максимальный размер всех запросов: 1";
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{line, line}));
}

TEST_F(SettingsTest, AboutShowsTheVersionBuildDateAndQtAndNoPlaceholderAddress) {
    // Commas become dots and the spaces stay, so "2, 0, 0, 1" gives "2. 0. 0. 1"; a dotted version
    // passes through unchanged.
    EXPECT_EQ(AboutVersionText("2, 0, 0, 1"), "NLTConfig v2. 0. 0. 1");
    EXPECT_EQ(AboutVersionText("2.0.0.1"), "NLTConfig v2.0.0.1");

    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "О программе NLTConfig");
    // Only digits and dots may follow the "v", so FileVersion() must already be in dotted form.
    EXPECT_TRUE(QRegularExpression("^NLTConfig v[0-9]+(\\.[0-9]+)+$").match(about.VersionLabel()->text()).hasMatch())
        << about.VersionLabel()->text().toStdString();
    EXPECT_EQ(about.VersionLabel()->text(), "NLTConfig v" + FileVersion());

    EXPECT_TRUE(QRegularExpression("^Дата сборки: [0-9]{4}-[0-9]{2}-[0-9]{2}$").match(about.BuildLabel()->text()).hasMatch())
        << about.BuildLabel()->text().toStdString();
    EXPECT_TRUE(about.QtLabel()->text().startsWith(QStringLiteral("Qt ") + qVersion()));
    // No web address until the project has one: nothing that looks like one is shown.
    EXPECT_TRUE(MakerUrl().isEmpty());
    EXPECT_EQ(about.LinkButton(), nullptr);
    // No label may show text containing "example".
    for (const QLabel* l : about.findChildren<QLabel*>()) EXPECT_FALSE(l->text().contains("example"));

    // Where this run keeps its settings and its change journal.
    QStringList shown;
    for (const QLabel* l : about.findChildren<QLabel*>()) shown << l->text();
    const QString journal = QString::fromStdString(WriteJournal::Path());
    ASSERT_FALSE(journal.isEmpty());
    // A default-constructed QSettings names the application's settings file, not the test's
    // temporary one.
    EXPECT_TRUE(shown.contains("Файл настроек: " + QSettings().fileName())) << shown.join("|").toStdString();
    EXPECT_TRUE(shown.contains("Журнал изменений: " + journal)) << shown.join("|").toStdString();
}

}  // namespace
}  // namespace nlt
