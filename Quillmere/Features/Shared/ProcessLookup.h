#pragma once

#include <cstdint>

#include "Models/SystemSnapshot.h"

namespace quillmere {

// The snapshot's process with this pid, or null when the snapshot does not list it (it ended, or
// it belongs to another user whose processes are left out).
inline const ProcessSnapshot* processWithPid(const SystemSnapshot& snapshot, int32_t pid) {
    for (const ProcessSnapshot& p : snapshot.processes)
        if (p.pid == pid) return &p;
    return nullptr;
}

} // namespace quillmere
