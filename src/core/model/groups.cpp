#include "model/groups.h"

#include <unordered_map>

namespace nlt {

void NumberGroups(std::vector<opcTagInfo>& tags) {
    // Position of the first group record with each id, and each group's number.
    std::unordered_map<int32_t, std::size_t> firstGroupById;
    uint8_t next = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        opcTagInfo& tag = tags[i];
        if (tag.kind != kKindGroup) continue;
        // The export carries the number in one byte and keeps kNoGroup for
        // "none": groups past 254 share the last number.
        tag.groupIndex = next;
        if (next < kNoGroup - 1) ++next;
        firstGroupById.emplace(tag.id, i);
    }
    for (opcTagInfo& tag : tags) {
        const opcTagInfo* group = nullptr;
        if (tag.kind == kKindGroup) {
            group = &tag;
        } else if (auto it = firstGroupById.find(tag.groupId); it != firstGroupById.end()) {
            group = &tags[it->second];
        }
        if (group == nullptr) {
            tag.groupIndex = kNoGroup;
            continue;
        }
        tag.groupIndex = group->groupIndex;
        if (tag.groupName.empty()) tag.groupName = group->name;
    }
}

}  // namespace nlt
