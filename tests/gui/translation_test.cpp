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

#include "customize/customize_dialog.h"
#include "customize/toolbar_customizer.h"
#include "app/device/device_read_command.h"
#include "app/device/int_field.h"
#include "app/device/settings_dialog.h"
#include "grid_model.h"
#include "gui_support.h"
#include "language.h"
#include "main_window.h"
#include "new_file_dialog.h"
#include "shell_fixture.h"

namespace nlt {
namespace {

std::string Joined(const QStringList& texts) { return texts.join(QStringLiteral(" | ")).toStdString(); }

class TranslationTest : public guitest::ShellTest {
protected:
    // Takes out every translator the test installed, so the next test starts
    // from the source language.
    void TearDown() override {
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        ShellTest::TearDown();
    }

    // The texts of the settings dialog, the customisation dialog, the
    // new-document dialog, the grid's headings, an input check and a refusal, in order.
    QStringList SeenTexts() {
        QStringList seen;
        {
            nltConfigDlg dialog(settings);
            seen << dialog.windowTitle();
            for (const QLabel* label : dialog.findChildren<QLabel*>()) seen << label->text();
            for (int i = 0; i < dialog.LanguageList()->count(); ++i) seen << dialog.LanguageList()->itemText(i);
            seen << dialog.LevelList()->itemText(3);
        }
        {
            CMainFrame frame;
            frame.Customizer()->ShowDialog();
            CustomizeDialog& dialog = *frame.Customizer()->Dialog();
            seen << dialog.windowTitle();
            const auto* pages = dialog.findChild<QTabWidget*>();
            for (int i = 0; i < pages->count(); ++i) seen << pages->tabText(i);
            seen << dialog.DeleteButton()->text() << dialog.RemoveButton()->text();
            seen << dialog.CategoryList()->item(dialog.CategoryList()->count() - 1)->text();
        }
        {
            dlgNewFile dialog(QStringList{}, nullptr);
            seen << dialog.windowTitle() << dialog.OpenButton()->text();
        }
        nltGridModel grid;
        seen << grid.headerData(nltGridModel::ColValue, Qt::Horizontal).toString();
        QLineEdit edit(QStringLiteral("248"));
        int value = 0;
        EXPECT_FALSE(ExchangeIntField(nullptr, &edit, 1, 247, value));
        seen << prompts.messages;
        seen << ReadRefusedText(QStringLiteral("X"), SessionJob::Polling);
        return seen;
    }

    QSettings settings{dir.filePath("language.ini"), QSettings::IniFormat};
};

TEST_F(TranslationTest, EnglishTranslatorShowsEnglishTexts) {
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
    EXPECT_EQ(Joined(SeenTexts()),
              Joined({"Настройки", "&Уровень отладочных сообщений:", "&Язык интерфейса:",
                      "Язык изменится при следующем запуске программы.", "&Оформление:", "Системный", "Русский", "English",
                      "MESSAGE (3)", "Настройка", "Панели инструментов", "Команды", "Клавиатура", "&Удалить",
                      "&Удалить", "Все команды", "Создать новый документ...", "&Открыть...", "Значение параметра",
                      "Введите целое число от 1 до 247.",
                      "X невозможно: для этого документа идёт опрос устройства. Остановите опрос и повторите."}));
}

}  // namespace
}  // namespace nlt

int main(int argc, char** argv) { return nlt::guitest::RunOffscreenTests(argc, argv); }
