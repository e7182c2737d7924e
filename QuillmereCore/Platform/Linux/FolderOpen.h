#pragma once

#include <string>

namespace quillmere::FolderOpen {

// Opens the folder at `relative` below the open folder `anchor` for reading, following no
// symbolic link anywhere on the way (openat2 with RESOLVE_NO_SYMLINKS; on a kernel without it
// only the last component is guarded). The descriptor, or -1 with errno set.
int below(int anchor, const std::string& relative);

} // namespace quillmere::FolderOpen
