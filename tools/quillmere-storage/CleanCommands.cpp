#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>

#include <nlohmann/json.hpp>

#include "Commands.h"
#include "Platform/Linux/Env.h"
#include "Platform/Linux/HomeFolder.h"
#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/MountRoots.h"
#include "Platform/Linux/PathWalk.h"
#include "Storage/AppScanner.h"
#include "Storage/CleanupCatalog.h"
#include "Storage/CleanupScanner.h"
#include "Storage/FolderAccess.h"
#include "Storage/StorageCleaner.h"
#include "Storage/StorageJSON.h"
#include "Storage/StorageScanner.h"

namespace quillmere::tool {

namespace {

// A relative argument is taken from the current folder; nothing else is changed, so the rules
// still see any "..".
std::string absolute(std::string_view path) {
    if (path.starts_with('/')) return std::string(path);
    std::error_code ec;
    const auto here = std::filesystem::current_path(ec);
    return ec ? std::string(path) : (here / std::string(path)).string();
}

// What a path holds on disk, where measuring it waits on no volume that may not answer (a share
// whose server went away); absent there, for the removal, done apart, to measure. `reach` is one
// for every path, so the mount table is read once.
std::optional<uint64_t> sizeOf(const std::string& path, VolumeReach& reach) {
    const std::string standard = RealPath::standardized(path);
    const auto parent = PathWalk::openFolder(StoragePath::parent(standard), O_PATH, &reach);
    if (!parent) return errno == EREMOTE ? std::nullopt : std::optional<uint64_t>(0);
    if (!reach.mayEnter(parent->fd.get(), parent->real, StoragePath::lastComponent(standard))) return std::nullopt;
    return StorageScanner::measure(path).bytes;
}

// What was mounted inside and kept whole.
nlohmann::json mountsJSON(const std::vector<TreeRemoval::Mount>& mounts) {
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& mount : mounts) {
        nlohmann::json entry{{"path", mount.path}, {"folder", mount.folder}};
        // No unmount frees it.
        if (mount.subvolume) entry["subvolume"] = true;
        kept.push_back(std::move(entry));
    }
    return kept;
}

nlohmann::json reportJSON(const RemovalReport& report) {
    nlohmann::json failures = nlohmann::json::array();
    for (const auto& failure : report.failures) {
        nlohmann::json entry{{"path", failure.path}, {"reason", failure.reason}};
        // A folder deleted part-way: what went and what stayed.
        if (failure.partly)
            entry.update({{"partly", true},
                          {"freed", failure.freed},
                          {"stayed", {{"files", failure.stayedFiles}, {"folders", failure.stayedFolders}}}});
        // Where what stayed stands when its name was taken meanwhile, or a deletion was cut short.
        if (!failure.leftAt.empty()) entry["leftAt"] = failure.leftAt;
        if (failure.stopped) entry["stopped"] = true;
        failures.push_back(std::move(entry));
    }
    return {{"removed", report.removed},
            {"freed", report.freed},
            {"trashed", report.trashed},
            {"trashedItems", report.trashedItems},
            {"alreadyInTrash", report.alreadyInTrash},
            {"failures", failures},
            {"kept", mountsJSON(report.mounts)}};
}

} // namespace

// Whether the protection rules let a path be removed.
int verdictCommand(std::span<const std::string_view> args) {
    if (args.size() != 1) {
        complain("verdict: one path is required");
        return 2;
    }
    const std::string path = absolute(args[0]);
    const auto verdict = StorageCleaner::verdict(path);
    print({{"path", path}, {"allowed", verdict.allowed},
           {"reason", verdict.allowed ? nlohmann::json(nullptr) : nlohmann::json(verdict.reason)}});
    return verdict.allowed ? 0 : 1;
}

// Moves paths to the Trash (or deletes them with --permanently) under the protection rules. What
// already lies in a Trash stays there unless deleted.
int trashCommand(std::span<const std::string_view> args) {
    bool permanently = false;
    std::vector<StorageCleaner::Item> items;
    VolumeReach reach(std::make_shared<const std::vector<MountEntry>>(MountInfo::read()));
    for (const auto arg : args) {
        if (arg == "--permanently") {
            permanently = true;
            continue;
        }
        const std::string path = absolute(arg);
        const auto bytes = sizeOf(path, reach);
        items.push_back({.path = path, .bytes = bytes.value_or(0), .measureThere = !bytes});
    }
    if (items.empty()) {
        complain("trash: at least one path is required");
        return 2;
    }
    const auto report = StorageCleaner::remove(items, permanently);
    print(reportJSON(report));
    return report.failures.empty() && report.mounts.empty() ? 0 : 1;
}

