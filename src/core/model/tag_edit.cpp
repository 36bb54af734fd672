/*
 * Builds and applies undoable edits to the tag array as lists of positioned records taken out and
 * put in. The builders only read the array and return a TagChange. ApplyTagChange plays a change
 * forward or backward, first checking by id that the records to take out are where the change
 * says. A change is applied in one of three ways: register values only, whole records at unchanged
 * positions, or a rebuild that removes records and merges in the new ones.
 */
#include "model/tag_edit.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace nlt {

bool TagChange::InPlace() const {
    if (before.size() != after.size()) return false;
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i].position != after[i].position) return false;
    return true;
}

bool ApplyTagChange(std::vector<opcTagInfo>& tags, const TagChange& change, bool forward) {
    const std::vector<PlacedTag>& out = forward ? change.before : change.after;
    const std::vector<PlacedTag>& in = forward ? change.after : change.before;
    // Every record is checked before anything is written, which is what leaves the array unchanged
    // on failure; the records put in are not checked.
    for (const PlacedTag& p : out)
        if (p.position >= tags.size() || tags[p.position].id != p.tag.id) return false;
    // Only rawValue and rawValue16 are copied, so every other field of the live record is kept
    // through both undo and redo.
    if (change.valuesOnly) {
        for (const PlacedTag& p : in) {
            tags[p.position].rawValue = p.tag.rawValue;
            tags[p.position].rawValue16 = p.tag.rawValue16;
        }
        return true;
    }
    if (change.InPlace()) {
        for (const PlacedTag& p : in) tags[p.position] = p.tag;
        return true;
    }
    // One pass each way, so that a change of many records costs one move of the array.
    std::vector<opcTagInfo> kept;
    // Records are moved out in order, skipping each position of `out` as the index reaches it. `o`
    // advances only on a match, so `out` must be ascending and free of duplicates.
    kept.reserve(tags.size() - out.size() + in.size());
    size_t o = 0;
    for (size_t i = 0; i < tags.size(); ++i) {
        if (o < out.size() && out[o].position == i) {
            ++o;
            continue;
        }
        kept.push_back(std::move(tags[i]));
    }
    const size_t total = kept.size() + in.size();
    tags.clear();
    tags.reserve(total);
    size_t k = 0;
    size_t n = 0;
    // Each final index i is filled from `in` when an incoming record is due there, else from the
    // kept records in their old order. Example: [A,B,C,D] with B moved from 1 to 2 leaves kept
    // [A,C,D] and builds A, C, B, D.
    for (size_t i = 0; i < total; ++i) {
        if (n < in.size() && in[n].position == i) tags.push_back(in[n++].tag);
        else if (k < kept.size()) tags.push_back(std::move(kept[k++]));
    }
    // Positions beyond the end (never made by the builders) go last.
    for (; n < in.size(); ++n) tags.push_back(in[n].tag);
    return true;
}

bool ApplyTagChange(DocumentContent& doc, const TagChange& change, bool forward) {
    std::lock_guard lock(doc.Mutex());
    return ApplyTagChange(doc.tags, change, forward);
}

int32_t NextTagId(const std::vector<opcTagInfo>& tags) {
    int32_t highest = 0;
    for (const opcTagInfo& t : tags) highest = std::max(highest, t.id);
    return highest + 1;
}

std::vector<size_t> PositionsOf(const std::vector<opcTagInfo>& tags, const std::vector<int32_t>& ids,
                                bool withMembers) {
    std::unordered_set<int32_t> wanted(ids.begin(), ids.end());
    std::unordered_set<int32_t> groups;
    // Selected groups are collected first, so members that come before their group record are
    // still found in the single pass below.
    if (withMembers)
        for (const opcTagInfo& t : tags)
            if (t.kind == kKindGroup && wanted.contains(t.id)) groups.insert(t.id);
    std::vector<size_t> positions;
    for (size_t i = 0; i < tags.size(); ++i) {
        const opcTagInfo& t = tags[i];
        if (wanted.contains(t.id) || (t.kind != kKindGroup && groups.contains(t.groupId))) positions.push_back(i);
    }
    return positions;
}

TagChange InsertTags(const std::vector<opcTagInfo>& tags, size_t position, std::vector<opcTagInfo> records) {
    TagChange change;
    position = std::min(position, tags.size());
    std::unordered_set<int32_t> used;
    for (const opcTagInfo& t : tags) used.insert(t.id);
    int32_t next = NextTagId(tags);
    for (opcTagInfo& r : records) {
        // Example: with ids {1,2} in use, records with ids 0, 7 and 2 get 3, 7 and 8. An id that
        // is kept pushes `next` past it, so later fresh ids cannot collide with it.
        if (r.id == 0 || used.contains(r.id)) r.id = next++;
        else next = std::max(next, r.id + 1);
        used.insert(r.id);
        change.after.push_back({position++, std::move(r)});
    }
    return change;
}

