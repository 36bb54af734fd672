/*
 * Builds the comparison tab's table from one device reading. SetReading pairs each read parameter
 * with the document's tag of the same id, and Compare formats both sides with the grid's own value
 * text and decides whether they differ. Filter then picks which stored rows the view sees. rows_
 * holds every compared row in reading order, while shown_ holds indices into rows_; rowCount, data
 * and the per-row queries all address shown_. Recompute repeats Compare against the document's
 * current tags without a new reading, and SetOnlyDifferences switches the filter.
 */
#include "compare_model.h"

#include <unordered_map>

#include "core_texts.h"
#include "grid_model.h"
#include "text/encoding.h"

namespace nlt {

namespace {

// Column titles in Column order. QT_TRANSLATE_NOOP only files them under this class's context for
// extraction; headerData translates them with tr.
const char* const kHeaders[nltCompareModel::ColumnCount] = {
    QT_TRANSLATE_NOOP("nlt::nltCompareModel", "Группа параметров"),
    QT_TRANSLATE_NOOP("nlt::nltCompareModel", "Имя параметра"),
    QT_TRANSLATE_NOOP("nlt::nltCompareModel", "Значение в документе"),
    QT_TRANSLATE_NOOP("nlt::nltCompareModel", "Значение в устройстве"),
};

// Document names are CP1251 bytes; they are converted to UTF-8 before QString::fromStdString reads
// them.
QString FromModel(const std::string& text) { return QString::fromStdString(Cp1251ToUtf8(text)); }

}  // namespace

nltCompareModel::nltCompareModel(const nltConfigDoc& doc, QObject* parent) : QAbstractTableModel(parent), doc_(doc) {}

// The document side always comes from the tag itself, and the device side depends on the read's
// outcome. Only a Read row can differ: a parameter with no read function or no answer shows an
// explanation instead, so it never enters DifferingIds or the only-differences view.
void nltCompareModel::Compare(Row& row, const opcTagInfo& tag) {
    row.documentText = nltGridModel::TagValueText(tag);
    // Kept so that Recompute notices a raw change even when the formatted text stays the same.
    row.documentRaw = static_cast<uint32_t>(tag.rawValue);
    switch (row.read.outcome) {
        case TagReadOutcome::Read:
            // The device's value goes through the document's tag (WithDeviceValue), so both
            // columns use the same conversion and format as the grid.
            row.deviceText = nltGridModel::TagValueText(WithDeviceValue(tag, row.read));
            row.differs = DiffersFromDocument(tag, row.read);
            break;
        case TagReadOutcome::NoReadFunction:
            row.deviceText = NoReadFunctionText();
            row.differs = false;
            break;
        case TagReadOutcome::NoAnswer:
            row.deviceText = TagUnreadText(row.read);
            row.differs = false;
            break;
    }
}

void nltCompareModel::SetReading(const DeviceReading& reading) {
    // The whole row set is replaced inside a reset, so views drop every index into the old rows.
    beginResetModel();
    rows_.clear();
    // byId stores pointers into tags, so tags must outlive it; both live only for this call.
    const std::vector<opcTagInfo> tags = doc_.GetTags();
    std::unordered_map<int32_t, const opcTagInfo*> byId;
    // emplace keeps the first tag when an id repeats.
    for (const opcTagInfo& t : tags) byId.emplace(t.id, &t);
    // reading.tags and reading.reads are parallel; when their lengths disagree, only the common
    // prefix is compared.
    for (size_t i = 0; i < reading.tags.size() && i < reading.reads.size(); ++i) {
        auto it = byId.find(reading.tags[i].id);
        // A read parameter whose id is no longer in the document gets no row.
        if (it == byId.end()) continue;
        const opcTagInfo& tag = *it->second;
        Row row;
        row.id = tag.id;
        row.read = reading.reads[i];
        row.name = FromModel(tag.name);
        // The group's name, as the grid fills it in when the tag has none.
        if (!tag.groupName.empty()) row.group = FromModel(tag.groupName);
        else if (auto g = byId.find(tag.groupId); g != byId.end()) row.group = FromModel(g->second->name);
        Compare(row, tag);
        rows_.push_back(std::move(row));
    }
    Filter();
    endResetModel();
}

// Rows are matched to the document by id, and a row whose tag has left the document keeps its last
// comparison. Returns false, and signals nothing, when none of the compared fields moved.
bool nltCompareModel::Recompute() {
    const std::vector<opcTagInfo> tags = doc_.GetTags();
    std::unordered_map<int32_t, const opcTagInfo*> byId;
    for (const opcTagInfo& t : tags) byId.emplace(t.id, &t);
    bool changed = false;
    bool membership = false;
    for (Row& row : rows_) {
        auto it = byId.find(row.id);
        if (it == byId.end()) continue;
        // The snapshot before Compare is what the four fields are checked against.
        const Row before = row;
        Compare(row, *it->second);
        if (row.documentText != before.documentText || row.deviceText != before.deviceText ||
            row.documentRaw != before.documentRaw || row.differs != before.differs) {
            changed = true;
            // Only a flip of differs can add a row to the filtered view or remove one.
            if (row.differs != before.differs) membership = true;
        }
    }
    if (!changed) return false;
    // With the filter on, a flipped differs flag changes which rows are shown, so shown_ is
    // rebuilt inside a reset. Otherwise one dataChanged covers every shown cell; for 3 shown rows
    // that is (0,0) to (2,3).
    if (onlyDifferences_ && membership) {
        beginResetModel();
        Filter();
        endResetModel();
    } else if (!shown_.empty()) {
        // Skipped when nothing is shown, since there is then no valid range to report.
        emit dataChanged(index(0, 0), index(static_cast<int>(shown_.size()) - 1, ColumnCount - 1));
    }
    return true;
}

void nltCompareModel::SetOnlyDifferences(bool only) {
    // Asking for the current mode again skips the reset, which would otherwise discard every
    // view's indices.
    if (only == onlyDifferences_) return;
    beginResetModel();
    onlyDifferences_ = only;
    Filter();
    endResetModel();
}

// shown_ keeps ascending rows_ indices; with the filter off it is 0 to n-1.
void nltCompareModel::Filter() {
    shown_.clear();
    for (size_t i = 0; i < rows_.size(); ++i)
        if (!onlyDifferences_ || rows_[i].differs) shown_.push_back(static_cast<int>(i));
}

// Maps a view row to its stored Row. A row outside shown_ gives null, which the callers turn into
// 0 or false.
const nltCompareModel::Row* nltCompareModel::Shown(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= shown_.size()) return nullptr;
    return &rows_[static_cast<size_t>(shown_[static_cast<size_t>(row)])];
}

