#include "Engine/SystemTick.h"

namespace quillmere {

SystemTick::SystemTick(FsRoot root)
    : machine_(root), processes_(ProcessTick::Options{.collector = {.root = std::move(root)}}) {}

SystemSnapshot SystemTick::build(const TickFrame& frame) {
    SystemSnapshot snapshot = SystemSnapshot::empty(frame.now);
    machine_.read(frame, snapshot);
    processes_.read(frame, snapshot);
    return snapshot;
}

} // namespace quillmere
