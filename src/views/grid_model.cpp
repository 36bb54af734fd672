/*
 * Presents a document's tags as a two-level tree. Top-level rows are groups named by groupName,
 * and their children are that group's tags. A child QModelIndex carries group+1 as its internal
 * id, while group rows carry 0. FillGrid rebuilds rows_ and groups_ from the document, reusing the
 * converted texts and write marks of rows with the same id. RefreshIfChanged and RefreshValues
 * then update only values, read state and write marks under the document's mutex, and signal the
 * value cells that changed. setData checks an edit, hands it to the session and shows the typed
 * value until the next refresh. sort and SortRows reorder groups_ and each group's members, and
 * RenumberPositions keeps every Row's group and position in step with them.
 */
#include "grid_model.h"

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

#include "model/value_codec.h"
#include "session/write_handover.h"
#include "core_texts.h"
#include "prompts.h"
#include "text/encoding.h"

namespace nlt {

namespace {

// An empty byte string gives an empty QString without any conversion.
QString FromCp1251(const std::string& bytes) {
    if (bytes.empty()) return {};
    // Plain ASCII needs no conversion table.
    bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Latin-1 and CP1251 agree below 0x80, so ASCII bytes map directly.
    if (ascii) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QString::fromStdString(Cp1251ToUtf8(bytes));
}

const char* const kHeaders[nltGridModel::ColumnCount] = {
    QT_TRANSLATE_NOOP("nlt::nltGridModel", "Группа параметров"),
    QT_TRANSLATE_NOOP("nlt::nltGridModel", "Адрес Modbus"),
    QT_TRANSLATE_NOOP("nlt::nltGridModel", "Номер параметра"),
    QT_TRANSLATE_NOOP("nlt::nltGridModel", "Имя параметра"),
    QT_TRANSLATE_NOOP("nlt::nltGridModel", "Значение параметра"),
    QT_TRANSLATE_NOOP("nlt::nltGridModel", "Диапазон значений"),
    QT_TRANSLATE_NOOP("nlt::nltGridModel", "Комментарий"),
};
// Default widths in Column order, handed out by DefaultWidth.
const int kWidths[nltGridModel::ColumnCount] = {75, 75, 75, 300, 100, 100, 400};

QString FormatValue(const opcTagInfo& tag, double value) {
    if (tag.IsReal()) return QString::number(value, 'g', 7);
    return QString::number(static_cast<qlonglong>(value));
}

}  // namespace

// Static, so the comparison tab formats values exactly as this grid's value column does.
QString nltGridModel::TagValueText(const opcTagInfo& tag) { return FormatValue(tag, CellValue(tag)); }

// A column outside the table gets 100.
int nltGridModel::DefaultWidth(int column) {
    return column >= 0 && column < ColumnCount ? kWidths[column] : 100;
}

nltGridModel::nltGridModel(QObject* parent) : QAbstractItemModel(parent) {}

// Clearing rows_ before FillGrid stops the fill from taking texts or marks from another document's
// tags that happen to share an id.
void nltGridModel::SetDocument(nltConfigDoc* doc) {
    doc_ = doc;
    rows_.clear();  // nothing of another document's rows carries over
    FillGrid();
}

// Every value the grid shows, sorts on or offers to an editor starts from this engineering value.
double nltGridModel::CellValue(const opcTagInfo& tag) { return EngineeringValue(tag); }

void nltGridModel::FillGrid() {
    // A full reset, since both the group rows and the tag rows are rebuilt.
    beginResetModel();
    // The rows of the last fill, by tag id: a rebuild after an edit of a few
    // records takes the converted texts and write marks of the others from them.
    std::vector<Row> previous = std::move(rows_);
    std::unordered_map<int32_t, size_t> previousById;
    previousById.reserve(previous.size());
    for (size_t i = 0; i < previous.size(); ++i) previousById.emplace(previous[i].tag.id, i);
    rows_.clear();
    groups_.clear();
    // A fill reads every value afresh, so no cell is left marked stale.
    staleCells_ = false;
    if (doc_ != nullptr) {
        // The generation is taken before the tags are read, so a session change during the fill
        // makes the next RefreshIfChanged run.
        seenGeneration_ = doc_->Session().Generation();
        std::vector<opcTagInfo> tags = doc_->GetTags();
        std::unordered_map<int32_t, size_t> firstById;
        firstById.reserve(tags.size());
        // firstById keeps the first index per id and is used to find a group record by a tag's
        // groupId.
        for (size_t i = 0; i < tags.size(); ++i) firstById.emplace(tags[i].id, i);

        const auto reads = doc_->Session().GoodReads();
        std::vector<std::pair<size_t, std::string>> filledNames;
        QHash<QByteArray, int> groupByName;
        rows_.reserve(tags.size());
        int32_t previousAddress = 0;
        bool colourFlag = false;
        for (size_t i = 0; i < tags.size(); ++i) {
            const opcTagInfo& tag = tags[i];
            // Group records get no row of their own; they only lend their names.
            if (tag.kind == kKindGroup) continue;
            Row row;
            row.tag = tag;
            row.tagIndex = i;
            // A tag without a groupName takes its group record's name. The pair is kept so that
            // the document's own record can be filled in after the loop.
            if (row.tag.groupName.empty()) {
                auto it = firstById.find(tag.groupId);
                if (it != firstById.end()) {
                    row.tag.groupName = tags[it->second].name;
                    filledNames.emplace_back(i, row.tag.groupName);
                }
            }
            const Row* was = nullptr;
            if (auto p = previousById.find(tag.id); p != previousById.end()) was = &previous[p->second];
            // The previous row's converted text is reused when the raw bytes are unchanged, so
            // unedited records skip the CP1251 conversion.
            auto text = [was](const std::string& bytes, const std::string opcTagInfo::*field, const QString Row::*shown) {
                return was != nullptr && was->tag.*field == bytes ? was->*shown : FromCp1251(bytes);
            };
            row.number = text(tag.number, &opcTagInfo::number, &Row::number);
            row.name = text(tag.name, &opcTagInfo::name, &Row::name);
            row.range = text(tag.range, &opcTagInfo::range, &Row::range);
            row.comment = text(tag.comment, &opcTagInfo::comment, &Row::comment);
            if (was != nullptr) {
                // The device's value a write mark describes is the same.
                row.mark = was->mark;
                row.seenWriteState = was->seenWriteState;
                row.markValue = was->markValue;
                row.markRead = was->markRead;
            }
            row.value = CellValue(tag);
            // The changed flag is ignored here, since the whole model is reset anyway.
            FollowReads(row, tag.status, reads);
            // The background band flips each time the address changes, so consecutive tags sharing
            // an address keep one shade. For example, addresses 5, 5, 6 give two rows of one shade
            // and one of the other.
            if (tag.address != previousAddress) colourFlag = !colourFlag;
            row.secondColour = !colourFlag;
            previousAddress = tag.address;

            // Groups are keyed by the raw name bytes and numbered in order of first appearance;
            // every tag with an empty group name shares one group.
            QByteArray key(row.tag.groupName.data(), static_cast<qsizetype>(row.tag.groupName.size()));
            auto g = groupByName.find(key);
            int group;
            if (g == groupByName.end()) {
                group = static_cast<int>(groups_.size());
                groups_.push_back({FromCp1251(row.tag.groupName), {}});
                groupByName.insert(key, group);
            } else {
                group = g.value();
            }
            row.group = group;
            // members holds indices into rows_, and rows_ itself stays in document order.
            groups_[static_cast<size_t>(group)].members.push_back(static_cast<int>(rows_.size()));
            rows_.push_back(std::move(row));
        }
        // The filled names go back into the document under its mutex, but only where the record at
        // that index still has the same id. The tags may have changed since GetTags returned its
        // vector.
        if (!filledNames.empty()) {
            std::lock_guard lock(doc_->Mutex());
            for (auto& [i, name] : filledNames)
                if (i < doc_->tags.size() && doc_->tags[i].id == tags[i].id) doc_->tags[i].groupName = name;
        }
        // Applies the current sort and gives each row its group and position before the reset
        // ends.
        SortRows();
    }
    endResetModel();
}

// Returns the number of value cells signalled. Does nothing when no cell is stale and the
// session's generation is the one last seen.
int nltGridModel::RefreshIfChanged() {
    if (doc_ == nullptr || (!staleCells_ && doc_->Session().Generation() == seenGeneration_)) return 0;
    return RefreshValues();
}

int nltGridModel::RefreshValues() {
    if (doc_ == nullptr || rows_.empty()) return 0;
    ++refreshCount_;
    // Read before the rows: a change made after this moves the generation on,
    // so the next tick looks again.
    seenGeneration_ = doc_->Session().Generation();
    staleCells_ = false;
    std::vector<int> changed;
    {
        // Every read of doc_->tags, and the writes FollowWrites makes to a tag, happen under the
        // document's mutex; the signals go out after it is released.
        std::lock_guard lock(doc_->Mutex());
        const auto reads = doc_->Session().GoodReads();
        std::vector<opcTagInfo>& tags = doc_->tags;
        for (size_t r = 0; r < rows_.size(); ++r) {
            Row& row = rows_[r];
            if (row.missing) continue;
            opcTagInfo* tag = nullptr;
            // tagIndex is only a hint. If that slot now holds another tag, a linear search by id
            // finds the row's tag and updates the hint. A tag gone from the document marks its row
            // missing, and that row is skipped until the next FillGrid.
            if (row.tagIndex < tags.size() && tags[row.tagIndex].id == row.tag.id) {
                tag = &tags[row.tagIndex];
            } else {
                for (size_t i = 0; i < tags.size(); ++i) {
                    if (tags[i].id == row.tag.id) {
                        tag = &tags[i];
                        row.tagIndex = i;
                        break;
                    }
                }
                if (tag == nullptr) {
                    row.missing = true;
                    continue;
                }
            }
            bool cellChanged = false;
            // The value is recomputed when the cell is stale from an edit, or when the raw value,
            // the value type or the number of corrections changed. Only a different resulting
            // value counts as a change.
            if (row.stale || tag->rawValue != row.tag.rawValue || tag->valueType != row.tag.valueType ||
                tag->corrections.size() != row.tag.corrections.size()) {
                row.tag.rawValue = tag->rawValue;
                row.tag.valueType = tag->valueType;
                row.tag.corrections = tag->corrections;
                double v = CellValue(row.tag);
                if (v != row.value) {
                    row.value = v;
                    cellChanged = true;
                }
                row.stale = false;
            }
            if (FollowReads(row, tag->status, reads)) cellChanged = true;
            // The row's copy takes the document's status, error count and write state after the
            // checks above have compared against it.
            row.tag.status = tag->status;
            row.tag.errorCount = tag->errorCount;
            if (FollowWrites(row, *tag)) cellChanged = true;
            row.tag.writeState = tag->writeState;
            if (cellChanged) changed.push_back(static_cast<int>(r));
        }
    }
    // Only the value column of each changed row is signalled, with every role the value cell's
    // look depends on.
    for (int r : changed) {
        QModelIndex cell = ValueIndex(rows_[static_cast<size_t>(r)]);
        emit dataChanged(cell, cell,
                         {Qt::DisplayRole, Qt::EditRole, Qt::BackgroundRole, Qt::ForegroundRole, Qt::ToolTipRole});
    }
    return static_cast<int>(changed.size());
}

// Live when the session has a good-read time for the tag and its status is good, Failed when there
// is a time but the status is not good, and Never without a time. Also reports a change of the
// time alone, so a new read of the same value still updates the tooltip.
bool nltGridModel::FollowReads(Row& row, uint8_t status,
                               const std::unordered_map<int32_t, ReadClock::time_point>& reads) {
    ReadMark mark = ReadNever;
    ReadClock::time_point when{};
    if (auto it = reads.find(row.tag.id); it != reads.end()) {
        when = it->second;
        mark = status == kStatusGood ? ReadLive : ReadFailed;
    }
    // A value whose reads have all failed stays "never read".
    const bool changed = mark != row.read || when != row.lastGoodRead;
    row.read = mark;
    row.lastGoodRead = when;
    return changed;
}

// A change of the document's writeState sets the mark. While writeState stays put, a standing mark
// is cleared once the device's value is no longer the one the mark describes. Returns whether the
// mark changed.
bool nltGridModel::FollowWrites(Row& row, opcTagInfo& tag) {
    WriteMark mark = row.mark;
    if (tag.writeState != row.seenWriteState) {
        row.seenWriteState = tag.writeState;
        if (tag.writeState == kWriteDone) {
            // Settled once the device was read back holding it: what the tag holds now.
            mark = MarkWritten;
            row.markValue = tag.rawValue;
        } else if (tag.writeState == kWriteFailed || tag.writeState == kWriteUnverified) {
            // A refused or unconfirmed write may leave the typed value in the
            // tag; the device's own shows with the next good read.
            mark = tag.writeState == kWriteFailed ? MarkFailed : MarkUnverified;
            row.markValue.reset();
            row.markRead = row.lastGoodRead;
        } else {
            mark = MarkNone;  // a write on its way, or none
        }
    } else if (mark != MarkNone) {
        bool gone = row.read == ReadFailed;  // the device's value is no longer known
        // After a failed or unverified write, markValue is unset. The first good read later than
        // markRead captures the raw value then held, and from then on a different raw value clears
        // the mark. For example, after a failed write at read time T, a read at T2 records 7, and
        // a later read of 8 clears the mark.
        if (!gone && !row.markValue) {
            if (row.lastGoodRead != row.markRead) row.markValue = tag.rawValue;
        } else if (!gone) {
            gone = *row.markValue != tag.rawValue;  // the device's value changed
        }
        if (gone) {
            mark = MarkNone;
            // The document forgets the settled write too, so that the next
            // write settling on this tag is seen as new.
            tag.writeState = kWritePending;
            row.seenWriteState = kWritePending;
        }
    }
    if (mark == row.mark) return false;
    row.mark = mark;
    return true;
}

// The last good read's time is shown as local time in day.month.year hours:minutes:seconds; a
// Failed row still shows its last good time.
QString nltGridModel::ReadToolTip(const Row& row) const {
    if (row.read == ReadNever) return tr("Значение не читалось с устройства с открытия документа");
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(row.lastGoodRead.time_since_epoch()).count());
    const QString good = when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    if (row.read == ReadFailed) return tr("Последнее чтение не удалось; удачное чтение: %1").arg(good);
    return tr("Прочитано: %1").arg(good);
}

