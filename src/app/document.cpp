#include "document.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

#include "core_texts.h"
#include "docio/docio.h"
#include "session/open_document.h"

namespace nlt {

nltDocument::nltDocument(QObject* parent)
    : QObject(parent), doc_(std::make_unique<nltConfigDoc>()), traffic_(std::make_shared<TrafficLog>()) {
    doc_->Session().SetTap(traffic_);
}

nltDocument::~nltDocument() { doc_->Session().StopAndWait(); }

void nltDocument::SetModified(bool modified) {
    if (modified_ == modified) return;
    modified_ = modified;
    emit stateChanged();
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
    SetModified(false);
    return true;
}

bool nltDocument::WriteTo(const QString& path, QString* error) const {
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

bool nltDocument::OpenedFromScf() const {
    return !path_.isEmpty() &&
           DocumentKindForPath(QFile::encodeName(path_).toStdString()) == DocumentFileKind::OpcConfiguration;
}

bool nltDocument::SaveEnabled() const { return !OpenedFromScf() && modified_; }

}  // namespace nlt
