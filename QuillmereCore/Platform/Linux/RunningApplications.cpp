/*
 * Turns the cgroup folders of one user's app.slice into a map from desktop entry path to pid. Each
 * unit name is filtered and resolved to its entry first, and only units that pass have their
 * processes looked up in /proc. Start ticks travel with the pids until the end, because they also
 * decide between two units of one entry.
 */
#include "Platform/Linux/RunningApplications.h"

#include <optional>
#include <string_view>
#include <utility>

#include "Platform/Linux/DirList.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/ProcPid.h"
#include "Platform/Linux/TextLines.h"

namespace quillmere::RunningApplications {

namespace {

// "app-x.scope" and "app-x.service" pass; "app-x.slice" and "snap.x.service" do not.
bool isAppUnit(std::string_view name) {
    if (name.starts_with("app-")) return name.ends_with(".scope") || name.ends_with(".service");
    return name.starts_with("snap.") && name.ends_with(".scope");
}

struct Started {
    uint64_t ticks = 0; // start time after boot, clock ticks
    int32_t pid = 0;
};

// The unit's first process: the earliest start, the lower pid between equals.
std::optional<Started> earliestProcess(const FsRoot& root, const std::string& unitFolder) {
    // The kernel lists only processes directly in this cgroup, so a unit whose processes all sit
    // in child cgroups gives nothing.
    const auto procs = FileRead::file(unitFolder + "/cgroup.procs", 1 << 20);
    if (!procs) return std::nullopt;
    std::optional<Started> earliest;
    std::string_view line;
    for (TextLines::Cursor lines(*procs); lines.next(line);) {
        // The kernel writes 0 for a process outside the reader's pid namespace; it has no /proc
        // folder to read.
        const auto pid = Text::parseWhole<int32_t>(Text::trim(line));
        if (!pid || *pid <= 0) continue;
        const auto text = FileRead::file(root.join("/proc/" + std::to_string(*pid) + "/stat"), 4096);
        const auto stat = text ? ProcPid::parseStat(*text) : std::nullopt;
        if (!stat) continue; // gone since the list was read
        if (!earliest || stat->startTicks < earliest->ticks ||
            (stat->startTicks == earliest->ticks && *pid < earliest->pid))
            earliest = Started{stat->startTicks, *pid};
    }
    return earliest;
}

} // namespace

std::string appSlice(uint32_t uid) {
    const std::string id = std::to_string(uid);
    return "/sys/fs/cgroup/user.slice/user-" + id + ".slice/user@" + id + ".service/app.slice";
}

std::map<std::string, int32_t> scan(const FsRoot& root, uint32_t uid, DesktopEntries& entries) {
    entries.refresh();
    const std::string slice = root.join(appSlice(uid));
    std::map<std::string, Started> found;
    for (const auto& unit : DirList::names(slice)) {
        if (!isAppUnit(unit)) continue;
        const auto path = entries.pathForCgroup(unit);
        if (!path) continue;
        const auto entry = DesktopEntryFile::read(*path);
        if (!entry || entry->noDisplay) continue;
        const auto first = earliestProcess(root, slice + "/" + unit);
        if (!first) continue;
        auto [it, inserted] = found.try_emplace(*path, *first);
        // Of starts at 500 and 900 ticks the one at 900 stays; on equal ticks the unit listed
        // first keeps its place.
        if (!inserted && first->ticks > it->second.ticks) it->second = *first;
    }
    std::map<std::string, int32_t> apps;
    for (const auto& [path, started] : found) apps.emplace(path, started.pid);
    return apps;
}

} // namespace quillmere::RunningApplications
