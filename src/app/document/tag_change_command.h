// One step of a document's undo stack: a change of its tag array (an edit of
// parameters and groups, or values taken into the document), holding only the
// records it changes.
#pragma once

#include <QUndoCommand>

#include "model/tag_edit.h"

namespace nlt {

class nltDocument;

class TagChangeCommand : public QUndoCommand {
public:
    TagChangeCommand(nltDocument& document, TagChange change, const QString& text);

    void redo() override;
    void undo() override;

    // Whole records change (the parameters a device job works with): refused
    // while a job runs on the document. A change of values only is not.
    bool Structural() const { return !change_.valuesOnly; }
    const TagChange& Change() const { return change_; }

private:
    void Apply(bool forward);

    nltDocument& document_;
    TagChange change_;
};

}  // namespace nlt
