// The parameter grid's model: one parent row per parameter group, one child row
// per shown tag. Texts are converted from code page 1251 once, when the grid is
// filled; the 500 ms refresh compares register contents and write states and
// reports only the value cells that changed, and is skipped altogether while
// the document's session reports nothing new.
#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "session/open_document.h"
#include "state_colours.h"

namespace nlt {

// How an edit made while no job runs on the document reaches the device; the
// window showing the grid sets it. confirmLine makes sure the document's line
// is known (it may ask the user; false: the edit is not made); startWrite
// starts the job that sends the write just handed over (false, the user told
// why: the write is dropped).
struct WriteCarrier {
    std::function<bool()> confirmLine;
    std::function<bool()> startWrite;
};

class nltGridModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { ColGroup, ColAddress, ColNumber, ColName, ColValue, ColRange, ColComment, ColumnCount };

    // The colours of the application's present scheme (state_colours.h).
    static QColor FirstRowColour() { return CurrentStateColours().firstRow; }
    static QColor SecondRowColour() { return CurrentStateColours().secondRow; }
    static QColor WrittenColour() { return CurrentStateColours().written; }
    static QColor WriteFailedColour() { return CurrentStateColours().refused; }
    // Sent, but not confirmed by a read-back (no answer to it, or a broadcast): amber.
    static QColor UnverifiedColour() { return CurrentStateColours().unverified; }
    // Text of a value that is not a live reading (never read, or its last read failed).
    static QColor NotLiveColour() { return CurrentStateColours().stale; }

    // Column widths in pixels, in column order.
    static int DefaultWidth(int column);
    // The value cell's text of a tag: its register contents converted through
    // its scaling steps, as the grid shows them.
    static QString TagValueText(const opcTagInfo& tag);

    explicit nltGridModel(QObject* parent = nullptr);

    // The document is not owned; it must outlive the model (or be replaced).
    void SetDocument(nltConfigDoc* doc);
    // Without a carrier an edit made while nothing runs is only queued, for a
    // poller the caller starts.
    void SetWriteCarrier(WriteCarrier carrier) { carrier_ = std::move(carrier); }
    nltConfigDoc* Document() const { return doc_; }

    // Rebuilds every row from the document's tags. Empty group names are filled
    // from the tag named by groupId, and the document's tag keeps that name.
    void FillGrid();
    // Copies current values, write states and read marks from the document;
    // returns the number of value cells that changed (each reported by dataChanged).
    // A write mark (green: the device was read back holding the value written;
    // red: it refused it or holds another) describes the device's value: it
    // goes when that value changes or its last read failed, and a pending
    // write has none.
    int RefreshValues();
    // The timer's tick: RefreshValues, unless the session's generation is the
    // one the last refresh saw and no cell shows an entered value (then 0).
    int RefreshIfChanged();
    // How many times the rows were compared with the document (RefreshValues
    // calls, the tick's among them); a skipped tick does not count.
    uint64_t RefreshCount() const { return refreshCount_; }

    int GroupCount() const { return static_cast<int>(groups_.size()); }
    int ParameterCount() const { return static_cast<int>(rows_.size()); }
    bool IsGroupRow(const QModelIndex& index) const { return index.isValid() && index.internalId() == 0; }
    // The id of the tag a parameter row shows; 0 for a group row or an invalid index.
    int32_t TagIdAt(const QModelIndex& index) const;
    // The group name (code page 1251, as the tags carry it) of a group row or
    // of a parameter row's group; empty for an invalid index.
    std::string GroupNameAt(const QModelIndex& index) const;
    // The cell of the first row that shows the tag with this id, or an invalid index.
    QModelIndex IndexForTag(int32_t id, int column) const;
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Editing a value cell hands the write over (nlt::HandOverWrite) to the
    // running poller, or to the write job the carrier starts when nothing
    // runs; refused while an upload or a reading runs.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Groups stay in ascending name order (unless sorting by the group column);
    // the rows of each group are sorted by the column.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // A write was handed over: the document is now modified.
    void valueHandedOver();

private:
    enum WriteMark : uint8_t { MarkNone, MarkWritten, MarkFailed, MarkUnverified };
    // How the value cell's value came: read from the device since the
    // document was opened, never read, or its last read failed.
    enum ReadMark : uint8_t { ReadNever, ReadLive, ReadFailed };

    struct Row {
        opcTagInfo tag;       // the row's copy; register contents follow the refresh
        size_t tagIndex = 0;  // where the tag was last found in the document
        bool missing = false; // the document no longer has the tag
        QString number, name, range, comment;
        double value = 0.0;   // a uint32 or a float, held exactly
        bool secondColour = false;
        WriteMark mark = MarkNone;
        uint8_t seenWriteState = kWritePending;  // the document tag's write state at the last refresh
        std::optional<int32_t> markValue;  // the register contents the mark describes (unknown yet: the refused value)
        ReadClock::time_point markRead{};  // lastGoodRead when a mark of a refused write was set
        ReadMark read = ReadNever;
        ReadClock::time_point lastGoodRead{};
        bool stale = false;   // shows an entered value: recompute on the next refresh
        int group = 0;        // position in groups_
        int position = 0;     // position within the group
    };
    struct Group {
        QString name;
        std::vector<int> members;  // indices into rows_
    };

    const Row* RowAt(const QModelIndex& index) const;
    Row* RowAt(const QModelIndex& index);
    QString ValueText(const Row& row) const;
    static double CellValue(const opcTagInfo& tag);
    void SortRows();
    void RenumberPositions();
    QModelIndex ValueIndex(const Row& row) const;
    // Updates the row's read mark from the tag's status and its last good read;
    // true when the mark or the time changed.
    static bool FollowReads(Row& row, uint8_t status,
                            const std::unordered_map<int32_t, ReadClock::time_point>& reads);
    QString ReadToolTip(const Row& row) const;
    // Follows the document tag's write state and contents with the row's
    // write mark; true when the mark changed. Caller holds the document's lock.
    static bool FollowWrites(Row& row, opcTagInfo& tag);

    nltConfigDoc* doc_ = nullptr;
    WriteCarrier carrier_;
    uint64_t seenGeneration_ = 0;  // the session's generation when the rows last followed the document
    bool staleCells_ = false;      // some row shows an entered value
    uint64_t refreshCount_ = 0;
    std::vector<Row> rows_;    // in document order
    std::vector<Group> groups_;
    int sortColumn_ = ColGroup;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace nlt
