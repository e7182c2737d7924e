/*
 * Builds a snapshot by passing it through three readers in turn. The developer reader comes last
 * because its inputs are what the process reader holds after this tick's read.
 */
#include "Engine/SystemTick.h"

namespace quillmere {

// Hands the developer side the same root as the other two readers.
SystemTick::SystemTick(FsRoot root) : SystemTick(root, DeveloperTick::Sources{.root = root}) {}

SystemTick::SystemTick(FsRoot root, DeveloperTick::Sources sources)
    : machine_(root), processes_(ProcessTick::Options{.collector = {.root = root}}), developer_(std::move(sources)) {}

SystemSnapshot SystemTick::build(const TickFrame& frame) {
    SystemSnapshot snapshot = SystemSnapshot::empty(frame.now);
    machine_.read(frame, snapshot);
    processes_.read(frame, snapshot);

    ProcessCollector& collector = processes_.collector();
    ProjectDetector& detector = processes_.projectDetector();
    // Both lambdas hold references into processes_, while the tick's instant is copied, so
    // activity is judged at frame.t however late it is asked for.
    const DeveloperTick::Inputs inputs{
        .processes = processes_.processes(),
        .applications = processes_.applications(),
        .ports = processes_.ports(),
        .lifetimeCPUSeconds = processes_.lifetimeCPUSeconds(),
        // Activity is tracked on the tick's monotonic clock.
        .activity = [&collector, t = frame.t](int32_t pid) { return collector.activity(pid, t); },
        .projectName = [&detector](const std::string& key) { return detector.displayName(key); }};
    developer_.read(frame, inputs, snapshot);
    return snapshot;
}

} // namespace quillmere
