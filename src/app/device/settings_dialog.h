// The settings dialog ("Настройки"): chooses the debug level of the log, the
// interface language (taken at the next start) and the theme (taken at once).
#pragma once

#include <QDialog>

class QComboBox;
class QSettings;

namespace nlt {

// The level list's item texts, exactly as stored (item position = level).
QStringList DebugLevelItems();

class nltConfigDlg : public QDialog {
    Q_OBJECT
public:
    // Reads "General settings/debug level" (default 3) from `settings`.
    nltConfigDlg(QSettings& settings, QWidget* parent = nullptr);

    QComboBox* LevelList() const { return m_cbLevel; }
    // System, Русский, English (LanguageChoice order).
    QComboBox* LanguageList() const { return m_cbLanguage; }
    // As the system, light, dark (Theme order).
    QComboBox* ThemeList() const { return m_cbTheme; }
    int Level() const { return m_nLevel; }

    // Stores the chosen level (-1 without a selection), applies it to the log
    // at once, stores the language, stores and applies the theme and closes.
    void accept() override;

private:
    QSettings& m_settings;
    QComboBox* m_cbLevel = nullptr;
    QComboBox* m_cbLanguage = nullptr;
    QComboBox* m_cbTheme = nullptr;
    int m_nLevel = 3;
};

}  // namespace nlt
