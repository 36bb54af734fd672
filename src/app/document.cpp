/*
 * Implements the application document. It owns the configuration model, a traffic log installed as
 * the session's tap, and an undo stack whose clean state, together with a separate flag, makes up
 * the modified state. Opening and writing go through the docio loader and saver, and their
 * exceptions become localized messages; writing runs the parameter checks first. Path and title
 * changes also rename the session and emit stateChanged.
 */
#include "document.h"

#include <QFile>
#include <QFileInfo>
#include <QUndoStack>
#include <exception>

#include "core_texts.h"
#include "docio/docio.h"
#include "document/tag_change_command.h"
#include "document/tag_problem_text.h"
#include "model/tag_checks.h"
#include "session/open_document.h"

namespace nlt {

nltDocument::nltDocument(QObject* parent)
    : QObject(parent), doc_(std::make_unique<nltConfigDoc>()), traffic_(std::make_shared<TrafficLog>()) {
    // The tap is set in the constructor, before any job can run on the session, so every exchange
    // is logged from the start.
    doc_->Session().SetTap(traffic_);
    undo_ = new QUndoStack(this);
    // A save, undo or redo that crosses the clean state changes IsModified, so the views are told.
    connect(undo_, &QUndoStack::cleanChanged, this, [this] { emit stateChanged(); });
}

nltDocument::~nltDocument() { doc_->Session().StopAndWait(); }

bool nltDocument::IsModified() const { return modified_ || !undo_->isClean(); }

void nltDocument::SetModified(bool modified) {
    // stateChanged is emitted only when the combined state flips; SetModified(false) on an already
    // clean document emits nothing.
    const bool was = IsModified();
    modified_ = modified;
    if (!modified) undo_->setClean();
    if (was != IsModified()) emit stateChanged();
}

void nltDocument::PushTagChange(TagChange change, const QString& text) {
    if (change.Empty()) return;
    undo_->push(new TagChangeCommand(*this, std::move(change), text));
}

void nltDocument::NotifyTagsChanged(bool valuesOnly) {
    doc_->Session().Touch();
    emit tagsChanged(valuesOnly);
}

void nltDocument::SetUntitled(int number) {
    path_.clear();
    title_ = QStringLiteral("NLTConfig%1").arg(number);
    doc_->Session().SetName(title_.toStdString());
    emit stateChanged();
}

void nltDocument::SetPath(const QString& path) {
    path_ = path;
    title_ = QFileInfo(path).fileName();
    doc_->Session().SetName(title_.toStdString());
    emit stateChanged();
}

bool nltDocument::Open(const QString& path, QString* error) {
    try {
        LoadDocument(QFile::encodeName(path).toStdString(), *doc_);
    } catch (const FileError& e) {
        // Reset leaves an empty model, not a half-loaded one; path, title and undo stack are not
        // touched on failure.
        doc_->Reset();
        if (error != nullptr)
            *error = tr("Не удалось открыть файл \"%1\".\n%2").arg(path, FileProblemMessage(e));
        return false;
    } catch (const std::exception& e) {
        doc_->Reset();
        if (error != nullptr)
            *error = tr("Не удалось открыть файл \"%1\".\n%2").arg(path, QString::fromUtf8(e.what()));
        return false;
    }
    SetPath(path);
    // Undo steps recorded against the previous content must not apply to the loaded tags, so the
    // stack is emptied before it is marked clean.
    undo_->clear();
    SetModified(false);
    return true;
}

bool nltDocument::WriteTo(const QString& path, QString* error) const {
    if (!CheckParameters(error)) return false;
    try {
        SaveDocument(QFile::encodeName(path).toStdString(), *doc_);
        return true;
    } catch (const FileError& e) {
        if (error != nullptr)
            *error = tr("Не удалось сохранить файл \"%1\".\n%2").arg(path, FileProblemMessage(e));
    } catch (const std::exception& e) {
        if (error != nullptr)
            *error = tr("Не удалось сохранить файл \"%1\".\n%2").arg(path, QString::fromUtf8(e.what()));
    }
    return false;
}

bool nltDocument::CheckParameters(QString* error) const {
    const std::vector<opcTagInfo> tags = doc_->GetTags();
    const std::vector<TagProblem> problems = CheckTags(tags);
    if (problems.empty()) return true;
    if (error != nullptr)
        *error = tr("Документ не сохранён: в параметрах есть ошибки.\n%1").arg(TagProblemsText(problems, tags));
    return false;
}

bool nltDocument::OpenedFromScf() const {
    return !path_.isEmpty() &&
           DocumentKindForPath(QFile::encodeName(path_).toStdString()) == DocumentFileKind::OpcConfiguration;
}

bool nltDocument::SaveEnabled() const { return !OpenedFromScf() && modified_; }

}  // namespace nlt
