#pragma once

#include <atomic>

#include "Engine/SnapshotBuilder.h"

namespace quillmere::test {

// Made-up snapshots, so the machine is not read; each build is counted.
class ScriptedBuilder final : public SnapshotBuilder {
public:
    SystemSnapshot build(const TickFrame& frame) override {
        ++builds;
        SystemSnapshot s = SystemSnapshot::empty(frame.now);
        s.cpu->usage = 0.25;
        s.memory->total = 16ull << 30;
        return s;
    }
    std::atomic<int> builds{0};
};

} // namespace quillmere::test
