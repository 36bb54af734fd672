/*
 * Finds and shows the program's help. ShowHelp tries, in order, an HTML manual for the interface
 * language, then the text of `man nltconfig`, then a plain message. HtmlManualPath takes the first
 * existing file from HtmlManualCandidates. ManualPageText runs man with a plain pager and a fixed
 * width. Each help window is a dialog child of `parent`, found again by its object name while it
 * is open, so a second F1 brings back the same window instead of making a new one.
 */
#include "help.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "interface_texts.h"
#include "language.h"
#include "prompts.h"

namespace nlt {

namespace {

// The "nlt::Help" context must match the QT_TRANSLATE_NOOP markers below, or the extracted texts
// would never be found at run time.
QString Tr(const char* text) { return QCoreApplication::translate("nlt::Help", text); }

// Returns the open dialog named `name` if `parent` has one, else a new 1000 x 700 one.
// WA_DeleteOnClose destroys it on close, so the next call builds it again. With a null parent
// nothing can be found, and every call makes a new dialog.
QDialog* HelpWindow(QWidget* parent, const QString& name) {
    if (parent != nullptr)
        if (auto* open = parent->findChild<QDialog*>(name)) return open;
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(name);
    dialog->setWindowTitle(Tr(QT_TRANSLATE_NOOP("nlt::Help", "Справка NLTConfig")));
    dialog->resize(1000, 700);
    return dialog;
}

}  // namespace

QString ManualLanguageFolder(UiLanguage language) {
    // Every language other than English falls back to the "ru" folder.
    return language == UiLanguage::English ? QStringLiteral("en") : QStringLiteral("ru");
}

QStringList HtmlManualCandidates(UiLanguage language) {
    const QString page = ManualLanguageFolder(language) + QStringLiteral("/index.html");
    QStringList found;
    // Relative to the executable's folder: with the program in /x/bin and English this gives
    // /x/bin/../doc/html/en/index.html, the doc folder beside bin.
    found << QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../doc/html/") + page)
                 .absoluteFilePath();
    // Added in the order Qt lists the generic data folders, after the build-tree path. Nothing is
    // checked for existence here.
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        found << dir + QStringLiteral("/doc/nltconfig/html/") + page;
    return found;
}

QString HtmlManualPath(UiLanguage language) {
    // The first existing regular file wins, so a build-tree manual is taken before an installed
    // one.
    for (const QString& path : HtmlManualCandidates(language))
        if (QFileInfo(path).isFile()) return path;
    return {};
}

QString ManualPageText() {
    QProcess man;
    // MANWIDTH fixes the formatting at 100 columns. MANPAGER and PAGER set to cat make man write
    // straight to stdout rather than start an interactive pager, which would sit until the
    // timeout.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("100"));
    env.insert(QStringLiteral("MANPAGER"), QStringLiteral("cat"));
    env.insert(QStringLiteral("PAGER"), QStringLiteral("cat"));
    man.setProcessEnvironment(env);
    man.start(QStringLiteral("man"), {QStringLiteral("nltconfig")});
    // Blocks the caller for up to 10 s. On timeout the process is killed and briefly awaited, and
    // the empty result sends ShowHelp on to its message.
    if (!man.waitForFinished(10000)) {
        man.kill();
        man.waitForFinished(1000);
        return {};
    }
    // A crash or a nonzero exit, as when there is no such page, counts as "no manual page". The
    // output is decoded with the locale's encoding.
    if (man.exitStatus() != QProcess::NormalExit || man.exitCode() != 0) return {};
    return QString::fromLocal8Bit(man.readAllStandardOutput());
}

void ShowHtmlManual(QWidget* parent, const QString& path) {
    QDialog* dialog = HelpWindow(parent, QStringLiteral("helpWindow"));
    // A browser child means the dialog was built before. Its widgets and history are kept, and
    // only the page may change.
    auto* browser = dialog->findChild<QTextBrowser*>();
    if (browser == nullptr) {
        browser = new QTextBrowser(dialog);
        browser->setObjectName(QStringLiteral("helpBrowser"));
        // The browser follows links between chapters itself. External links are handed to the
        // desktop.
        browser->setOpenLinks(true);
        browser->setOpenExternalLinks(true);
        auto* back = new QPushButton(Tr(QT_TRANSLATE_NOOP("nlt::Help", "< &Назад")), dialog);
        auto* forward = new QPushButton(Tr(QT_TRANSLATE_NOOP("nlt::Help", "&Вперёд >")), dialog);
        auto* contents = new QPushButton(Tr(QT_TRANSLATE_NOOP("nlt::Help", "&Содержание")), dialog);
        // Back and Forward start disabled. The browser's backwardAvailable and forwardAvailable
        // signals enable them as its history grows.
        back->setEnabled(false);
        forward->setEnabled(false);
        // Without this, Enter in the dialog would press one of these buttons.
        for (QPushButton* b : {back, forward, contents}) b->setAutoDefault(false);
        QObject::connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
        QObject::connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
        // home() goes back to the first source set in this browser, the index page.
        QObject::connect(contents, &QPushButton::clicked, browser, &QTextBrowser::home);
        QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
        QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
        auto* bar = new QHBoxLayout;
        bar->addWidget(back);
        bar->addWidget(forward);
        bar->addWidget(contents);
        bar->addStretch(1);
        bar->addWidget(buttons);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(browser);
        layout->addLayout(bar);
    }
    const QUrl url = QUrl::fromLocalFile(path);
    // Only a different URL is loaded. A window still on the index keeps its state, while one
    // showing another chapter is sent back to the index.
    if (browser->source() != url) browser->setSource(url);
    // show, raise and activateWindow together bring a reused window in front of the main window.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

bool ShowManualPage(QWidget* parent) {
    const QString page = ManualPageText();
    // The window is made only once man has produced text.
    if (page.isEmpty()) return false;
    QDialog* dialog = HelpWindow(parent, QStringLiteral("manualPageWindow"));
    // The text is set only when the dialog is first built. A reused window keeps the text it
    // already shows.
    if (dialog->findChild<QPlainTextEdit*>() == nullptr) {
        auto* text = new QPlainTextEdit(page, dialog);
        text->setReadOnly(true);
        // Fixed-width font, since man's output is laid out in columns of 100 characters.
        text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(text);
        layout->addWidget(buttons);
    }
    dialog->show();
    dialog->raise();
    return true;
}

void ShowHelp(QWidget* parent) {
    const QString manual = HtmlManualPath(InterfaceLanguage());
    if (!manual.isEmpty()) {
        ShowHtmlManual(parent, manual);
        return;
    }
    if (ShowManualPage(parent)) return;
    Prompts::Current().Message(
        parent, ApplicationTitle(),
        Tr(QT_TRANSLATE_NOOP("nlt::Help", "Справка не установлена: страница руководства nltconfig(1) не найдена.")));
}

}  // namespace nlt