// group+1 as the internal id marks a tag row, and the row number is its position within the group.
QModelIndex nltGridModel::ValueIndex(const Row& row) const {
    return createIndex(row.position, ColValue, static_cast<quintptr>(row.group + 1));
}

int32_t nltGridModel::TagIdAt(const QModelIndex& index) const {
    const Row* row = RowAt(index);
    return row != nullptr ? row->tag.id : 0;
}

// A group row's name comes from its first member's raw bytes, since Group keeps only the converted
// name.
std::string nltGridModel::GroupNameAt(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    if (index.internalId() != 0) {
        const Row* row = RowAt(index);
        return row != nullptr ? row->tag.groupName : std::string();
    }
    if (static_cast<size_t>(index.row()) >= groups_.size()) return {};
    const auto& members = groups_[static_cast<size_t>(index.row())].members;
    return members.empty() ? std::string() : rows_[static_cast<size_t>(members.front())].tag.groupName;
}

// A linear search over all rows; an unknown id gives an invalid index.
QModelIndex nltGridModel::IndexForTag(int32_t id, int column) const {
    for (const Row& row : rows_)
        if (row.tag.id == id) return createIndex(row.position, column, static_cast<quintptr>(row.group + 1));
    return {};
}

// Internal id 0 is a group row and has no Row. A group or row number beyond the current lists
// gives null.
const nltGridModel::Row* nltGridModel::RowAt(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == 0) return nullptr;
    size_t g = static_cast<size_t>(index.internalId() - 1);
    if (g >= groups_.size()) return nullptr;
    const auto& members = groups_[g].members;
    if (index.row() < 0 || static_cast<size_t>(index.row()) >= members.size()) return nullptr;
    return &rows_[static_cast<size_t>(members[static_cast<size_t>(index.row())])];
}

