/*
 * Keeps the application's open documents and carries out open, new, save, save-copy and close on
 * them. Each document is held by shared_ptr in documents_. Its windows are not stored; WindowsOf
 * finds them among the tab area's windows by document pointer. Adopt connects a document's state
 * changes to titlesChanged. Closing asks about saving, stops the document's session, takes the
 * document off the list and deletes its windows, in that order.
 */
#include "document_list.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include "child_frame.h"
#include "docio/docio.h"
#include "grid_view.h"
#include "new_file_dialog.h"
#include "prompts.h"
#include "recent_files.h"
#include "tab_groups.h"

namespace nlt {

namespace {

// The caption of every message box here.
const QString kAppTitle = QStringLiteral("NLTConfig");

// Asks for a document file name to save to, with ".nlt" added when the name has
// no extension; empty when the user cancels.
QString ChooseDocumentName(QWidget* parent, const QString& caption, const QString& initial, const QString& filter) {
    // For example, "plan" comes back as "plan.nlt", while "plan.txt" keeps its own extension.
    Prompts::FileDialog d;
    d.caption = caption;
    d.initial = initial;
    d.filter = filter;
    d.save = true;
    QString name = Prompts::Current().ChooseFile(parent, d);
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".nlt");
    return name;
}

// Writes the document to `path`; on failure shows why and returns false.
bool WriteOrTell(QWidget* parent, const nltDocument* doc, const QString& path) {
    QString error;
    if (doc->WriteTo(path, &error)) return true;
    Prompts::Current().Message(parent, kAppTitle, error);
    return false;
}

}  // namespace

// Falls back to the home folder when the system gives no documents location or it is not an
// existing directory.
QString UserDocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

DocumentList::DocumentList(QWidget& window, TabGroupArea& tabs, RecentFiles& recent, WindowMaker makeWindow)
    : window_(window), tabs_(tabs), recent_(recent), makeWindow_(std::move(makeWindow)) {}

std::vector<CChildFrame*> DocumentList::WindowsOf(const nltDocument* doc) const {
    std::vector<CChildFrame*> windows;
    for (CChildFrame* w : tabs_.Windows())
        if (w->Document().get() == doc) windows.push_back(w);
    return windows;
}

nltDocument* DocumentList::ActiveDocument() const {
    CChildFrame* w = tabs_.ActiveWindow();
    return w != nullptr ? w->Document().get() : nullptr;
}

void DocumentList::Adopt(const std::shared_ptr<nltDocument>& doc) {
    connect(doc.get(), &nltDocument::stateChanged, this, &DocumentList::titlesChanged);
    documents_.push_back(doc);
}

// Paths are compared in absolute form. A document already open with a window is only activated;
// one on the list with no window falls through and is opened again as a new document.
CChildFrame* DocumentList::Open(const QString& path, int group) {
    QString full = QFileInfo(path).absoluteFilePath();
    for (const auto& doc : documents_) {
        if (doc->Path() == full) {
            auto windows = WindowsOf(doc.get());
            if (!windows.empty()) {
                tabs_.Activate(windows.front());
                return windows.front();
            }
        }
    }
    auto doc = std::make_shared<nltDocument>();
    QString error;
    // A file that fails to open is also taken off the recent list.
    if (!doc->Open(full, &error)) {
        recent_.Remove(full);
        Prompts::Current().Message(&window_, kAppTitle, error);
        return nullptr;
    }
    Adopt(doc);
    recent_.Add(full);
    return makeWindow_(doc, group);
}

CChildFrame* DocumentList::NewUntitled() {
    auto doc = std::make_shared<nltDocument>();
    // The counter only grows: the first untitled document gets 1, and numbers are not reused after
    // closing.
    doc->SetUntitled(++untitledCounter_);
    Adopt(doc);
    return makeWindow_(doc, -1);
}

void DocumentList::ShowNewDialog() {
    // The loop shows the New dialog again when its "Открыть..." file dialog is cancelled; every
    // other outcome returns.
    for (;;) {
        dlgNewFile dialog(window_.isVisible() ? &window_ : nullptr);
        const int result = dialog.exec();
        // "Открыть...": a file dialog; cancelling it comes back here.
        if (dialog.OpenRequested()) {
            if (OpenWithDialog()) return;
            continue;
        }
        if (result == QDialog::Accepted && dialog.EmptyRequested()) {
            NewUntitled();
            return;
        }
        if (result != QDialog::Accepted || dialog.ChosenFile().isEmpty()) return;
        // A chosen file name is taken relative to the current directory. The grid is filled only
        // when a window was made.
        if (CChildFrame* w = Open(QDir::current().filePath(dialog.ChosenFile()))) w->View()->FillGrid();
        return;
    }
}

bool DocumentList::OpenWithDialog() {
    Prompts::FileDialog d;
    d.caption = tr("Открыть");
    d.filter =
        tr("Документы и описания устройств (*.nlt *.scf);;Файлы конфигурации NLTConfig (*.nlt);;"
           "Файл конфигурации TelmarOPC (*.scf)");
    QString path = Prompts::Current().ChooseFile(&window_, d);
    // True once a path is chosen, whatever Open then does.
    if (path.isEmpty()) return false;
    Open(path);
    return true;
}

