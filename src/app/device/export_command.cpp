/*
 * Asks for a file name through an ExportPathChooser (the save dialog unless one is injected),
 * rejects names whose extension ExportKindForPath cannot map, and writes the document with
 * ExportDocument. Each failure is logged with the native path and also shown in a box, and the
 * returned outcome tells the caller which branch ended the command. A refusal over parameter
 * formats the configuration file cannot hold lists the offending names instead of a generic
 * message.
 */
#include "export_command.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>

#include <exception>

#include "core_texts.h"
#include "prompts.h"
#include "docio/docio.h"
#include "text/encoding.h"
#include "log/log.h"
#include "session/open_document.h"

namespace nlt {

// The translation context of the texts below.
class ExportCommand {
    Q_DECLARE_TR_FUNCTIONS(nlt::ExportCommand)
};

namespace {
QString TextFilter() { return ExportCommand::tr("Текстовый файл (*.txt)"); }
QString ScfFilter() { return ExportCommand::tr("Файл конфигурации TelmarOPC (*.scf)"); }
}  // namespace

QString DialogExportPathChooser::Choose(QWidget* parent, const QString& initialFolder) {
    QFileDialog dialog(parent, ExportCommand::tr("Экспортировать..."), initialFolder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Kept as a copy so the lambda can compare the selected filter's text against it.
    const QString scfFilter = ScfFilter();
    dialog.setNameFilters({TextFilter(), scfFilter});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    // A name typed without an extension gets the one of the chosen filter.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, scfFilter](const QString& filter) {
        dialog.setDefaultSuffix(filter == scfFilter ? QStringLiteral("scf") : QStringLiteral("txt"));
    });
    // Cancelling, or accepting with no file selected, returns an empty string, which
    // RunExportCommand treats as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QString ExportInitialFolder(const QString& documentPath) {
    // Only '/' is searched: "C:/data/a.nlt" gives "C:/data/", and a bare "a.nlt" gives an empty
    // folder.
    const qsizetype slash = documentPath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : documentPath.left(slash + 1);
}

ExportOutcome RunExportCommand(nltConfigDoc& doc, const QString& documentPath, const QString& documentTitle,
                               QWidget* parent, ExportPathChooser* chooser) {
    DialogExportPathChooser dialog;
    // The dialog on the stack is used only when no chooser is passed in.
    if (!chooser) chooser = &dialog;
    const QString path = chooser->Choose(parent, ExportInitialFolder(documentPath));
    if (path.isEmpty()) return ExportOutcome::Cancelled;

    // encodeName gives the path in the file system's 8-bit encoding; this form is used both for
    // the export and for the log lines.
    const std::string nativePath = QFile::encodeName(path).toStdString();
    if (ExportKindForPath(nativePath) == ExportKind::Unknown) {
        Prompts::Current().Message(parent, ApplicationTitle(), UnknownExportTypeText());
        return ExportOutcome::UnknownType;
    }
    QString problem;
    std::string logged;
    try {
        // Should ExportDocument still answer Unknown after the check above, this is reported
        // through the common failure path as an unknown file type.
        if (ExportDocument(nativePath, doc, false, documentTitle.toStdString()) != ExportKind::Unknown) return ExportOutcome::Written;
        problem = ExportCommand::tr("неизвестный тип файла");
    } catch (const OpcExportRefused& refused) {
        QStringList names;
        // Parameter names are held in Windows-1251 and converted to UTF-8 for display.
        for (const std::string& n : refused.names()) names << QString::fromUtf8(Cp1251ToUtf8(n));
        LogMessage(LogError, "ERROR: cannot export to " + nativePath + ": " + refused.what());
        Prompts::Current().Message(
            parent, ApplicationTitle(),
            ExportCommand::tr("Файл OPC-сервера не может хранить форматы значений этих параметров:\n%1\n"
                              "Файл не записан.")
                .arg(names.join(QStringLiteral(", "))));
        return ExportOutcome::Failed;
    } catch (const FileError& e) {
        problem = FileProblemMessage(e);
        // For a FileError the log gets its own problem text while the box gets FileProblemMessage;
        // other exceptions use what() for both, and if nothing was set for the log, the box text
        // is logged.
        logged = e.problem();
    } catch (const std::exception& e) {
        problem = QString::fromUtf8(e.what());
        logged = e.what();
    }
    LogMessage(LogError, "ERROR: cannot export to " + nativePath + ": " + (logged.empty() ? problem.toStdString() : logged));
    Prompts::Current().Message(parent, ApplicationTitle(),
                               ExportCommand::tr("Не удалось записать файл %1.\n%2").arg(path, problem));
    return ExportOutcome::Failed;
}

}  // namespace nlt