nltGridModel::Row* nltGridModel::RowAt(const QModelIndex& index) {
    return const_cast<Row*>(static_cast<const nltGridModel*>(this)->RowAt(index));
}

// The tree has two levels only: a parent that is itself a tag row gets no children.
QModelIndex nltGridModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= ColumnCount) return {};
    if (!parent.isValid()) {
        if (static_cast<size_t>(row) >= groups_.size()) return {};
        return createIndex(row, column, quintptr(0));
    }
    if (parent.internalId() != 0 || static_cast<size_t>(parent.row()) >= groups_.size()) return {};
    if (static_cast<size_t>(row) >= groups_[static_cast<size_t>(parent.row())].members.size()) return {};
    return createIndex(row, column, static_cast<quintptr>(parent.row() + 1));
}

// The internal id minus 1 is the group index, and the parent index always points at column 0 of
// that group.
QModelIndex nltGridModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
}

int nltGridModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(groups_.size());
    // Only column 0 of a group row has children, which is the column tree views ask about.
    if (parent.internalId() != 0 || parent.column() != 0) return 0;
    if (static_cast<size_t>(parent.row()) >= groups_.size()) return 0;
    return static_cast<int>(groups_[static_cast<size_t>(parent.row())].members.size());
}

int nltGridModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QString nltGridModel::ValueText(const Row& row) const { return FormatValue(row.tag, row.value); }

