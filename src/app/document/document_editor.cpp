/*
 * Carries out the grid's edit commands on a document: adding a parameter or a group through the
 * parameter dialog, renaming groups, editing, duplicating, deleting and moving records, and undo
 * and redo. Each change is built from a fresh copy of the tags as a TagChange and pushed onto the
 * document's undo stack, and the grids follow through tagsChanged. Structural changes are refused
 * while a session job runs, and the check is repeated after each modal dialog closes.
 * InstallEditCommands binds these actions to the main frame's commands, acting on the focused
 * grid's selection and showing the parameter each action returns.
 */
#include "document/document_editor.h"

#include <QApplication>
#include <QInputDialog>
#include <QUndoStack>
#include <algorithm>
#include <unordered_set>

#include "child_frame.h"
#include "commands.h"
#include "core_texts.h"
#include "document.h"
#include "document/parameter_dialog.h"
#include "document/tag_change_command.h"
#include "grid_view.h"
#include "main_window.h"
#include "model/tag_checks.h"
#include "model/tag_edit.h"
#include "prompts.h"
#include "text/encoding.h"

namespace nlt {

namespace {

// Linear search by id; the pointer points into `tags` and is valid only while that vector lives
// unchanged.
const opcTagInfo* FindId(const std::vector<opcTagInfo>& tags, int32_t id) {
    for (const opcTagInfo& t : tags)
        if (t.id == id) return &t;
    return nullptr;
}

void Tell(QWidget* parent, const QString& text) {
    Prompts::Current().Message(parent, QStringLiteral("NLTConfig"), text);
}

// Whether a step of the stack may be taken now: a change of whole records not while a job runs.
bool StepAllowed(nltDocument& document, const QUndoCommand* step, QWidget* parent) {
    // Only TagChangeCommand steps flagged structural are guarded; value-only steps and any other
    // command type may be taken during a job.
    const auto* change = dynamic_cast<const TagChangeCommand*>(step);
    if (change == nullptr || !change->Structural()) return true;
    return DocumentEditor::MayRestructure(document, parent);
}

// A record for a new parameter: like `like` (a polled holding register of
// device 1 when there is none), at the register after it, nothing read yet.
opcTagInfo NewParameterLike(const opcTagInfo* like, int32_t groupId, const std::vector<opcTagInfo>& tags) {
    opcTagInfo t;
    if (like != nullptr && like->kind != kKindGroup) {
        t = *like;
        // A 32-bit value spans two 16-bit registers, so the next address is two further on: `like`
        // at 100 with 32 bits gives 102, clamped to kHighestRegister.
        const int32_t span = like->sizeBits == 32 ? 2 : 1;
        t.address = std::min(like->address + span, kHighestRegister);
        t.writeAddress = std::min(like->writeAddress + span, kHighestRegister);
        t.number.clear();
    } else {
        t.kind = kKindPolled;
        t.readFunction = 3;
        t.sizeBits = 16;
        t.valueType = 2;
        t.deviceAddress = 1;
        t.writeFunction = 6;
        t.writable = 1;
        // Past the last holding register the document's parameters use.
        int32_t next = 0;
        // Holding registers at 10 (16-bit) and 20 (32-bit) give next = max(11, 22) = 22; with
        // none, the address is 0.
        for (const opcTagInfo& o : tags)
            if (o.kind != kKindGroup && o.readFunction == 3) next = std::max(next, o.address + (o.sizeBits == 32 ? 2 : 1));
        t.address = t.writeAddress = std::min(next, kHighestRegister);
        t.groupId = groupId;
    }
    // AddGroup passes the list that already holds its new group, so the id is computed with that
    // group present.
    t.id = NextTagId(tags);
    // Names are stored as CP1251 bytes, so the translated UTF-8 text is converted.
    t.name = Utf8ToCp1251(DocumentEditor::tr("Новый параметр").toStdString());
    t.rawValue = 0;
    t.rawValue16 = 0;
    t.value = 0.0;
    t.status = 0;
    t.errorCount = 0;
    t.writeState = kWritePending;
    return t;
}

// The position after the last parameter of the group (or after `near`), else the end.
size_t InsertPosition(const std::vector<opcTagInfo>& tags, int32_t groupId, int32_t near) {
    size_t at = tags.size();
    for (size_t i = 0; i < tags.size(); ++i) {
        // A non-group record with the id `near` decides at once: the new record goes right after
        // it.
        if (tags[i].id == near && tags[i].kind != kKindGroup) return i + 1;
        // Otherwise the position after the last of the group's own record and its members wins;
        // members are matched only for a non-zero groupId. Group 5 at index 2 with members at 3
        // and 4 gives 5.
        if ((tags[i].kind == kKindGroup && tags[i].id == groupId) ||
            (tags[i].kind != kKindGroup && groupId != 0 && tags[i].groupId == groupId))
            at = i + 1;
    }
    return at;
}

// A new group's name: asked, trimmed; empty when cancelled or blank.
QString AskGroupName(QWidget* parent, const QString& title, const QString& initial) {
    bool ok = false;
    const QString name =
        QInputDialog::getText(parent, title, DocumentEditor::tr("&Имя группы:"), QLineEdit::Normal, initial, &ok)
            .trimmed();
    // A name that is blank after trimming also comes back empty, and callers treat it as
    // cancelled.
    return ok ? name : QString();
}

}  // namespace

DocumentEditor::Selection DocumentEditor::SelectionOf(const nltGridView& view, const nltDocument& document) {
    Selection s;
    const nltGridModel* model = view.GridModel();
    const std::vector<opcTagInfo> tags = document.Doc().GetTags();
    std::unordered_set<int32_t> seen;
    // Ids are kept in first-seen order without duplicates and 0 is dropped, so a group row chosen
    // together with its member rows gives each id once.
    auto add = [&](int32_t id) {
        if (id != 0 && seen.insert(id).second) s.ids.push_back(id);
    };
    auto idOf = [&](const QModelIndex& index) -> std::vector<int32_t> {
        if (!index.isValid()) return {};
        if (!model->IsGroupRow(index)) return {model->TagIdAt(index)};
        // A group row resolves by name to its group record; when no group record has that name,
        // the row stands for every parameter carrying that group name.
        const std::string name = model->GroupNameAt(index);
        for (const opcTagInfo& t : tags)
            if (t.kind == kKindGroup && t.name == name) return {t.id};
        std::vector<int32_t> members;  // a group known by its parameters' names alone
        for (const opcTagInfo& t : tags)
            if (t.kind != kKindGroup && t.groupName == name) members.push_back(t.id);
        return members;
    };
    // With no selection model, only the current row is used.
    if (view.selectionModel() != nullptr)
        for (const QModelIndex& index : view.selectionModel()->selectedRows())
            for (int32_t id : idOf(index)) add(id);
    // The current row's first id is the one Edit and AddParameter act on; when nothing is
    // selected, its ids also form the selection.
    const std::vector<int32_t> current = idOf(view.currentIndex());
    if (!current.empty()) s.current = current.front();
    if (s.ids.empty())
        for (int32_t id : current) add(id);
    return s;
}

bool DocumentEditor::MayRestructure(nltDocument& document, QWidget* parent) {
    const SessionJob job = document.Doc().Session().Job();
    // Any running job blocks the change, not only one that writes, and the user is told which job
    // runs.
    if (job == SessionJob::None) return true;
    Tell(parent, tr("Документ не изменён: %1.").arg(JobRunningText(job)));
    return false;
}

int32_t DocumentEditor::AddParameter(nltDocument& document, int32_t near, QWidget* parent) {
    if (!MayRestructure(document, parent)) return 0;
    const std::vector<opcTagInfo> tags = document.Doc().GetTags();
    const opcTagInfo* like = FindId(tags, near);
    // The new record joins the group of `near`: the group itself when a group row is current, else
    // that parameter's group, and 0 when nothing is current.
    const int32_t groupId = like == nullptr ? 0 : (like->kind == kKindGroup ? like->id : like->groupId);
    opcTagInfo fresh = NewParameterLike(like, groupId, tags);
    dlgParameter dialog(fresh, tags, parent);
    // The dialog is modal and a job may start while it is open, so the check is made again.
    if (dialog.exec() != QDialog::Accepted || !MayRestructure(document, parent)) return 0;
    const opcTagInfo result = dialog.Result();
    // The tags are read again after the dialog, so the position and the change reflect the model
    // as it is now.
    const std::vector<opcTagInfo> now = document.Doc().GetTags();
    TagChange change = InsertTags(now, InsertPosition(now, result.groupId, near), {result});
    // The inserted record's id is returned so the grid can select it.
    const int32_t id = change.after.front().tag.id;
    document.PushTagChange(std::move(change), tr("Добавление параметра"));
    return id;
}

int32_t DocumentEditor::AddGroup(nltDocument& document, QWidget* parent) {
    if (!MayRestructure(document, parent)) return 0;
    const QString name = AskGroupName(parent, tr("Новая группа"), QString());
    if (name.isEmpty()) return 0;
    std::vector<opcTagInfo> tags = document.Doc().GetTags();
    opcTagInfo group;
    group.kind = kKindGroup;
    group.id = NextTagId(tags);
    group.name = Utf8ToCp1251(name.toStdString());
    // The dialog offers the new group and places its first parameter in it.
    std::vector<opcTagInfo> offered = tags;
    offered.push_back(group);
    // The last parameter in the document is the model for the group's first parameter.
    const opcTagInfo* last = nullptr;
    for (const opcTagInfo& t : tags)
        if (t.kind != kKindGroup) last = &t;
    opcTagInfo first = NewParameterLike(last, group.id, offered);
    // Set here because a record copied from `last` would keep its source's group.
    first.groupId = group.id;
    first.groupName = group.name;
    dlgParameter dialog(first, offered, parent);
    if (dialog.exec() != QDialog::Accepted || !MayRestructure(document, parent)) return 0;
    const std::vector<opcTagInfo> now = document.Doc().GetTags();
    // The group and its first parameter are appended at the end, group first.
    TagChange change = InsertTags(now, now.size(), {group, dialog.Result()});
    // back() is the parameter, so the grid shows it rather than the group row.
    const int32_t id = change.after.back().tag.id;
    document.PushTagChange(std::move(change), tr("Добавление группы"));
    return id;
}

int32_t DocumentEditor::Edit(nltDocument& document, int32_t id, QWidget* parent) {
    if (!MayRestructure(document, parent)) return 0;
    const std::vector<opcTagInfo> tags = document.Doc().GetTags();
    const opcTagInfo* tag = FindId(tags, id);
    if (tag == nullptr) return 0;
    if (tag->kind == kKindGroup) {
        // A group's name: its record's and every one of its parameters'.
        const QString name =
            AskGroupName(parent, tr("Группа"), QString::fromStdString(Cp1251ToUtf8(tag->name)));
        if (name.isEmpty() || !MayRestructure(document, parent)) return 0;
        const std::string bytes = Utf8ToCp1251(name.toStdString());
        // An unchanged name, compared as CP1251 bytes, pushes no step.
        if (bytes == tag->name) return 0;
        std::vector<PlacedTag> renamed;
        for (size_t i = 0; i < tags.size(); ++i) {
            const opcTagInfo& t = tags[i];
            // Members are found by groupId or by the old group name, which covers parameters
            // linked only by name. The group record gets the new name, its members a new
            // groupName.
            if (t.id == id || (t.kind != kKindGroup && (t.groupId == id || t.groupName == tag->name))) {
                opcTagInfo r = t;
                (t.id == id ? r.name : r.groupName) = bytes;
                renamed.push_back({i, std::move(r)});
            }
        }
        document.PushTagChange(ReplaceTags(tags, renamed), tr("Переименование группы"));
        return id;
    }
    dlgParameter dialog(*tag, tags, parent);
    if (dialog.exec() != QDialog::Accepted || !MayRestructure(document, parent)) return 0;
    const opcTagInfo result = dialog.Result();
    const std::vector<opcTagInfo> now = document.Doc().GetTags();
    for (size_t i = 0; i < now.size(); ++i) {
        if (now[i].id != id) continue;
        // An accepted dialog that changed nothing adds no undo step.
        if (now[i] == result) return 0;
        document.PushTagChange(ReplaceTags(now, {{i, result}}), tr("Изменение параметра"));
        return id;
    }
    // 0 also when the record vanished while the dialog was open.
    return 0;
}

int32_t DocumentEditor::Duplicate(nltDocument& document, const std::vector<int32_t>& ids, QWidget* parent) {
    if (ids.empty() || !MayRestructure(document, parent)) return 0;
    const std::vector<opcTagInfo> tags = document.Doc().GetTags();
    TagChange change = DuplicateTags(tags, PositionsOf(tags, ids, true));
    if (change.Empty()) return 0;
    // The first copy is the one shown after the change.
    const int32_t id = change.after.front().tag.id;
    document.PushTagChange(std::move(change), tr("Дублирование"));
    return id;
}

int32_t DocumentEditor::Delete(nltDocument& document, const std::vector<int32_t>& ids, QWidget* parent) {
    if (ids.empty() || !MayRestructure(document, parent)) return 0;
    const std::vector<opcTagInfo> tags = document.Doc().GetTags();
    const std::vector<size_t> positions = PositionsOf(tags, ids, true);
    if (positions.empty()) return 0;
    // The parameter after the last deleted one (else before the first) is shown next.
    int32_t next = 0;
    // Deleting positions 3 and 4 of seven tags looks at 5 and 6 first, then back from 2 to 0;
    // group records are skipped.
    for (size_t i = positions.back() + 1; i < tags.size() && next == 0; ++i)
        if (tags[i].kind != kKindGroup) next = tags[i].id;
    // `i-- > 0` counts down to 0 inclusive without wrapping the unsigned index.
    for (size_t i = positions.front(); i-- > 0 && next == 0;)
        if (tags[i].kind != kKindGroup) next = tags[i].id;
    document.PushTagChange(RemoveTags(tags, positions), tr("Удаление"));
    // -1 marks a done delete with no parameter left to show, as distinct from 0, nothing deleted;
    // show() ignores both.
    return next != 0 ? next : -1;
}

int32_t DocumentEditor::Move(nltDocument& document, const std::vector<int32_t>& ids, int direction, QWidget* parent) {
    if (ids.empty() || !MayRestructure(document, parent)) return 0;
    const std::vector<opcTagInfo> tags = document.Doc().GetTags();
    const std::vector<size_t> positions = PositionsOf(tags, ids, true);
    if (positions.empty()) return 0;
    const std::unordered_set<size_t> chosen(positions.begin(), positions.end());
    // A selection that holds any group moves among group records; otherwise it moves among the
    // parameters of the first chosen record's group.
    bool groups = false;
    for (size_t p : positions)
        if (tags[p].kind == kKindGroup) groups = true;
    const int32_t groupId = tags[positions.front()].groupId;
    auto sibling = [&](size_t i) {
        if (chosen.contains(i)) return false;
        if (groups) return tags[i].kind == kKindGroup;
        return tags[i].kind != kKindGroup && tags[i].groupId == groupId;
    };
    const size_t count = positions.size();
    size_t target = 0;
    if (direction < 0) {
        // Up: skip non-siblings to the nearest sibling above, whose position becomes the target;
        // with none above, nothing moves.
        size_t q = positions.front();
        while (q > 0 && !sibling(q - 1)) --q;
        if (q == 0) return 0;
        target = q - 1;
    } else {
        // Down: find the nearest sibling below; when groups move, `end` is extended over that
        // group's parameters so the block passes them too.
        size_t r = positions.back() + 1;
        while (r < tags.size() && !sibling(r)) ++r;
        if (r >= tags.size()) return 0;
        size_t end = r;
        // A group passes the parameters that follow the group it passes.
        if (groups)
            while (end + 1 < tags.size() && tags[end + 1].kind != kKindGroup) ++end;
        // The passed sibling ending at index 9 with two chosen records gives target 9 + 1 - 2 = 8.
        target = end + 1 - count;
    }
    TagChange change = MoveTags(tags, positions, target);
    if (change.Empty()) return 0;
    document.PushTagChange(std::move(change), direction < 0 ? tr("Перемещение вверх") : tr("Перемещение вниз"));
    return ids.front();
}

bool DocumentEditor::Undo(nltDocument& document, QWidget* parent) {
    QUndoStack* stack = document.UndoStack();
    // Undo takes the step below the stack index; Redo takes the one at it.
    if (!stack->canUndo() || !StepAllowed(document, stack->command(stack->index() - 1), parent)) return false;
    stack->undo();
    return true;
}

bool DocumentEditor::Redo(nltDocument& document, QWidget* parent) {
    QUndoStack* stack = document.UndoStack();
    if (!stack->canRedo() || !StepAllowed(document, stack->command(stack->index()), parent)) return false;
    stack->redo();
    return true;
}

void InstallEditCommands(CMainFrame& frame) {
    // The grid of the active window, when it holds the focus: the keys of
    // these commands (Delete among them) act on what the user is looking at.
    auto grid = [&frame]() -> nltGridView* {
        CChildFrame* window = frame.ActiveWindow();
        if (window == nullptr || window->View() == nullptr) return nullptr;
        return window->View();
    };
    auto focusedGrid = [&frame, grid]() -> nltGridView* {
        nltGridView* view = grid();
        QWidget* focus = QApplication::focusWidget();
        // The grid counts as focused when it or any widget inside it has the focus; otherwise
        // these commands do nothing.
        if (view == nullptr || focus == nullptr || (focus != view && !view->isAncestorOf(focus))) return nullptr;
        return view;
    };
    // After a change the grid shows the parameter the command names.
    auto show = [grid](int32_t id) {
        nltGridView* view = grid();
        // Non-positive ids (0: nothing changed, -1: nothing left) leave the grid's position alone.
        if (view == nullptr || id <= 0) return;
        const QModelIndex index = view->GridModel()->IndexForTag(id, nltGridModel::ColName);
        if (index.isValid()) {
            view->setCurrentIndex(index);
            view->scrollTo(index);
        }
    };
    // Wraps an action on document, selection and parent into a handler that reads the selection
    // when the command fires. The handlers hold the frame by reference, so the frame must outlive
    // them.
    auto onSelection = [&frame, focusedGrid, show](auto action) {
        return [&frame, focusedGrid, show, action] {
            nltGridView* view = focusedGrid();
            nltDocument* document = frame.ActiveDocument();
            if (view == nullptr || document == nullptr) return;
            show(action(*document, DocumentEditor::SelectionOf(*view, *document), &frame));
        };
    };
    auto hasSelection = [&frame, focusedGrid] {
        nltGridView* view = focusedGrid();
        // Commands on a selection are enabled only when the focused grid has a valid current row.
        return view != nullptr && frame.ActiveDocument() != nullptr && view->currentIndex().isValid();
    };
    auto hasGrid = [&frame, focusedGrid] { return focusedGrid() != nullptr && frame.ActiveDocument() != nullptr; };
    using Sel = DocumentEditor::Selection;

    // Undo and redo need only an active document, not a focused grid, and their enabling follows
    // the stack.
    frame.SetCommandHandler(
        cmd::EditUndo, [&frame] { if (auto* d = frame.ActiveDocument()) DocumentEditor::Undo(*d, &frame); },
        [&frame] { return frame.ActiveDocument() != nullptr && frame.ActiveDocument()->UndoStack()->canUndo(); });
    frame.SetCommandHandler(
        cmd::EditRedo, [&frame] { if (auto* d = frame.ActiveDocument()) DocumentEditor::Redo(*d, &frame); },
        [&frame] { return frame.ActiveDocument() != nullptr && frame.ActiveDocument()->UndoStack()->canRedo(); });
    frame.SetCommandHandler(cmd::EditAddParameter, onSelection([](nltDocument& d, const Sel& s, QWidget* p) {
                                return DocumentEditor::AddParameter(d, s.current, p);
                            }),
                            hasGrid);
    frame.SetCommandHandler(cmd::EditAddGroup, onSelection([](nltDocument& d, const Sel&, QWidget* p) {
                                return DocumentEditor::AddGroup(d, p);
                            }),
                            hasGrid);
    frame.SetCommandHandler(cmd::EditParameter, onSelection([](nltDocument& d, const Sel& s, QWidget* p) {
                                return DocumentEditor::Edit(d, s.current, p);
                            }),
                            hasSelection);
    frame.SetCommandHandler(cmd::EditDuplicate, onSelection([](nltDocument& d, const Sel& s, QWidget* p) {
                                return DocumentEditor::Duplicate(d, s.ids, p);
                            }),
                            hasSelection);
    frame.SetCommandHandler(cmd::EditDelete, onSelection([](nltDocument& d, const Sel& s, QWidget* p) {
                                return DocumentEditor::Delete(d, s.ids, p);
                            }),
                            hasSelection);
    frame.SetCommandHandler(cmd::EditMoveUp, onSelection([](nltDocument& d, const Sel& s, QWidget* p) {
                                return DocumentEditor::Move(d, s.ids, -1, p);
                            }),
                            hasSelection);
    frame.SetCommandHandler(cmd::EditMoveDown, onSelection([](nltDocument& d, const Sel& s, QWidget* p) {
                                return DocumentEditor::Move(d, s.ids, 1, p);
                            }),
                            hasSelection);
}

}  // namespace nlt
