#pragma once

#include "Engine/TickFrame.h"
#include "Models/SystemSnapshot.h"

namespace quillmere {

// The work of one tick: reads the machine and assembles the snapshot. It keeps the readings
// later ticks need and is only ever used from the engine's loop thread.
class SnapshotBuilder {
public:
    virtual ~SnapshotBuilder() = default;
    virtual SystemSnapshot build(const TickFrame& frame) = 0;
    // The next tick gathers listening ports whatever their period.
    virtual void refreshPorts() {}
};

} // namespace quillmere
