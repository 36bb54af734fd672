/*
 * Fills the main window's command table with the device commands. Each handler looks up the active
 * document or window only when it runs, so it always acts on the window that is current.
 * SetCommandHandler receives the action, and for some commands an enabled test and a checked test:
 * hasDoc and hasGrid are the enabled tests, while PollingButtonChecked and the reading predicates
 * are the checked ones. SelectedTag and OpenChartWindow serve the Chart command.
 * InstallLineCommands adds the line commands last.
 */
#include "device_commands.h"

#include <QCoreApplication>
#include <QSettings>

#include "about_dialog.h"
#include "chart/chart_recorder.h"
#include "chart/chart_view.h"
#include "child_frame.h"
#include "commands.h"
#include "device_read_command.h"
#include "document.h"
#include "prompts.h"
#include "export_command.h"
#include "register_map_command.h"
#include "grid_view.h"
#include "main_window.h"
#include "journal_dialog.h"
#include "line_commands.h"
#include "polling_command.h"
#include "print/grid_printer.h"
#include "register_window.h"
#include "scan_dialog.h"
#include "tab_groups.h"
#include "settings_dialog.h"
#include "text/encoding.h"
#include "upload_dialog.h"

namespace nlt {

// Finds the parameter by comparing each non-group tag's name-column index with the current row's
// name index, so a current cell in any column maps to its row's tag. The out-parameter is left
// untouched when the result is false.
bool SelectedTag(const nltGridView& view, opcTagInfo& tag) {
    const nltGridModel* model = view.GridModel();
    const QModelIndex current = view.currentIndex();
    // A missing model, an invalid index, a group row or a model without a document all give false
    // before any lookup.
    if (!model || !current.isValid() || model->IsGroupRow(current) || !model->Document()) return false;
    const QModelIndex name = current.siblingAtColumn(nltGridModel::ColName);
    for (const opcTagInfo& t : model->Document()->GetTags()) {
        if (t.kind == kKindGroup) continue;
        // A linear scan over every tag on each call; the first match wins.
        if (model->IndexForTag(t.id, nltGridModel::ColName) == name) {
            tag = t;
            return true;
        }
    }
    return false;
}

CChildFrame* OpenChartWindow(CMainFrame& frame, const CChildFrame& from, const opcTagInfo* selected) {
    const std::shared_ptr<nltDocument>& document = from.Document();
    // The recorder belongs to the document object, so it ends with the document.
    ChartRecorder* recorder = ChartRecorder::For(document->Doc(), document.get());

    QString caption = QCoreApplication::translate("DeviceCommands", " - График");
    // The parameter name is stored in CP1251 and is converted so the caption shows it correctly.
    if (selected) caption += QStringLiteral(": ") + QString::fromStdString(Cp1251ToUtf8(selected->name));
    // A window opened for a parameter shows that parameter only.
    auto* view = selected ? new nltChartView(document->Doc(), *recorder, *selected)
                          : new nltChartView(document->Doc(), recorder);
    auto* window = new CChildFrame(document, view, caption);
    // GroupOf(&from) puts the new tab in the same tab group as the window it was opened from.
    frame.AddChildWindow(window, frame.Tabs()->GroupOf(&from));
    return window;
}

void InstallDeviceCommands(CMainFrame& frame) {
    CMainFrame* f = &frame;
    // hasDoc enables commands that need an active document. hasGrid also requires a grid view,
    // which printing, print preview and the chart need.
    auto hasDoc = [f] { return f->ActiveDocument() != nullptr; };
    auto hasGrid = [f] { return f->ActiveWindow() != nullptr && f->ActiveWindow()->View() != nullptr; };

    f->SetCommandHandler(
        cmd::StartPolling,
        [f] {
            if (nltDocument* d = f->ActiveDocument()) {
                QSettings settings;
                // A document that has never been saved is named by its title, as in the upload and
                // scan handlers.
                if (RunPollingCommand(d->Doc(), settings, f, d->Path().isEmpty() ? d->Title() : d->Path()) ==
                    PollingCommandResult::Started)
                    d->SetLineConfirmed(true);
                // Refreshing the commands lets the polling button's checked state follow the new
                // state at once.
                f->UpdateCommands();
            }
        },
        hasDoc, [f] { return f->ActiveDocument() != nullptr && PollingButtonChecked(f->ActiveDocument()->Doc()); });

    f->SetCommandHandler(
        cmd::Upload,
        [f] {
            if (nltDocument* d = f->ActiveDocument()) {
                QSettings settings;
                dlgUploadParameters dialog(d->Doc(), settings, f);
                dialog.SetJournalDocument(d->Path().isEmpty() ? d->Title() : d->Path());
                dialog.exec();
            }
        },
        hasDoc);

    // A reading runs until it ends; the same command stops it, its button pressed meanwhile.
    auto reading = [f](DeviceReadRun::Kind kind) {
        // Builds one checked-state test per kind, so the compare button shows pressed only during
        // a compare run and the read button only during a read run.
        return [f, kind] {
            const nltDocument* d = f->ActiveDocument();
            const DeviceReadRun* run = d != nullptr ? DeviceReadRun::Of(*d) : nullptr;
            return run != nullptr && run->RunKind() == kind;
        };
    };
    f->SetCommandHandler(
        cmd::CompareDevice,
        [f] {
            if (CChildFrame* w = f->ActiveWindow()) RunCompareCommand(*f, w->Document());
        },
        hasDoc, reading(DeviceReadRun::Kind::Compare));
    f->SetCommandHandler(
        cmd::ReadDevice,
        [f] {
            if (CChildFrame* w = f->ActiveWindow()) RunReadDeviceCommand(*f, w->Document());
        },
        hasDoc, reading(DeviceReadRun::Kind::Read));

    f->SetCommandHandler(cmd::WriteJournal, [f] {
        dlgWriteJournal dialog(f);
        dialog.exec();
    });

    f->SetCommandHandler(cmd::Settings, [f] {
        QSettings settings;
        nltConfigDlg dialog(settings, f);
        dialog.exec();
    });

    f->SetCommandHandler(cmd::AppAbout, [f] {
        CAboutDlg about(f);
        about.exec();
    });

    f->SetCommandHandler(
        cmd::Export,
        [f] {
            if (nltDocument* d = f->ActiveDocument()) RunExportCommand(d->Doc(), d->Path(), d->Title(), f);
        },
        hasDoc);

    // Importing a register map needs no document, so this command has no enabled test.
    f->SetCommandHandler(cmd::ImportRegisterMap, [f] { RegisterMapCommand::Import(f); });
    f->SetCommandHandler(
        cmd::ExportRegisterMap, [f] { RegisterMapCommand::Export(f->ActiveDocument(), f); }, hasDoc);

    f->SetCommandHandler(
        cmd::RequestSize,
        [f] {
            if (nltDocument* d = f->ActiveDocument()) RunRequestSizeCommand(d->Doc());
        },
        hasDoc);

    f->SetCommandHandler(
        cmd::ScanDevice,
        [f] {
            nltDocument* d = f->ActiveDocument();
            if (d == nullptr) return;
            // While the document is busy the scan dialog is not opened; a message explains why.
            if (!dlgScanDevice::DocumentIdle(d->Doc())) {
                Prompts::Current().Message(f, ApplicationTitle(), dlgScanDevice::RefusedText());
                return;
            }
            QSettings settings;
            dlgScanDevice dialog(d->Doc(), settings, f);
            dialog.exec();
        },
        hasDoc);

    f->SetCommandHandler(
        cmd::FilePrint,
        [f] {
            CChildFrame* w = f->ActiveWindow();
            if (w && w->View()) PrintGridWithDialog(*w->View(), w->Document()->Path(), f);
        },
        hasGrid);

    f->SetCommandHandler(
        cmd::FilePrintPreview,
        [f] {
            CChildFrame* w = f->ActiveWindow();
            if (w && w->View()) ShowGridPrintPreview(*w->View(), w->Document()->Path(), f);
        },
        hasGrid);

    f->SetCommandHandler(
        cmd::Chart,
        [f] {
            CChildFrame* w = f->ActiveWindow();
            if (!w || !w->Document()) return;
            opcTagInfo tag;
            // Without a grid view, or on a group row, the chart opens with no selected parameter.
            const bool selected = w->View() && SelectedTag(*w->View(), tag);
            OpenChartWindow(*f, *w, selected ? &tag : nullptr);
        },
        hasGrid);

    // The register window needs no document: both open it.
    f->SetCommandHandler(cmd::RegisterValues, [f] { OpenRegisterWindow(*f); });
    f->SetCommandHandler(cmd::DeviceCommand, [f] { OpenRegisterWindow(*f); });

    InstallLineCommands(frame);
}

}  // namespace nlt
