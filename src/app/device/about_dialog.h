// The About box: the program's version, its build date, the Qt version, the
// maker, the maker's web link when the build names one, where this run keeps
// its settings and its change journal and finds its manual, and the licence.
#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

namespace nlt {

// The version text the build records for the executable ("1.0.0.1"), or
// a sentence saying it could not be had when the build recorded none.
QString FileVersion();
// "NLTConfig v" + version with every "," turned into ".".
QString AboutVersionText(const QString& fileVersion);
// The maker's web address shown by the link button; empty: no link.
QUrl MakerUrl();
// The date the program was built (YYYY-MM-DD), empty when the build recorded none.
QString BuildDate();
// The Qt version the program runs with (and the one it was built with, if other).
QString QtVersionText();

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QLabel* VersionLabel() const { return m_lblVersion; }
    QLabel* BuildLabel() const { return m_lblBuild; }
    QLabel* QtLabel() const { return m_lblQt; }
    QLabel* SettingsLabel() const { return m_lblSettings; }
    QLabel* JournalLabel() const { return m_lblJournal; }
    QLabel* ManualLabel() const { return m_lblManual; }
    // nullptr when the build names no web address.
    QPushButton* LinkButton() const { return m_btnLink; }

private:
    QLabel* m_lblVersion = nullptr;
    QLabel* m_lblBuild = nullptr;
    QLabel* m_lblQt = nullptr;
    QLabel* m_lblSettings = nullptr;
    QLabel* m_lblJournal = nullptr;
    QLabel* m_lblManual = nullptr;
    QPushButton* m_btnLink = nullptr;
};

}  // namespace nlt
