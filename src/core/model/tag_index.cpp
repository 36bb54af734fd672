#include "model/tag_index.h"

namespace nlt {

void TagIndex::Build(const std::vector<opcTagInfo>& tags) {
    first_.clear();
    first_.reserve(tags.size());
    for (size_t i = 0; i < tags.size(); ++i) first_.try_emplace(tags[i].id, i);
    data_ = tags.data();
    size_ = tags.size();
}

opcTagInfo* TagIndex::Lookup(std::vector<opcTagInfo>& tags, int32_t id) {
    if (!BuiltOn(tags)) Build(tags);
    const auto it = first_.find(id);
    if (it == first_.end() || tags[it->second].id != id) return nullptr;
    return &tags[it->second];
}

opcTagInfo* TagIndex::Find(std::vector<opcTagInfo>& tags, int32_t id, int32_t position) {
    if (position >= 0 && static_cast<size_t>(position) < tags.size() && tags[static_cast<size_t>(position)].id == id)
        return &tags[static_cast<size_t>(position)];
    if (opcTagInfo* tag = Lookup(tags, id)) return tag;
    // Not where the map says, or not in it: the list may have been changed in
    // place since the build (a missing tag is rare and costs one rebuild).
    Build(tags);
    return Lookup(tags, id);
}

}  // namespace nlt
