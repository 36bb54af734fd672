// Replacing a file without ever leaving a half-written one behind.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace nlt {

// Writes a new version of `path`: creates a temporary file in the same folder,
// lets `writeBody` write the whole content to its descriptor, syncs it to disk
// and renames it over `path`. On any failure (no permission, full disk, an
// exception thrown by the body) the temporary file is removed, the old file is
// left untouched and FileError(path, problem) is thrown. A FileError thrown by
// the body keeps its problem text but names `path`.
//
// Only a regular file is ever replaced, itself or behind symbolic links (the
// links stay). A pipe or a character device, directly or behind links, is
// written into as it is: no temporary file, no rename, no sync; a pipe nobody
// reads is refused at once. Any other node (folder, socket, block device) is
// refused with a FileError and left as it was.
void WriteFileAtomically(const std::string& path, const std::function<void(int fd)>& writeBody);

// WriteFileAtomically with `text` as the whole content.
void WriteTextAtomically(const std::string& path, std::string_view text);

}  // namespace nlt
