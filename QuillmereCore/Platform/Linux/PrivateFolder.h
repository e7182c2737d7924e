#pragma once

#include <string>

namespace quillmere {

// mkdir -p with folders only the owner can enter; an existing folder of ours that is looser is
// tightened. 0 once the folder is there, else why it isn't: the errno of the first folder that
// could not be made (a full disk is ENOSPC there, where the write into it would only see ENOENT).
int makePrivateFolder(const std::string& folder);

} // namespace quillmere
