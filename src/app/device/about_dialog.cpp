/*
 * Builds the About box: program version, build date, Qt versions, the paths of the settings file,
 * change journal and manual, the licence text and, when one is configured, a link button. Free
 * helper functions produce the texts from build-time macros, so a build without those macros still
 * shows a fallback text. The version label is filled last, from FileVersion through
 * AboutVersionText.
 */
#include "about_dialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QVBoxLayout>

#include "interface_texts.h"
#include "help.h"
#include "language.h"
#include "session/write_journal.h"

namespace nlt {

QString FileVersion() {
#ifdef NLT_VERSION
    return QStringLiteral(NLT_VERSION);
#else
    // A build without NLT_VERSION shows this translated text in place of the version.
    return QCoreApplication::translate("nlt::CAboutDlg", "ОШИБКА ПОЛУЧЕНИЯ ВЕРСИИ ФАЙЛА");
#endif
}

QString AboutVersionText(const QString& fileVersion) {
    QString text = QStringLiteral("NLTConfig v") + fileVersion;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

// The address is a build setting (CMake cache variable NLT_PROJECT_URL), empty
// until the project has one.
QUrl MakerUrl() { return QUrl(QStringLiteral(NLT_MAKER_URL)); }

// Empty when the macro is absent; the dialog then shows a dash.
QString BuildDate() {
#ifdef NLT_BUILD_DATE
    return QStringLiteral(NLT_BUILD_DATE);
#else
    return {};
#endif
}

QString QtVersionText() {
    const QString running = QString::fromLatin1(qVersion());
    const QString built = QStringLiteral(QT_VERSION_STR);
    // The build version is named only when it differs from the running library's version.
    return running == built
               ? QStringLiteral("Qt %1").arg(running)
               : QCoreApplication::translate("nlt::CAboutDlg", "Qt %1 (собрано с Qt %2)").arg(running, built);
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("О программе NLTConfig"));

    auto* icon = new QLabel(this);
    // Uses the icon of the parent's top-level window, otherwise the application's; if neither is
    // set, the style's computer icon is used.
    QIcon appIcon = parent ? parent->window()->windowIcon() : QApplication::windowIcon();
    if (appIcon.isNull()) appIcon = style()->standardIcon(QStyle::SP_ComputerIcon);
    icon->setPixmap(appIcon.pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);

    // The placeholder text is replaced with the real version at the end of the constructor.
    m_lblVersion = new QLabel(QStringLiteral("NLTConfig Version 1.0"), this);
    m_lblVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* maker = new QLabel(tr("Разработчики: участники проекта NLTConfig"), this);

    m_lblBuild = new QLabel(tr("Дата сборки: %1").arg(BuildDate().isEmpty() ? QStringLiteral("—") : BuildDate()), this);
    m_lblQt = new QLabel(QtVersionText(), this);

    // The files of this run, selectable so that a path can be copied.
    const QString journal = QString::fromStdString(WriteJournal::Path());
    const QString manual = HtmlManualPath(InterfaceLanguage());
    // A default-constructed QSettings uses the application's organisation and name, so this shows
    // the file the program's settings go to.
    m_lblSettings = new QLabel(tr("Файл настроек: %1").arg(QSettings().fileName()), this);
    // An empty journal path means no change journal is kept.
    m_lblJournal = new QLabel(journal.isEmpty() ? tr("Журнал изменений: не ведётся")
                                                : tr("Журнал изменений: %1").arg(journal),
                              this);
    m_lblManual = new QLabel(manual.isEmpty() ? tr("Руководство: не найдено") : tr("Руководство: %1").arg(manual), this);
    for (QLabel* l : {m_lblSettings, m_lblJournal, m_lblManual})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* licence = new QLabel(tr("Лицензия: проприетарная, все права защищены. Распространяется производителем "
                                  "среди пользователей его приборов."),
                               this);
    licence->setWordWrap(true);
    // The link button is made only when the URL is set, and it is added to the layout only in that
    // case.
    if (!MakerUrl().isEmpty()) {
        m_btnLink = new QPushButton(MakerUrl().toString(), this);
        m_btnLink->setFlat(true);
        m_btnLink->setCursor(Qt::PointingHandCursor);
        // Restyles the flat button so it looks like an underlined link in the palette's link
        // colour.
        m_btnLink->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); text-decoration: underline;"
                                                " border: none; text-align: left; padding: 0; }"));
        m_btnLink->setAutoDefault(false);
        connect(m_btnLink, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(MakerUrl()); });
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(m_lblVersion);
    texts->addWidget(m_lblBuild);
    texts->addWidget(m_lblQt);
    texts->addWidget(maker);
    if (m_btnLink) texts->addWidget(m_btnLink);
    texts->addSpacing(6);
    texts->addWidget(m_lblSettings);
    texts->addWidget(m_lblJournal);
    texts->addWidget(m_lblManual);
    texts->addWidget(licence);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(8);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // Fixes the dialog at its layout's size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_lblVersion->setText(AboutVersionText(FileVersion()));
}

}  // namespace nlt
