// Reversible changes to a document's tag array (parameters and group
// records): a change holds only the records it takes out and puts in, with
// their positions, so that a change and its reversal of one parameter among
// ten thousand copy that parameter alone. The editor's undo commands hold one
// change each; the builders below make the changes of the editing commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/document.h"
#include "model/records.h"

namespace nlt {

struct PlacedTag {
    size_t position = 0;
    opcTagInfo tag;
    bool operator==(const PlacedTag&) const = default;
};

struct TagChange {
    std::vector<PlacedTag> before;  // taken out: positions before the change, ascending
    std::vector<PlacedTag> after;   // put in: positions after the change, ascending
    // Only the document's value of each record (its register contents) is
    // changed, in place; what the poller keeps in the record (status, write
    // state) stays as it is.
    bool valuesOnly = false;
    // Same positions before and after: records replaced in place.
    bool InPlace() const;
    bool Empty() const { return before.empty() && after.empty(); }
};

// Applies the change (forward) or its reversal; false, tags unchanged, when a
// record to take out is not where the change expects it (by id).
bool ApplyTagChange(std::vector<opcTagInfo>& tags, const TagChange& change, bool forward);
// The same under the document's lock.
bool ApplyTagChange(DocumentContent& doc, const TagChange& change, bool forward);

// One more than the highest id in use (1 for none).
int32_t NextTagId(const std::vector<opcTagInfo>& tags);
// The positions of the records with these ids, ascending; a group record's
// parameters come with it when withMembers is set.
std::vector<size_t> PositionsOf(const std::vector<opcTagInfo>& tags, const std::vector<int32_t>& ids,
                                bool withMembers);

// New records (given fresh ids when their id is 0 or in use) inserted at `position`.
TagChange InsertTags(const std::vector<opcTagInfo>& tags, size_t position, std::vector<opcTagInfo> records);
// The records at these positions taken out.
TagChange RemoveTags(const std::vector<opcTagInfo>& tags, const std::vector<size_t>& positions);
// Copies of the records at these positions with fresh ids, each block placed
// after the last of them; a copied group record's copied parameters follow
// its new id, and its name gets " (2)".
TagChange DuplicateTags(const std::vector<opcTagInfo>& tags, const std::vector<size_t>& positions);
// The records at these positions (ascending), kept in their order, moved so
// that the first lands at `target` among the others (clamped). Empty when nothing moves.
TagChange MoveTags(const std::vector<opcTagInfo>& tags, const std::vector<size_t>& positions, size_t target);
// The records with these ids whose register contents `change` altered: their
// values before and after it, a values-only change. `change` takes the
// document's lock itself.
TagChange ValuesChangedBy(DocumentContent& doc, const std::vector<int32_t>& ids, const std::function<void()>& change);
// Records replaced in place (position, new record).
TagChange ReplaceTags(const std::vector<opcTagInfo>& tags, const std::vector<PlacedTag>& replacements);

}  // namespace nlt
