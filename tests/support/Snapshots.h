#pragma once

#include <string>

#include "Models/SystemSnapshot.h"

// Snapshot builders that core and application tests share.
namespace quillmere::test {

// 2024-05-01T00:00:00Z.
inline constexpr Date kMay1 = 1'714'521'600;

// An empty snapshot at `timestamp` (each figure unavailable), `interval` after the one before.
inline SystemSnapshot snapshotAt(Date timestamp, double interval, std::vector<ApplicationSnapshot> apps = {}) {
    SystemSnapshot s = SystemSnapshot::empty(timestamp);
    s.interval = interval;
    s.applications = std::move(apps);
    return s;
}

inline ApplicationSnapshot appWith(const std::string& key, double cpu, uint64_t memory = 0) {
    return ApplicationSnapshot{.key = key, .name = "App " + key, .cpu = cpu, .memory = memory};
}

} // namespace quillmere::test
