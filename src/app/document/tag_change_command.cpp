#include "document/tag_change_command.h"

#include "document.h"
#include "log/log.h"

namespace nlt {

TagChangeCommand::TagChangeCommand(nltDocument& document, TagChange change, const QString& text)
    : QUndoCommand(text), document_(document), change_(std::move(change)) {}

void TagChangeCommand::redo() { Apply(true); }
void TagChangeCommand::undo() { Apply(false); }

void TagChangeCommand::Apply(bool forward) {
    if (!ApplyTagChange(document_.Doc(), change_, forward)) {
        // The records are not where the step left them: nothing is changed,
        // and the step cannot be taken again.
        LogMessage(LogWarning, "WARNING: an edit step no longer matches the document; it was dropped");
        setObsolete(true);
        return;
    }
    document_.NotifyTagsChanged(change_.valuesOnly);
}

}  // namespace nlt
