/*
 * Adds up GPU engine time per process by walking /proc. For each pid, gpuTime() finds the
 * descriptors that point into /dev/dri and gives their fdinfo texts to parseFdinfo(). One set of
 * client identities serves the whole walk, so the order of the pids decides which process a shared
 * client is counted for.
 */
#include "Platform/Linux/DRMClients.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "Platform/Linux/DirList.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"
#include "Platform/Linux/UniqueFd.h"
#include "Utilities/TextNumbers.h"

namespace quillmere::DRMClients {

ClientUsage parseFdinfo(std::string_view text) {
    ClientUsage usage;
    std::string_view line;
    for (TextLines::Cursor lines(text); lines.next(line);) {
        // The first colon ends the key, so a value such as "0000:03:00.0" keeps its own colons.
        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = line.substr(0, colon);
        std::string_view value = Text::trim(line.substr(colon + 1));
        if (key == "drm-client-id") {
            usage.clientId = Text::parseUInt(value);
        } else if (key == "drm-pdev") {
            // This is a view into the text passed in, so that text has to outlive the result.
            usage.pdev = value;
        } else if (key.starts_with("drm-engine-") && !key.starts_with("drm-engine-capacity-")) {
            // "<n> ns"; capacity lines count engines, not time.
            if (auto ns = Text::parseUInt(value)) usage.engineNanoseconds += *ns;
        }
    }
    return usage;
}

std::unordered_map<int32_t, uint64_t> gpuTime(const FsRoot& root) {
    std::unordered_map<int32_t, uint64_t> out;
    const std::string proc = root.join("/proc");
    std::vector<long> pids;
    for (const auto& entry : DirList::indexed(proc, "")) pids.push_back(entry.index);

    std::set<std::string> seen; // "pdev/client-id" of clients already counted
    for (long pid : pids) {
        if (pid <= 0 || pid > INT32_MAX) continue;
        // Holding the pid's folder open ties the fd and fdinfo lookups to one process, even if it
        // exits and its pid is used again.
        UniqueFd pidDir(::open((proc + "/" + std::to_string(pid)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!pidDir) continue;
        const UniqueDir fdDir = UniqueDir::adopt(::openat(pidDir.get(), "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fdDir) continue; // another user's process
        std::vector<std::string> drmFds;
        while (auto* entry = ::readdir(fdDir.get())) {
            if (entry->d_name[0] == '.') continue;
            auto target = FileRead::linkAt(::dirfd(fdDir.get()), entry->d_name);
            if (target && target->starts_with("/dev/dri/")) drmFds.emplace_back(entry->d_name);
        }

        for (const auto& fd : drmFds) {
            auto text = FileRead::fileAt(pidDir.get(), ("fdinfo/" + fd).c_str(), 64 * 1024);
            if (!text) continue;
            auto usage = parseFdinfo(*text);
            if (!usage.clientId) continue;
            // insert() reports whether the identity is new. A second descriptor with the same
            // device and id shows the same running totals, so adding it would count that time
            // twice.
            if (!seen.insert(std::string(usage.pdev) + "/" + std::to_string(*usage.clientId)).second) continue;
            out[static_cast<int32_t>(pid)] += usage.engineNanoseconds;
        }
    }
    return out;
}

} // namespace quillmere::DRMClients
