// Group numbers of a tag array, set after a file is read: neither file format
// carries groupIndex or groupName, but the OPC-server export needs both.
#pragma once

#include <vector>

#include "model/records.h"

namespace nlt {

// Numbers the group records (kind 2) 0, 1, 2, ... in array order; gives each
// record the number of its group (a group record its own, any other record
// that of the first group record whose id equals its groupId, kNoGroup when
// there is none) and fills an empty groupName with that group record's name.
void NumberGroups(std::vector<opcTagInfo>& tags);

}  // namespace nlt