QVariant nltGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // A group row shows its name only in the group column, in a bold copy of the application font.
    if (index.internalId() == 0) {
        if (static_cast<size_t>(index.row()) >= groups_.size()) return {};
        const Group& g = groups_[static_cast<size_t>(index.row())];
        switch (role) {
            case Qt::DisplayRole: return index.column() == ColGroup ? g.name : QVariant();
            case Qt::FontRole: {
                QFont f = QApplication::font();
                f.setBold(true);
                return f;
            }
            default: return {};
        }
    }
    const Row* row = RowAt(index);
    if (row == nullptr) return {};
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case ColGroup: return groups_[static_cast<size_t>(row->group)].name;
                case ColAddress: return QString::number(row->tag.address);
                case ColNumber: return row->number;
                case ColName: return row->name;
                case ColValue: return ValueText(*row);
                case ColRange: return row->range;
                case ColComment: return row->comment;
                default: return {};
            }
        case Qt::EditRole:
            if (index.column() == ColValue) {
                // Editors get a float for real tags, and otherwise a 32-bit integer whose
                // signedness follows the value: -3 goes as int32_t, 40000 as uint32_t.
                if (row->tag.IsReal()) return QVariant::fromValue(static_cast<float>(row->value));
                if (row->value < 0) return QVariant::fromValue(static_cast<int32_t>(row->value));
                return QVariant::fromValue(static_cast<uint32_t>(row->value));
            }
            if (index.column() == ColAddress) return row->tag.address;
            return data(index, Qt::DisplayRole);
        case Qt::BackgroundRole:
            // A write mark colours only the value cell and wins over the banding; Written, Failed
            // and Unverified are checked in that order.
            if (index.column() == ColValue && row->mark == MarkWritten) return WrittenColour();
            if (index.column() == ColValue && row->mark == MarkFailed) return WriteFailedColour();
            if (index.column() == ColValue && row->mark == MarkUnverified) return UnverifiedColour();
            return row->secondColour ? SecondRowColour() : FirstRowColour();
        case Qt::ForegroundRole:
            // A value that does not come from a live read is drawn in the not-live colour; every
            // other cell uses the scheme's text colour.
            if (index.column() == ColValue && row->read != ReadLive) return NotLiveColour();
            return CurrentStateColours().text;
        case Qt::ToolTipRole:
            if (index.column() == ColValue) return ReadToolTip(*row);
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == ColAddress || index.column() == ColValue)
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default: return {};
    }
}

