/*
 * Sorts a list of processes into applications by giving each pid a text key. The assign overload
 * taking DesktopEntries wraps them in a lookup and hands over to the other, which tries the
 * process's own entry, then its ancestors', then the system tests, and last the executable's or
 * process's name. The first rule that answers wins, so their order decides the result.
 */
#include "Aggregation/AppGrouper.h"

#include <array>

#include "Platform/Linux/DesktopEntries.h"
#include "Utilities/PathComponents.h"

namespace quillmere::AppGrouper {

namespace {

// The bound also ends the climb when parent links form a loop, such as 50 to 60 and back to 50.
constexpr int kMaxAncestors = 16;

} // namespace

const std::unordered_set<std::string>& notableSystemProcesses() {
    // Matched whole and case-sensitively. Linux cuts comm to 15 characters, so a longer name added
    // here would not match.
    static const std::unordered_set<std::string> names{"Xorg",         "Xwayland",   "gnome-shell", "kwin_wayland",
                                                       "kwin_x11",     "plasmashell", "pipewire",   "wireplumber",
                                                       "pulseaudio",   "baloo_file", "packagekitd"};
    return names;
}

bool isSystemPath(const std::optional<std::string>& path) {
    if (!path) return false;
    // The closing slashes keep a sibling such as "/usr/sbin-local/tool" from matching
    // "/usr/sbin/".
    static constexpr std::array<std::string_view, 5> prefixes{"/usr/lib/systemd/", "/lib/systemd/", "/usr/libexec/",
                                                              "/usr/sbin/", "/sbin/"};
    for (auto prefix : prefixes)
        if (path->starts_with(prefix)) return true;
    return false;
}

bool isSystemCgroup(const std::optional<std::string>& cgroup) {
    // init.scope must match exactly, so one nested below a user's slice does not count as the
    // system's.
    return cgroup && (cgroup->starts_with("/system.slice/") || *cgroup == "/init.scope");
}

EntryLookup desktopLookup(const DesktopEntries& entries) {
    // The lookup holds a reference, so the entries must outlive it.
    return [&entries](const Input& input) -> std::optional<std::string> {
        if (input.isKernelThread) return std::nullopt;
        // A cgroup that yields no entry falls through to the executable.
        if (input.cgroup)
            if (auto path = entries.pathForCgroup(*input.cgroup)) return path;
        if (input.path) return entries.pathForExecutable(*input.path);
        return std::nullopt;
    };
}

std::unordered_map<int32_t, std::string> assign(const std::vector<Input>& inputs, const DesktopEntries& entries) {
    return assign(inputs, desktopLookup(entries));
}

std::unordered_map<int32_t, std::string> assign(const std::vector<Input>& inputs, const EntryLookup& ownEntry) {
    std::unordered_map<int32_t, const Input*> table;
    table.reserve(inputs.size());
    // emplace leaves an existing pid alone, which is what makes the first entry count. The
    // pointers stay good because inputs is not changed during the call.
    for (const auto& input : inputs) table.emplace(input.pid, &input);

    // Parents are shared by many processes; look each one up once.
    std::unordered_map<int32_t, std::optional<std::string>> entries;
    // Absent answers are remembered too. The returned reference survives later insertions, since
    // an unordered_map does not move its elements when it grows.
    auto entryOf = [&](const Input& input) -> const std::optional<std::string>& {
        auto it = entries.find(input.pid);
        if (it == entries.end()) it = entries.emplace(input.pid, ownEntry(input)).first;
        return it->second;
    };

    std::unordered_map<int32_t, std::string> keys;
    keys.reserve(inputs.size());
    for (const auto& input : inputs) {
        if (keys.contains(input.pid)) continue;
        const Input& process = *table.at(input.pid);
        auto key = [&]() -> std::string {
            if (const auto& own = entryOf(process)) return *own;

            // Pids 0 and 1 (the kernel and init) never lend a process their application.
            int32_t parent = process.ppid;
            // With 300 started by 200 and 200 by 100, an entry found for 200 settles 300, and 100
            // is not examined. A parent missing from the list ends the climb.
            for (int examined = 0; parent >= 2 && examined < kMaxAncestors; ++examined) {
                auto it = table.find(parent);
                if (it == table.end()) break;
                if (const auto& inherited = entryOf(*it->second)) return *inherited;
                parent = it->second->ppid;
            }

            // Must precede the system test, or Xorg running in a system service would be keyed
            // "system".
            if (notableSystemProcesses().contains(process.name)) return "exe:" + process.name;
            if (process.isKernelThread || isSystemCgroup(process.cgroup) || isSystemPath(process.path))
                return systemKey;
            if (process.programName) return "exe:" + *process.programName;
            if (process.path) {
                auto file = lastComponent(*process.path);
                if (!file.empty()) return "exe:" + std::string(file);
            }
            return "exe:" + process.name;
        }();
        keys.emplace(input.pid, std::move(key));
    }
    return keys;
}

} // namespace quillmere::AppGrouper
