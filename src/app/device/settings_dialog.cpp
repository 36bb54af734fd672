/*
 * Edits three stored preferences: the log's debug level, the interface language and the theme. The
 * constructor reads each value from QSettings into its combo box. accept() writes all three back
 * and syncs, then applies the level and, if it changed, the theme to the running program. The
 * language is only stored.
 */
#include "settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>

#include "language.h"
#include "log/log.h"
#include "looks.h"
#include "ok_cancel_buttons.h"

namespace nlt {

namespace {
constexpr const char* kDebugLevelKey = "General settings/debug level";
}

// An item's index equals the level number shown in its text, so the dialog can store currentIndex
// as the level directly.
QStringList DebugLevelItems() {
    return {QStringLiteral("FATAL (0)"),   QStringLiteral("ERROR (1)"), QStringLiteral("WARNING (2)"),
            QStringLiteral("MESSAGE (3)"), QStringLiteral(" INFO (4)"), QStringLiteral("NOTICE(5)"),
            QStringLiteral("TRACE (6)"),   QStringLiteral(" DEBUG (7)")};
}

nltConfigDlg::nltConfigDlg(QSettings& settings, QWidget* parent) : QDialog(parent), m_settings(settings) {
    setWindowTitle(tr("Настройки"));

    auto* label = new QLabel(tr("&Уровень отладочных сообщений:"), this);
    m_cbLevel = new QComboBox(this);
    m_cbLevel->addItems(DebugLevelItems());
    m_cbLevel->setMinimumContentsLength(12);
    label->setBuddy(m_cbLevel);

    auto* languageLabel = new QLabel(tr("&Язык интерфейса:"), this);
    m_cbLanguage = new QComboBox(this);
    m_cbLanguage->addItems({tr("Системный"), QStringLiteral("Русский"), QStringLiteral("English")});
    // The combo order must match the LanguageChoice enum, because the index is cast straight to
    // and from it.
    m_cbLanguage->setCurrentIndex(static_cast<int>(StoredLanguageChoice(m_settings)));
    languageLabel->setBuddy(m_cbLanguage);
    auto* languageNote = new QLabel(tr("Язык изменится при следующем запуске программы."), this);
    // Disabled so the note is drawn greyed out, as a hint.
    languageNote->setEnabled(false);

    auto* themeLabel = new QLabel(tr("&Оформление:"), this);
    m_cbTheme = new QComboBox(this);
    m_cbTheme->addItems({tr("Как в системе"), tr("Светлое"), tr("Тёмное")});
    // The item order must match the Theme enum for the same reason.
    m_cbTheme->setCurrentIndex(static_cast<int>(StoredTheme(m_settings)));
    themeLabel->setBuddy(m_cbTheme);

    QDialogButtonBox* buttons = OkCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_cbLevel);
    layout->addSpacing(8);
    layout->addWidget(languageLabel);
    layout->addWidget(m_cbLanguage);
    layout->addWidget(languageNote);
    layout->addSpacing(8);
    layout->addWidget(themeLabel);
    layout->addWidget(m_cbTheme);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    bool ok = false;
    // A stored value that is not a number fails toInt and also falls back to 3.
    m_nLevel = m_settings.value(kDebugLevelKey, 3).toInt(&ok);
    if (!ok) m_nLevel = 3;
    // A stored level outside the list selects nothing.
    m_cbLevel->setCurrentIndex(m_nLevel >= 0 && m_nLevel < m_cbLevel->count() ? m_nLevel : -1);
}

void nltConfigDlg::accept() {
    m_nLevel = m_cbLevel->currentIndex();
    m_settings.setValue(kDebugLevelKey, m_nLevel);
    // max turns an unselected -1 into the first choice, the system language; the theme below is
    // handled the same way.
    StoreLanguageChoice(m_settings, static_cast<LanguageChoice>(std::max(0, m_cbLanguage->currentIndex())));
    const auto theme = static_cast<Theme>(std::max(0, m_cbTheme->currentIndex()));
    StoreTheme(m_settings, theme);
    // Writes the settings out before the new level and theme take effect.
    m_settings.sync();
    SetDebugLevel(m_nLevel);
    // ApplyTheme runs only when the choice differs from the running theme.
    if (theme != CurrentTheme()) ApplyTheme(theme);
    QDialog::accept();
}

}  // namespace nlt