TagChange RemoveTags(const std::vector<opcTagInfo>& tags, const std::vector<size_t>& positions) {
    TagChange change;
    // Records keep the order of `positions`; ApplyTagChange takes them out correctly only when
    // that order is ascending.
    for (size_t p : positions)
        if (p < tags.size()) change.before.push_back({p, tags[p]});
    return change;
}

TagChange DuplicateTags(const std::vector<opcTagInfo>& tags, const std::vector<size_t>& positions) {
    std::vector<opcTagInfo> copies;
    int32_t next = NextTagId(tags);
    std::unordered_map<int32_t, std::pair<int32_t, std::string>> newGroup;  // old group id -> new id, name
    size_t last = 0;
    // The map fills as positions are visited, so a member is re-pointed to the copy only when its
    // group record comes earlier in `positions`.
    for (size_t p : positions) {
        if (p >= tags.size()) continue;
        opcTagInfo copy = tags[p];
        copy.id = next++;
        if (copy.kind == kKindGroup) {
            copy.name += " (2)";
            newGroup[tags[p].id] = {copy.id, copy.name};
        } else if (auto it = newGroup.find(copy.groupId); it != newGroup.end()) {
            copy.groupId = it->second.first;
            copy.groupName = it->second.second;
        }
        copies.push_back(std::move(copy));
        last = p;
    }
    if (copies.empty()) return {};
    // The copies go right after the last valid position, for example at 6 and 7 for positions 2
    // and 5. InsertTags keeps their ids, which are already above every id in use.
    return InsertTags(tags, last + 1, std::move(copies));
}

TagChange MoveTags(const std::vector<opcTagInfo>& tags, const std::vector<size_t>& positions, size_t target) {
    TagChange change;
    for (size_t p : positions)
        if (p < tags.size()) change.before.push_back({p, tags[p]});
    if (change.before.empty()) return {};
    // Clamped so the moved block fits at the end: moving 3 of 10 records to target 9 places them
    // at 7, 8 and 9.
    target = std::min(target, tags.size() - change.before.size());
    size_t at = target;
    for (const PlacedTag& p : change.before) change.after.push_back({at++, p.tag});
    if (change.InPlace()) return {};
    return change;
}

TagChange ValuesChangedBy(DocumentContent& doc, const std::vector<int32_t>& ids, const std::function<void()>& change) {
    const std::unordered_set<int32_t> wanted(ids.begin(), ids.end());
    TagChange result;
    result.valuesOnly = true;
    {
        // The lock is held only for the snapshot and is released while `change` runs, since
        // `change` takes the same lock itself.
        std::lock_guard lock(doc.Mutex());
        for (size_t i = 0; i < doc.tags.size(); ++i)
            if (wanted.contains(doc.tags[i].id)) result.before.push_back({i, doc.tags[i]});
    }
    change();
    std::lock_guard lock(doc.Mutex());
    std::vector<PlacedTag> before;
    for (PlacedTag& b : result.before) {
        // Records that moved or vanished during `change` are dropped, as are those whose values
        // stayed the same, so before and after stay paired at the same positions.
        if (b.position >= doc.tags.size() || doc.tags[b.position].id != b.tag.id) continue;
        const opcTagInfo& now = doc.tags[b.position];
        if (now.rawValue == b.tag.rawValue && now.rawValue16 == b.tag.rawValue16) continue;
        result.after.push_back({b.position, now});
        before.push_back(std::move(b));
    }
    result.before = std::move(before);
    return result;
}

TagChange ReplaceTags(const std::vector<opcTagInfo>& tags, const std::vector<PlacedTag>& replacements) {
    TagChange change;
    std::vector<PlacedTag> sorted = replacements;
    // Sorted because the change lists must be ascending. The result is always in place, so
    // ApplyTagChange assigns whole records.
    std::sort(sorted.begin(), sorted.end(), [](const PlacedTag& a, const PlacedTag& b) { return a.position < b.position; });
    for (PlacedTag& r : sorted) {
        if (r.position >= tags.size()) continue;
        change.before.push_back({r.position, tags[r.position]});
        change.after.push_back(std::move(r));
    }
    return change;
}

}  // namespace nlt
