#pragma once

#include <string>

namespace quillmere {

// mkdir -p with folders only the owner can enter; an existing folder of ours that is looser is
// tightened. Failures are left for the first write into the folder to report.
void makePrivateFolder(const std::string& folder);

} // namespace quillmere