int32_t nltCompareModel::IdAt(int row) const {
    const Row* r = Shown(row);
    return r ? r->id : 0;
}

bool nltCompareModel::Differs(int row) const {
    const Row* r = Shown(row);
    return r && r->differs;
}

bool nltCompareModel::Unanswered(int row) const {
    const Row* r = Shown(row);
    return r && r->read.outcome == TagReadOutcome::NoAnswer;
}

std::vector<int32_t> nltCompareModel::DifferingIds() const {
    std::vector<int32_t> ids;
    for (const Row& r : rows_)
        if (r.differs) ids.push_back(r.id);
    return ids;
}

int nltCompareModel::UnansweredCount() const {
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(),
                                          [](const Row& r) { return r.read.outcome == TagReadOutcome::NoAnswer; }));
}

int nltCompareModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int nltCompareModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant nltCompareModel::data(const QModelIndex& index, int role) const {
    // An invalid index or a row beyond shown_ yields an empty QVariant for every role.
    const Row* row = index.isValid() ? Shown(index.row()) : nullptr;
    if (row == nullptr) return {};
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case ColGroup: return row->group;
                case ColName: return row->name;
                case ColDocument: return row->documentText;
                case ColDevice: return row->deviceText;
                default: return {};
            }
        case Qt::BackgroundRole:
            if (row->differs) return DifferenceColour();
            return {};
        case Qt::ForegroundRole:
            // A device cell holding an explanation rather than a value takes the grid's not-live
            // colour.
            if (index.column() == ColDevice && row->read.outcome != TagReadOutcome::Read)
                return nltGridModel::NotLiveColour();
            // The text of a coloured row is the scheme's, whatever the palette's.
            if (row->differs) return CurrentStateColours().text;
            return {};
        case Qt::TextAlignmentRole:
            // The two value columns are right-aligned and the name columns left-aligned, all
            // centred vertically.
            if (index.column() == ColDocument || index.column() == ColDevice)
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default: return {};
    }
}

QVariant nltCompareModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display titles are given; vertical headers and other roles get nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount || role != Qt::DisplayRole) return {};
    return tr(kHeaders[section]);
}

}  // namespace nlt
