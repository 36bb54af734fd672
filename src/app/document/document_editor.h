// The editing of a document's parameters and groups: add, edit (the
// parameter dialog), duplicate, delete and move, each one step of the
// document's undo stack, and the Edit menu's undo and redo. A change of whole
// records is refused, with the reason, while a device job runs on the
// document (the job works with the records it was started with); values taken
// into the document are not.
#pragma once

#include <QCoreApplication>
#include <cstdint>
#include <vector>

class QWidget;

namespace nlt {

class CMainFrame;
class nltDocument;
class nltGridView;

class DocumentEditor {
    Q_DECLARE_TR_FUNCTIONS(nlt::DocumentEditor)

public:
    // What the grid's selection names: parameter rows by their tag's id, a
    // group row by its group record's id (its parameters' ids when the
    // document has no record of that group). current: the current row's id.
    struct Selection {
        std::vector<int32_t> ids;
        int32_t current = 0;
    };
    static Selection SelectionOf(const nltGridView& view, const nltDocument& document);

    // False, after telling the user why, while a device job runs on the document.
    static bool MayRestructure(nltDocument& document, QWidget* parent);

    // Each returns the id of the parameter (or group) to show afterwards, 0
    // when nothing changed. near: the selected parameter or group, 0 for none.
    // A new parameter: the parameter dialog on a record like `near` at its next register.
    static int32_t AddParameter(nltDocument& document, int32_t near, QWidget* parent);
    // A new group: its name, then the dialog of its first parameter; one step.
    static int32_t AddGroup(nltDocument& document, QWidget* parent);
    // The parameter dialog on the parameter; a group's name for a group record.
    static int32_t Edit(nltDocument& document, int32_t id, QWidget* parent);
    // Copies after the last of them; a group with its parameters.
    static int32_t Duplicate(nltDocument& document, const std::vector<int32_t>& ids, QWidget* parent);
    // A group with its parameters.
    static int32_t Delete(nltDocument& document, const std::vector<int32_t>& ids, QWidget* parent);
    // One place up (direction < 0) or down among the parameters of their
    // group, or a group (with its parameters) past the group before or after it.
    static int32_t Move(nltDocument& document, const std::vector<int32_t>& ids, int direction, QWidget* parent);

    // The undo stack's next step back or forward; a change of whole records
    // is refused while a job runs. False when nothing was done.
    static bool Undo(nltDocument& document, QWidget* parent);
    static bool Redo(nltDocument& document, QWidget* parent);
};

// The Edit menu's and the grid popup's editing commands with their keys.
void InstallEditCommands(CMainFrame& frame);

}  // namespace nlt
