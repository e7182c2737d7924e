#pragma once

#include <string>

#include "Engine/ProcessTick.h"
#include "Platform/ProcessReader.h"
#include "Utilities/Time.h"

namespace quillmere::test {

// This machine's processes and applications as the sampler reads them now, for a page on screen
// (nothing trimmed); no tools run and no ports are gathered. `t`: the tick's monotonic seconds.
inline SystemSnapshot processesNow(ProcessTick& tick, double t) {
    const Date now = Clock::now();
    TickFrame frame{.now = now, .t = t, .interval = t > 0 ? 1.0 : 0.0, .demand = {.windowVisible = true, .pages = {"processes"}}};
    frame.due = [](const std::string&, double) { return false; };
    SystemSnapshot s = SystemSnapshot::empty(now);
    tick.read(frame, s);
    return s;
}

// What the sampler would have read of one live process: its owner and start, so a signal can
// reach it; named `name`, other figures left at zero.
inline ProcessSnapshot processSnapshotOf(int32_t pid, const std::string& name) {
    const auto info = ProcessReader().bsdInfo(pid);
    if (!info) return ProcessSnapshot{.pid = pid, .name = name};
    return ProcessSnapshot{.pid = pid, .name = name, .user = ProcessReader::userName(info->uid), .uid = info->uid,
                           .startTime = info->startTime, .startTicks = info->startTicks};
}

} // namespace quillmere::test