bool DocumentList::WriteWithDialog(nltDocument* doc, bool replacePath) {
    // Propose a name: the document's own (as ".nlt" when it came from ".scf"),
    // else its title up to the first ':', '/' or '\' with ".nlt".
    QString proposed = doc->Path();
    if (doc->OpenedFromScf()) {
        // A device description (often from the library, which the user may not
        // write) is saved as the user's own document.
        QString base = QFileInfo(proposed).fileName();
        // For example, ".../lib/dev.scf" becomes "dev.nlt" in the user's documents folder.
        base.replace(QStringLiteral(".scf"), QString());
        proposed = QDir(UserDocumentsFolder()).filePath(base + QStringLiteral(".nlt"));
    } else if (proposed.isEmpty()) {
        QString title = doc->Title();
        // For example, a title "abc:def" proposes "abc.nlt".
        int cut = title.indexOf(QRegularExpression(QStringLiteral("[:/\\\\]")));
        if (cut >= 0) title.truncate(cut);
        proposed = title + QStringLiteral(".nlt");
    }
    // The plain Save dialog shows the document type's own filter text;
    // "Сохранить как..." has its own.
    const QString name = ChooseDocumentName(&window_, tr("Сохранить"), proposed, tr("Файлы NLTConfig (*.nlt)"));
    if (name.isEmpty()) return false;
    // A document is never written where it would be read as an OPC-server configuration.
    if (DocumentKindForPath(QFile::encodeName(name).toStdString()) == DocumentFileKind::OpcConfiguration) {
        Prompts::Current().Message(&window_, kAppTitle, tr("Ошибка"));
        return false;
    }
    if (!WriteOrTell(&window_, doc, name)) return false;
    // Only when replacePath is set does the document take the new name and enter the recent list.
    // The modified flag is cleared either way.
    if (replacePath) {
        doc->SetPath(QFileInfo(name).absoluteFilePath());
        recent_.Add(doc->Path());
    }
    doc->SetModified(false);
    return true;
}

bool DocumentList::ParametersPass(nltDocument* doc) {
    // Told before a name is asked for: a document with these problems is not written.
    QString error;
    if (doc->CheckParameters(&error)) return true;
    Prompts::Current().Message(&window_, kAppTitle, error);
    return false;
}

bool DocumentList::Save(nltDocument* doc) {
    if (!ParametersPass(doc)) return false;
    const QString path = doc->Path();
    QFileInfo fi(path);
    // Writes in place only for a named, existing, writable file that did not come from ".scf"; any
    // other case asks for a name.
    if (!path.isEmpty() && !doc->OpenedFromScf() && fi.exists() && fi.isWritable()) {
        if (!WriteOrTell(&window_, doc, path)) return false;
        doc->SetModified(false);
        return true;
    }
    return WriteWithDialog(doc, true);
}

bool DocumentList::SaveCopy(nltDocument* doc) {
    if (!ParametersPass(doc)) return false;
    const QString path = doc->Path();
    // The dialog starts in the document's folder: everything up to and including the last '/'. An
    // unnamed document gives an empty start.
    const QString name =
        ChooseDocumentName(&window_, tr("Сохранить как..."), path.left(path.lastIndexOf(QLatin1Char('/')) + 1),
                           tr("Файлы конфигурации NLTConfig (*.nlt)"));
    if (name.isEmpty()) return false;
    // The copy's file name must contain ".nlt". The document's own path and modified flag stay as
    // they were.
    if (!QFileInfo(name).fileName().contains(QStringLiteral(".nlt"))) {
        Prompts::Current().Message(&window_, kAppTitle, tr("Ошибка"));
        return false;
    }
    return WriteOrTell(&window_, doc, name);
}

bool DocumentList::AskToSaveAll() {
    // Each modified document is brought to front before the question. Cancel, or a Yes whose save
    // fails, stops the whole round with false.
    for (const auto& doc : Documents()) {
        if (!doc->IsModified()) continue;
        auto windows = WindowsOf(doc.get());
        if (!windows.empty()) tabs_.Activate(windows.front());
        const auto answer =
            Prompts::Current().AskYesNoCancel(&window_, kAppTitle, tr("Сохранить изменения в %1?").arg(doc->Title()));
        if (answer == Prompts::Answer::Cancel || (answer == Prompts::Answer::Yes && !Save(doc.get()))) return false;
        doc->SetModified(false);  // answered: not asked again while closing
    }
    return true;
}

bool DocumentList::Close(nltDocument* doc) {
    // Cancel, or a failed save, keeps the document open.
    if (doc->IsModified()) {
        auto answer =
            Prompts::Current().AskYesNoCancel(&window_, kAppTitle, tr("Сохранить изменения в %1?").arg(doc->Title()));
        if (answer == Prompts::Answer::Cancel) return false;
        if (answer == Prompts::Answer::Yes && !Save(doc)) return false;
    }
    // The job ends before the windows and the data go.
    doc->Doc().Session().StopAndWait();
    // Keeps the document alive after it leaves the list, until its windows are deleted below.
    std::shared_ptr<nltDocument> keep;
    for (auto it = documents_.begin(); it != documents_.end(); ++it)
        if (it->get() == doc) {
            keep = *it;
            documents_.erase(it);
            break;
        }
    for (CChildFrame* w : WindowsOf(doc)) {
        tabs_.RemoveWindow(w);
        delete w;
    }
    emit windowsClosed();
    return true;
}

// A document with other windows loses only this one; its last window closes the whole document,
// which may ask to save.
bool DocumentList::CloseWindow(CChildFrame* window) {
    if (window == nullptr) return false;
    if (WindowsOf(window->Document().get()).size() > 1) {
        tabs_.RemoveWindow(window);
        delete window;
        emit windowsClosed();
        return true;
    }
    return Close(window->Document().get());
}

bool DocumentList::CloseAll() {
    // Always takes the front document, since a successful Close erases it. The first refused close
    // stops the loop with false.
    while (!documents_.empty()) {
        auto doc = documents_.front();
        auto windows = WindowsOf(doc.get());
        if (!windows.empty()) tabs_.Activate(windows.front());
        if (!Close(doc.get())) return false;
    }
    return true;
}

}  // namespace nlt
