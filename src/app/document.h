// A document of the application: the configuration model with its path, title
// and modified flag. One object is shared by every window that shows it.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QUndoStack;

#include "link/traffic.h"
#include "model/tag_edit.h"
#include "session/open_document.h"

namespace nlt {

class nltDocument : public QObject {
    Q_OBJECT

public:
    explicit nltDocument(QObject* parent = nullptr);
    // Stops and joins any job still running on the document.
    ~nltDocument() override;

    nltConfigDoc& Doc() { return *doc_; }
    const nltConfigDoc& Doc() const { return *doc_; }
    // The frames and statistics of every exchange the document's jobs make:
    // the session's tap from the start.
    const std::shared_ptr<TrafficLog>& Traffic() const { return traffic_; }

    QString Path() const { return path_; }
    QString Title() const { return title_; }
    // Modified: a change made outside the undo stack since the last save
    // (SetModified(true): a written value, the line settings), or the undo
    // stack away from the state it had when the document was saved or opened.
    bool IsModified() const;
    // false: saved; the undo stack's present state becomes the clean one.
    void SetModified(bool modified);

    // Every edit of the document's parameters, and its values taken from the
    // device, as steps that undo and redo. Owned by the document.
    QUndoStack* UndoStack() const { return undo_; }
    // Applies the change as a step of the undo stack named `text` (nothing
    // for an empty change). The grids follow through tagsChanged.
    void PushTagChange(TagChange change, const QString& text);
    // Tells the views that the tag array changed: whole records (rebuild) or values only.
    void NotifyTagsChanged(bool valuesOnly);
    // A document without a path: "NLTConfig" and a running number.
    void SetUntitled(int number);
    // The path becomes the document's path; the title is its file name.
    void SetPath(const QString& path);

    // Reads the file by its name's kind (".scf" first, then ".nlt", else nothing).
    // On failure the document stays empty and error names the file and the problem.
    bool Open(const QString& path, QString* error);
    // The checks of the parameters (model/tag_checks.h) that a document passes
    // before it is written; false with the problems named in error.
    bool CheckParameters(QString* error) const;
    // Writes the document file atomically, when its parameters pass the
    // checks; the path and flag are left to the caller.
    bool WriteTo(const QString& path, QString* error) const;

    // The user has confirmed the document's line in the connection sheet since
    // the document was opened (the sheet of the polling command or of a reading).
    bool LineConfirmed() const { return lineConfirmed_; }
    void SetLineConfirmed(bool confirmed) { lineConfirmed_ = confirmed; }

    // Never saved over an OPC-server configuration; otherwise only when modified.
    bool SaveEnabled() const;
    // The path's file name selects the OPC-server reader.
    bool OpenedFromScf() const;

signals:
    void stateChanged();  // title, path or modified flag
    // An edit, an undo or a redo changed the tags: whole records (the rows
    // are to be rebuilt) or their values only.
    void tagsChanged(bool valuesOnly);

private:
    std::unique_ptr<nltConfigDoc> doc_;
    std::shared_ptr<TrafficLog> traffic_;
    QString path_;
    QString title_;
    bool modified_ = false;  // changed outside the undo stack
    QUndoStack* undo_ = nullptr;
    bool lineConfirmed_ = false;
};

}  // namespace nlt