int emptyTrashCommand(std::span<const std::string_view> args) {
    // --root DIR reads the mount table of a fixture tree, so a check never reaches the machine's volumes.
    FsRoot root;
    if (args.size() == 2 && args[0] == "--root") root.path = std::string(args[1]);
    else if (!args.empty()) {
        complain("empty-trash: only --root DIR is taken");
        return 2;
    }
    // Every Trash of the user's on the mounted volumes; each that could not be emptied is named,
    // and each volume that didn't answer.
    const auto report = StorageCleaner::emptyTrash(Env::current(), MountInfo::read(root));
    nlohmann::json failures = nlohmann::json::array();
    for (const auto& failure : report.failures) failures.push_back({{"trash", failure.path}, {"reason", failure.reason}});
    // What is mounted in a Trash stays there, and a volume that didn't answer keeps its Trash: neither is emptied.
    const bool emptied = report.failures.empty() && report.unreached.empty() && report.mounts.empty();
    print({{"emptied", emptied},
           {"freed", report.freed},
           {"failures", failures},
           {"unreached", report.unreached},
           {"kept", mountsJSON(report.mounts)}});
    return emptied ? 0 : 1;
}

// One cleanup category measured; with no id, the catalog's ids.
int cleanScanCommand(std::span<const std::string_view> args) {
    if (args.size() != 1) {
        nlohmann::json ids = nlohmann::json::array();
        for (const auto& category : CleanupCatalog::all()) ids.push_back(category.id);
        complain("clean-scan: one category id is required, one of: " + ids.dump());
        return 2;
    }
    const auto category = CleanupCatalog::category(args[0]);
    if (!category) {
        complain("clean-scan: no such category: " + std::string(args[0]));
        return 2;
    }
    const auto scan = CleanupScanner::scan(*category);
    nlohmann::json sources = nlohmann::json::array();
    for (const auto& source : category->sources)
        sources.push_back({{"label", source.label ? nlohmann::json(*source.label) : nlohmann::json(nullptr)},
                           {"path", source.path}});
    nlohmann::json command = nullptr;
    if (category->command) {
        const auto resolved = category->command->resolved();
        command = {{"title", category->command->title},
                   {"resolved", resolved ? nlohmann::json(*resolved) : nlohmann::json(nullptr)}};
    }
    print({{"id", category->id},
           {"name", category->name},
           {"safety", std::string(toString(category->safety))},
           {"sources", sources},
           {"command", command},
           {"access", std::string(StorageScanner::toString(scan.access))},
           {"bytes", scan.bytes()},
           {"items", scan.entries.size()},
           {"entries", scan.entries}});
    return 0;
}

// Runs one cleanup category's tool as the storage page does (600 s at most) and prints how it ended.
int cleanRunCommand(std::span<const std::string_view> args) {
    const auto category = args.size() == 1 ? CleanupCatalog::category(args[0]) : std::nullopt;
    if (!category || !category->command) {
        complain("clean-run: the id of a category with a tool is required");
        return 2;
    }
    const auto outcome = StorageCleaner::run(*category->command, 600);
    print({{"id", category->id}, {"success", outcome.success}, {"output", outcome.output}});
    return outcome.success ? 0 : 1;
}

// The rows of one folder as the explorer lists them.
int listCommand(std::span<const std::string_view> args) {
    if (args.size() != 1) {
        complain("list: one folder is required");
        return 2;
    }
    const std::string folder = absolute(args[0]);
    print({{"folder", folder},
           {"access", std::string(StorageScanner::toString(StorageScanner::access(folder)))},
           {"rows", StorageScanner::listing(folder)}});
    return 0;
}

int appsCommand(std::span<const std::string_view> args) {
    if (!args.empty()) {
        complain("apps: no arguments");
        return 2;
    }
    print(AppScanner::installed());
    return 0;
}

} // namespace quillmere::tool
