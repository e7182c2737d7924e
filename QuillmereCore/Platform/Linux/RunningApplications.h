#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Platform/Linux/DesktopEntries.h"
#include "Platform/Linux/FsRoot.h"

// The applications the user's desktop has launched: each app unit ("app-….scope",
// "app-….service", "snap.….scope") under the user manager's app.slice whose desktop entry is
// found and not hidden from menus (NoDisplay=true), keyed by the entry's path, with the pid of
// the unit's earliest-started process. Two units of one entry give the instance started last.
namespace quillmere::RunningApplications {

// "/sys/fs/cgroup/user.slice/user-1000.slice/user@1000.service/app.slice".
std::string appSlice(uint32_t uid);

std::map<std::string, int32_t> scan(const FsRoot& root, uint32_t uid, DesktopEntries& entries);

} // namespace quillmere::RunningApplications
