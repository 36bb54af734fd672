// Everything is reached from the keyboard: every item of every menu of the
// main window has one access key, unique in its menu; in every dialog every
// label that names a field has that field as buddy and one access key, and so
// has every check box, radio button and push button with text, unique in the
// dialog (a page of a tab widget counts with the dialog around it), in
// Russian and in English.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTranslator>

#include "command_registry.h"
#include "customize/customize_dialog.h"
#include "customize/toolbar_customizer.h"
#include "device/about_dialog.h"
#include "device/connect_dialog.h"
#include "device/journal_dialog.h"
#include "device/line_monitor.h"
#include "device/port_map_dialog.h"
#include "device/scan_dialog.h"
#include "device/settings_dialog.h"
#include "device/upload_dialog.h"
#include "document.h"
#include "language.h"
#include "document/parameter_dialog.h"
#include "main_window.h"
#include "new_file_dialog.h"
#include "shell_fixture.h"

namespace nlt {
namespace {

// The access keys of a text (before a tab: the shortcut), lower case: the
// characters after a single '&' ("&&" is an ampersand).
QString AccessKeys(const QString& text) {
    const QString shown = text.section(QLatin1Char('\t'), 0, 0);
    QString keys;
    for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
        if (shown[i] != QLatin1Char('&')) continue;
        if (shown[i + 1] != QLatin1Char('&')) keys += shown[i + 1].toLower();
        ++i;
    }
    return keys;
}

bool IsCyrillic(QChar c) { return c.script() == QChar::Script_Cyrillic; }

// What is wrong with one text's access keys: none or several, or a letter of
// the other language (a Russian text takes a Cyrillic letter, an English one a Latin).
QString KeyFault(const QString& text, bool english) {
    const QString keys = AccessKeys(text);
    if (keys.size() != 1) return QString("\"%1\" has %2 access keys").arg(text).arg(keys.size());
    const QChar key = keys[0];
    if (!key.isLetter()) return QString();
    const bool russianText = std::any_of(text.begin(), text.end(), IsCyrillic);
    if (english && IsCyrillic(key)) return QString("\"%1\": a Cyrillic key in English").arg(text);
    if (!english && russianText && !IsCyrillic(key)) return QString("\"%1\": a Latin key in Russian").arg(text);
    return QString();
}

class AccessKeysTest : public guitest::LanguageShellTest {
protected:

    // Checks one menu and its submenus; `path` names it in the failures.
    void CheckMenu(const QList<QAction*>& actions, const QString& path) {
        QString used;
        for (QAction* a : actions) {
            if (a->isSeparator() || !a->isVisible() || a->text().isEmpty()) continue;
            const QString where = path + " / " + a->text();
            const QString fault = KeyFault(a->text(), GetParam());
            EXPECT_TRUE(fault.isEmpty()) << path.toStdString() << ": " << fault.toStdString();
            const QString keys = AccessKeys(a->text());
            if (keys.size() == 1) {
                EXPECT_FALSE(used.contains(keys)) << where.toStdString() << ": key " << keys.toStdString() << " used twice";
                used += keys;
            }
            if (QMenu* sub = a->menu()) {
                Q_EMIT sub->aboutToShow();
                CheckMenu(sub->actions(), where);
            }
        }
    }
};

// The page of a tab widget (or other stack) a widget is on; null: the dialog itself.
QWidget* PageOf(QWidget* w, QWidget* dialog) {
    for (QWidget* x = w; x != nullptr && x != dialog; x = x->parentWidget())
        if (qobject_cast<QStackedWidget*>(x->parentWidget()) != nullptr) return x;
    return nullptr;
}

// Whether the user can reach it: nothing on the way up is hidden but the pages of stacks.
bool Shown(QWidget* w, QWidget* dialog) {
    for (QWidget* x = w; x != nullptr && x != dialog; x = x->parentWidget())
        if (x->isHidden() && qobject_cast<QStackedWidget*>(x->parentWidget()) == nullptr) return false;
    return true;
}

bool IsInputField(QWidget* w) {
    if (w == nullptr) return false;
    if (auto* text = qobject_cast<QTextEdit*>(w)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return !plain->isReadOnly();
    return qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QAbstractSpinBox*>(w) != nullptr ||
           qobject_cast<QComboBox*>(w) != nullptr || qobject_cast<QKeySequenceEdit*>(w) != nullptr ||
           qobject_cast<QListView*>(w) != nullptr;
}

QWidget* FirstWidget(QLayoutItem* item) {
    if (item == nullptr) return nullptr;
    if (item->widget() != nullptr) return item->widget();
    if (QLayout* l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            if (QWidget* w = FirstWidget(l->itemAt(i))) return w;
    return nullptr;
}

// The widget a label stands before in its layout: the field of its form row,
// the next cell of its grid row, the next item of its box.
QWidget* WidgetAfter(QLabel* label) {
    QWidget* parent = label->parentWidget();
    if (parent == nullptr) return nullptr;
    for (QLayout* layout : parent->findChildren<QLayout*>()) {
        const int index = layout->indexOf(label);
        if (index < 0) continue;
        if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            int row = 0;
            QFormLayout::ItemRole role{};
            form->getWidgetPosition(label, &row, &role);
            return role == QFormLayout::LabelRole ? FirstWidget(form->itemAt(row, QFormLayout::FieldRole)) : nullptr;
        }
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            return FirstWidget(grid->itemAtPosition(row, column + columns));
        }
        if (qobject_cast<QBoxLayout*>(layout) != nullptr) return FirstWidget(layout->itemAt(index + 1));
        return nullptr;
    }
    return nullptr;
}

// OK, Cancel and Close of a button box: Enter and Escape answer them.
bool IsPlainDialogButton(QAbstractButton* b) {
    auto* box = qobject_cast<QDialogButtonBox*>(b->parentWidget());
    if (box == nullptr) return false;
    const auto which = box->standardButton(b);
    if (which == QDialogButtonBox::Ok || which == QDialogButtonBox::Cancel || which == QDialogButtonBox::Close)
        return true;
    const auto role = box->buttonRole(b);
    return (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::RejectRole) &&
           QStringList({"OK", "Отмена", "Cancel", "Закрыть", "Close"}).contains(b->text());
}

// The faults of one dialog's access keys, one line each.
QStringList DialogFaults(QWidget* dialog, bool english) {
    dialog->show();
    struct Key {
        QString text;
        QChar key;
        QWidget* page;
    };
    std::vector<Key> keys;
    QStringList faults;
    auto take = [&](QWidget* w, const QString& text) {
        const QString fault = KeyFault(text, english);
        if (!fault.isEmpty()) faults << fault;
        const QString k = AccessKeys(text);
        if (k.size() == 1) keys.push_back({text, k[0], PageOf(w, dialog)});
    };
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        const QString text = label->text();
        if (!Shown(label, dialog) || text.isEmpty()) continue;
        // A label of words before a field names it ("—" between two fields does not).
        const bool words = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
        if (label->buddy() != nullptr) take(label, text);
        else if (QWidget* field = WidgetAfter(label); words && IsInputField(field) && Shown(field, dialog))
            faults << QString("\"%1\" has no buddy").arg(text);
    }
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (!Shown(b, dialog) || b->text().isEmpty() || IsPlainDialogButton(b)) continue;
        if (qobject_cast<QPushButton*>(b) || qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))
            take(b, b->text());
    }
    for (size_t i = 0; i < keys.size(); ++i)
        for (size_t j = i + 1; j < keys.size(); ++j)
            if (keys[i].key == keys[j].key &&
                (keys[i].page == keys[j].page || keys[i].page == nullptr || keys[j].page == nullptr))
                faults << QString("\"%1\" and \"%2\" share %3").arg(keys[i].text, keys[j].text, keys[i].key);
    dialog->hide();
    return faults;
}

