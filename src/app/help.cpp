#include "help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "prompts.h"

namespace nlt {

QStringList HtmlManualCandidates() {
    QStringList found;
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        found << dir + QStringLiteral("/doc/nltconfig/html/index.html");
    return found;
}

QString ManualPageText() {
    QProcess man;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("100"));
    env.insert(QStringLiteral("MANPAGER"), QStringLiteral("cat"));
    env.insert(QStringLiteral("PAGER"), QStringLiteral("cat"));
    man.setProcessEnvironment(env);
    man.start(QStringLiteral("man"), {QStringLiteral("nltconfig")});
    if (!man.waitForFinished(10000)) {
        man.kill();
        man.waitForFinished(1000);
        return {};
    }
    if (man.exitStatus() != QProcess::NormalExit || man.exitCode() != 0) return {};
    return QString::fromLocal8Bit(man.readAllStandardOutput());
}

void ShowHelp(QWidget* parent) {
    for (const QString& path : HtmlManualCandidates())
        if (QFileInfo(path).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return;

    const QString page = ManualPageText();
    if (page.isEmpty()) {
        Prompts::Current().Message(
            parent, ApplicationTitle(),
            QCoreApplication::translate("nlt::Help",
                                        "Справка не установлена: страница руководства nltconfig(1) не найдена."));
        return;
    }
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("helpWindow"));
    dialog->setWindowTitle(QCoreApplication::translate("nlt::Help", "Справка NLTConfig"));
    auto* text = new QPlainTextEdit(page, dialog);
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(text);
    layout->addWidget(buttons);
    dialog->resize(820, 600);
    dialog->show();
}

}  // namespace nlt
