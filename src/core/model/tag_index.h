// Finds a document tag by id without walking the whole list: an id -> position
// map built once and rebuilt only when the list it was built on has changed
// (grown, shrunk or moved) or when it misses. A job keeps one for its run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/records.h"

namespace nlt {

class TagIndex {
public:
    // The tag a private copy stands for: the one at `position` (the copy's own
    // place in the list, any value when unknown) when that still holds `id`,
    // else the first tag with `id`; nullptr when no tag has it. The caller
    // holds whatever lock guards `tags`.
    opcTagInfo* Find(std::vector<opcTagInfo>& tags, int32_t id, int32_t position = -1);

private:
    // From the map as built; nullptr when it has no valid entry for `id`.
    opcTagInfo* Lookup(std::vector<opcTagInfo>& tags, int32_t id);
    void Build(const std::vector<opcTagInfo>& tags);
    bool BuiltOn(const std::vector<opcTagInfo>& tags) const {
        return data_ == tags.data() && size_ == tags.size();
    }

    std::unordered_map<int32_t, size_t> first_;
    const opcTagInfo* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace nlt