TEST_P(AccessKeysTest, EveryMenuItemHasOneAccessKeyUniqueInItsMenu) {
    CMainFrame frame;
    for (int bar : {128, 129}) {
        frame.Commands().ShowMenuBar(bar);
        CheckMenu(frame.menuBar()->actions(), QString("menu bar %1").arg(bar));
    }
    for (int popup : {130, 132, 133}) {
        std::unique_ptr<QMenu> menu(frame.BuildPopup(popup));
        CheckMenu(menu->actions(), QString("popup %1").arg(popup));
    }
}

TEST_P(AccessKeysTest, EveryDialogFieldAndButtonHasOneAccessKeyUniqueInItsDialog) {
    CMainFrame frame;
    nltConfigDoc doc;
    QSettings settings;
    const ListenSettings line;
    std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> dialogs{
        {"connection", [&] { return std::make_unique<dlgConnect>(doc, settings); }},
        {"settings", [&] { return std::make_unique<nltConfigDlg>(settings); }},
        {"scan", [&] { return std::make_unique<dlgScanDevice>(doc, settings); }},
        {"upload", [&] { return std::make_unique<dlgUploadParameters>(doc, settings); }},
        {"port map", [&] { return std::make_unique<PortMapDialog>(150); }},
        {"journal", [&] { return std::make_unique<dlgWriteJournal>(nullptr, Path("journal.csv")); }},
        {"listen sheet", [&] { return std::make_unique<dlgListenLine>(settings, nullptr); }},
        {"monitor", [&] { return std::make_unique<LineMonitorWindow>(line, std::vector<opcTagInfo>{}, "x"); }},
        {"about", [&] { return std::make_unique<CAboutDlg>(); }},
        {"new file", [&] { return std::make_unique<dlgNewFile>(); }},
        {"parameter", [&] { return std::make_unique<dlgParameter>(opcTagInfo{}, std::vector<opcTagInfo>{}); }},
    };
    for (const auto& [name, make] : dialogs) {
        std::unique_ptr<QWidget> dialog = make();
        const QStringList faults = DialogFaults(dialog.get(), GetParam());
        EXPECT_TRUE(faults.isEmpty()) << name << ":\n  " << faults.join("\n  ").toStdString();
    }
    frame.Customizer()->ShowDialog();
    const QStringList faults = DialogFaults(frame.Customizer()->Dialog(), GetParam());
    EXPECT_TRUE(faults.isEmpty()) << "customize:\n  " << faults.join("\n  ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(RussianAndEnglish, AccessKeysTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "English" : "Russian"; });

}  // namespace
}  // namespace nlt

int main(int argc, char** argv) { return nlt::guitest::RunOffscreenTests(argc, argv); }