QVariant nltGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    // The full title as a tooltip: the default widths cut most of them.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return tr(kHeaders[section]);
    return {};
}

Qt::ItemFlags nltGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Group rows are enabled but not selectable. Only the value cell of a tag with writable set
    // becomes editable.
    if (index.internalId() == 0) return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const Row* row = RowAt(index);
    if (row != nullptr && index.column() == ColValue && row->tag.writable != 0) f |= Qt::ItemIsEditable;
    return f;
}

// Returns false when the edit is refused before any handover, or when a write job of its own fails
// to start. A refusal from HandOverWrite still returns true after its message, with the typed
// value shown.
bool nltGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != ColValue || doc_ == nullptr) return false;
    Row* row = RowAt(index);
    if (row == nullptr || row->tag.writable == 0) return false;
    bool ok = false;
    const double entered = value.toDouble(&ok);
    if (!ok) return false;

    // The cell's copy follows the document; take the current record when there is one.
    opcTagInfo cellTag = row->tag;
    opcTagInfo current;
    // When the document holds the tag, its current record replaces the row's copy for the checks
    // and the handover.
    if (doc_->FindTagById(row->tag.id, current)) cellTag = current;
    // A value the parameter cannot hold, or outside the range its document
    // gives, is refused with that range before anything is handed over.
    const std::optional<uint32_t> reg = EnteredToRegister(cellTag, entered);
    if (!reg || !InValueRange(DeclaredValueRange(cellTag), entered)) {
        Prompts::Current().Message(QApplication::activeWindow(), QStringLiteral("NLTConfig"),
                                   WriteHandOverText(WriteHandOverResult::ConversionFailed, cellTag));
        return false;
    }
    // An edit that leaves the register as it was is not a change.
    if (*reg == static_cast<uint32_t>(cellTag.rawValue)) return false;

    // A write goes out now or not at all: with the running poller (or write
    // job), else with a write job of its own; never while another job holds
    // the line, and never later.
    const SessionJob job = doc_->Session().Job();
    // An upload or a read holds the line, so the edit is refused with that job's text.
    if (job == SessionJob::Upload || job == SessionJob::Reading) {
        Prompts::Current().Message(QApplication::activeWindow(), QStringLiteral("NLTConfig"),
                                   tr("Значение не записано: %1.").arg(JobRunningText(job)));
        return false;
    }
    // With no job running, the write needs a job of its own through carrier_.startWrite;
    // confirmLine may still cancel it before anything is handed over.
    const bool ownJob = job == SessionJob::None && carrier_.startWrite;
    if (ownJob && carrier_.confirmLine && !carrier_.confirmLine()) return false;
    WriteHandOverResult result = HandOverWrite(*doc_, cellTag, entered);
    if (result == WriteHandOverResult::Ok) {
        // Pending is not green: a mark comes only with the write's outcome.
        if (row->mark != MarkNone) {
            row->mark = MarkNone;
            QModelIndex cell = ValueIndex(*row);
            emit dataChanged(cell, cell, {Qt::BackgroundRole});
        }
        // Resetting seenWriteState makes FollowWrites treat the write's outcome as new even if it
        // matches the previous outcome.
        row->seenWriteState = kWritePending;
        if (ownJob && !carrier_.startWrite()) {
            // The queued write is dropped when its job cannot start, so it never goes out later.
            doc_->Session().DropQueuedWrite(WriteDropCause::JobEnded);
            return false;
        }
    }

    // The cell shows what was typed until the next refresh shows the document's value.
    row->value = entered;
    // The stale flag makes RefreshValues recompute this cell even with an unchanged raw value,
    // replacing the typed value with the document's.
    row->stale = true;
    staleCells_ = true;
    QModelIndex cell = ValueIndex(*row);
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});

    // Only a successful handover emits valueHandedOver; every refusal shows its own message
    // instead.
    switch (result) {
        case WriteHandOverResult::Ok: emit valueHandedOver(); break;
        case WriteHandOverResult::TagNotFound:
        case WriteHandOverResult::ConversionFailed:
        case WriteHandOverResult::AddressOutOfRange:
        case WriteHandOverResult::WriteFunctionRefused:
            Prompts::Current().Message(QApplication::activeWindow(), QStringLiteral("NLTConfig"),
                                       WriteHandOverText(result, cellTag));
            break;
    }
    return true;
}

void nltGridModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount) return;
    // Persistent indexes are remapped by hand: tag rows by their place in rows_, which sorting
    // never moves, and group rows by name, since groups_ is reordered.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Remember what each persistent index points at: a group by name, a row by its place in rows_.
    QModelIndexList persistent = persistentIndexList();
    std::vector<std::pair<int, int>> targets;  // (group or -1, row or -1), column kept separately
    targets.reserve(static_cast<size_t>(persistent.size()));
    for (const QModelIndex& idx : persistent) {
        if (idx.internalId() == 0) {
            targets.emplace_back(idx.row(), -1);
        } else {
            const Row* row = RowAt(idx);
            // The pointer difference gives the Row's index in rows_, which stays valid across
            // SortRows.
            targets.emplace_back(-1, row != nullptr ? static_cast<int>(row - rows_.data()) : -1);
        }
    }
    std::vector<QString> groupNames;
    for (auto& t : targets)
        groupNames.push_back(t.first >= 0 && static_cast<size_t>(t.first) < groups_.size()
                                 ? groups_[static_cast<size_t>(t.first)].name
                                 : QString());

    sortColumn_ = column;
    sortOrder_ = order;
    SortRows();

    QModelIndexList updated;
    updated.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i) {
        const auto& t = targets[static_cast<size_t>(i)];
        int col = persistent[i].column();
        if (t.second >= 0) {
            const Row& row = rows_[static_cast<size_t>(t.second)];
            updated << createIndex(row.position, col, static_cast<quintptr>(row.group + 1));
        } else if (t.first >= 0) {
            // A group row is found again by its converted name; if the name is no longer present,
            // the index becomes invalid.
            QModelIndex found;
            for (size_t g = 0; g < groups_.size(); ++g)
                if (groups_[g].name == groupNames[static_cast<size_t>(i)]) {
                    found = createIndex(static_cast<int>(g), col, quintptr(0));
                    break;
                }
            updated << found;
        } else {
            updated << QModelIndex();
        }
    }
    changePersistentIndexList(persistent, updated);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void nltGridModel::SortRows() {
    // Groups are ordered by name, descending only when the group column itself is sorted
    // descending; sorting by any other column keeps groups ascending.
    const bool groupsDescending = sortColumn_ == ColGroup && sortOrder_ == Qt::DescendingOrder;
    std::stable_sort(groups_.begin(), groups_.end(), [&](const Group& a, const Group& b) {
        int c = QString::compare(a.name, b.name);
        return groupsDescending ? c > 0 : c < 0;
    });
    const int column = sortColumn_;
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    auto less = [&](int ia, int ib) {
        const Row& a = rows_[static_cast<size_t>(ia)];
        const Row& b = rows_[static_cast<size_t>(ib)];
        int c = 0;
        switch (column) {
            case ColAddress: c = a.tag.address < b.tag.address ? -1 : (a.tag.address > b.tag.address ? 1 : 0); break;
            case ColNumber: c = QString::compare(a.number, b.number); break;
            case ColName: c = QString::compare(a.name, b.name); break;
            // Values compare as engineering values, so real and integer tags sort numerically
            // rather than by text.
            case ColValue: c = a.value < b.value ? -1 : (a.value > b.value ? 1 : 0); break;
            case ColRange: c = QString::compare(a.range, b.range); break;
            case ColComment: c = QString::compare(a.comment, b.comment); break;
            default: c = 0; break;
        }
        // Ties fall back to the rows_ index in either direction, which gives std::sort a strict
        // order. Rows 3 and 7 with equal names stay 3 then 7 even when descending.
        if (c == 0) return ia < ib;  // document order among equals
        return descending ? c > 0 : c < 0;
    };
    for (Group& g : groups_) {
        // Sorting by group keeps each group's members in document order.
        if (column == ColGroup) std::sort(g.members.begin(), g.members.end());
        else std::sort(g.members.begin(), g.members.end(), less);
    }
    RenumberPositions();
}

// Must run after any reordering of groups_ or members, because ValueIndex, IndexForTag and sort
// build indexes from each Row's group and position.
void nltGridModel::RenumberPositions() {
    for (size_t g = 0; g < groups_.size(); ++g) {
        auto& members = groups_[g].members;
        for (size_t p = 0; p < members.size(); ++p) {
            Row& row = rows_[static_cast<size_t>(members[p])];
            row.group = static_cast<int>(g);
            row.position = static_cast<int>(p);
        }
    }
}

}  // namespace nlt
