/*
 * Merges the poll passes of several documents into one recording: Open numbers every column from 1
 * across the groups and prefixes its name with the group's label, and each group's observer
 * forwards the end of a pass with its group index, so PassEnded can map the document's ids to the
 * file's column ids. One mutex guards all of it, and after Close later passes write nothing.
 */
#include "grouped_recording.h"

#include <unordered_map>

#include "text/encoding.h"
#include "texts.h"
#include "words/interface_words.h"

namespace nlt::cli {

// The recorder finds a column's value by the parameter's id, and two documents
// may use the same ids: in the file every column has an id of its own, its
// number from 1.
class GroupedRecording::GroupObserver final : public PassObserver {
public:
    GroupObserver(GroupedRecording& recording, size_t group) : recording_(recording), group_(group) {}
    void PassEnded(std::chrono::system_clock::time_point when, const std::vector<opcTagInfo>& tags) override {
        recording_.PassEnded(group_, when, tags);
    }

private:
    GroupedRecording& recording_;
    const size_t group_;
};

bool GroupedRecording::Open(const std::string& path, const std::vector<Group>& groups, char decimalMark) {
    std::lock_guard lock(mutex_);
    closed_ = false;
    ids_.clear();
    firstColumn_.clear();
    std::vector<opcTagInfo> columns;
    for (const Group& g : groups) {
        // Ids run on across groups: with 3 parameters in the first group and 2 in the second,
        // firstColumn_ is {1, 4} and the second group's columns get 4 and 5.
        firstColumn_.push_back(static_cast<int32_t>(columns.size()) + 1);
        ids_.emplace_back();
        // Names are kept in CP1251, so the UTF-8 label is converted before it is joined to them.
        const std::string prefix = Utf8ToCp1251(g.label + ": ");
        for (opcTagInfo t : g.tags) {
            ids_.back().push_back(t.id);
            t.id = static_cast<int32_t>(columns.size()) + 1;
            t.name = prefix + t.name;
            columns.push_back(std::move(t));
        }
    }
    return recorder_.Open(path, columns, decimalMark, TimeHeaderIn(Language()));
}

std::shared_ptr<PassObserver> GroupedRecording::Observer(size_t index) {
    return std::make_shared<GroupObserver>(*this, index);
}

void GroupedRecording::PassEnded(size_t group, std::chrono::system_clock::time_point when,
                                 const std::vector<opcTagInfo>& tags) {
    std::unordered_map<int32_t, const opcTagInfo*> byId;
    // The map is built before taking the lock, from the pass's own tags.
    for (const opcTagInfo& t : tags) byId.emplace(t.id, &t);
    std::lock_guard lock(mutex_);
    if (closed_ || group >= ids_.size()) return;
    std::vector<opcTagInfo> row;
    for (size_t i = 0; i < ids_[group].size(); ++i) {
        const auto found = byId.find(ids_[group][i]);
        if (found == byId.end()) continue;
        opcTagInfo t = *found->second;
        t.id = firstColumn_[group] + static_cast<int32_t>(i);
        row.push_back(std::move(t));
    }
    recorder_.WriteRow(when, row);
}

void GroupedRecording::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    recorder_.Close();
}

bool GroupedRecording::Failed() const {
    std::lock_guard lock(mutex_);
    return recorder_.Failed();
}

std::string GroupedRecording::Error() const {
    std::lock_guard lock(mutex_);
    return recorder_.Error();
}

}  // namespace nlt::cli
