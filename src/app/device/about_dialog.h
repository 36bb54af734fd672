// The About box: the program's version, the maker and the maker's web link.
#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

namespace nlt {

// The version text the build records for the executable ("1.0.0.1"), or
// "ERROR RETRIEVING FILE VERSION" when the build recorded none.
QString FileVersion();
// "NLTConfig v" + version with every "," turned into ".".
QString AboutVersionText(const QString& fileVersion);
// The maker's web address shown by the link button.
QUrl MakerUrl();

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QLabel* VersionLabel() const { return m_lblVersion; }
    QPushButton* LinkButton() const { return m_btnLink; }

private:
    QLabel* m_lblVersion = nullptr;
    QPushButton* m_btnLink = nullptr;
};

}  // namespace nlt
