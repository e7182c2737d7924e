#pragma once

#include "Engine/DeveloperTick.h"
#include "Engine/MachineTick.h"
#include "Engine/ProcessTick.h"
#include "Engine/SnapshotBuilder.h"
#include "Platform/Linux/FsRoot.h"

namespace quillmere {

// The real tick: the machine-wide readings, then the process side, then the developer
// services and devices, assembled into one snapshot.
class SystemTick final : public SnapshotBuilder {
public:
    explicit SystemTick(FsRoot root = {});
    // The developer side's slower readings look where `sources` say (tests point them at stand-ins).
    SystemTick(FsRoot root, DeveloperTick::Sources sources);
    SystemSnapshot build(const TickFrame& frame) override;
    void refreshPorts() override { processes_.refreshPorts(); }

private:
    MachineTick machine_;
    ProcessTick processes_;
    DeveloperTick developer_;
};

} // namespace quillmere
