/*
 * Chooses between walking a path here and having a helper of its volume walk it, and gives the
 * caller the same kind of result either way. volumeOn finds the volume, ask sends the jobs and
 * pairs each reply with its volume, and the functions ending in Apart are the helper's side: they
 * decode the input, run the ordinary scanner and answer in CBOR. An answer that is absent or can't
 * be decoded becomes an unreached volume, not an exception. The JSON written on one side is read
 * on the other, so the keys and positions must change together.
 */
#include "Storage/DistantScans.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <nlohmann/json.hpp>

#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/MountRoots.h"
#include "Platform/Linux/PathWalk.h"
#include "Platform/Linux/Trash.h"
#include "Platform/Linux/WorkApart.h"
#include "Storage/CleanupScanner.h"
#include "Storage/FolderAccess.h"
#include "Storage/StorageScanner.h"
#include "Storage/StorageWire.h"

namespace quillmere::DistantScans {

namespace {

using nlohmann::json;

// The volume that may not answer the path lies on or is mounted at, by `reach`'s walk of the
// folders above it.
std::optional<MountEntry> volumeOn(const std::string& path, VolumeReach& reach) {
    // Only an absolute path below the root has a parent folder to walk to.
    if (path.empty() || path.front() != '/' || path == "/") return std::nullopt;
    const std::string parent = StoragePath::parent(path);
    // Opens the parent and not the path itself, which could be the very mount point that hangs.
    // reach can halt the walk on the way down.
    const auto opened = PathWalk::openFolder(parent, O_PATH, &reach);
    if (!opened) {
        // EREMOTE together with a recorded stop means reach halted the walk at a volume. With
        // other errors, such as a missing folder, the path counts as local and the ordinary scan
        // deals with it.
        if (errno == EREMOTE && reach.stop()) return reach.stop()->mount;
        return std::nullopt;
    }
    // The parent was reachable, so what remains is whether the last component is itself the mount
    // point of such a volume.
    if (!reach.mayEnter(opened->fd.get(), opened->real, StoragePath::lastComponent(path)) && reach.stop())
        return reach.stop()->mount;
    return std::nullopt;
}

// What a helper of the volume answered to the job, or the volume as unreached.
struct Asked {
    std::optional<json> answer;
    UnreachedVolume unreached;
};

// Replies are matched to jobs by index, so the result is in the order of the jobs. Blocks until
// they are in.
std::vector<Asked> ask(const std::vector<std::pair<MountEntry, json>>& jobs, const char* kind,
                       const StorageScanner::IsCancelled& isCancelled) {
    std::vector<WorkApart::Job> work;
    for (const auto& [volume, input] : jobs)
        work.push_back({.volume = makedev(volume.major, volume.minor), .kind = kind, .input = input});
    const auto replies = WorkApart::run(work, Trash::kPatience, isCancelled);
    std::vector<Asked> out;
    for (size_t i = 0; i < replies.size(); ++i) {
        // Filled in for answered jobs too, because the caller may yet find the answer unusable and
        // need it.
        Asked asked{.unreached = {.volume = jobs[i].first.mountPoint,
                                  .error = replies[i].error != 0 ? errorText(replies[i].error) : std::string()}};
        // A reply that isn't valid CBOR leaves the answer absent, which callers treat as no
        // answer.
        if (replies[i].answer) try {
                asked.answer = StorageWire::fromCbor(*replies[i].answer);
            } catch (const json::exception&) {
            }
        out.push_back(std::move(asked));
    }
    return out;
}

// The helper's walk: beating as it goes, stopped once its caller stops it or gives up on it.
StorageScanner::IsCancelled walking(const WorkApart::Child& child) {
    // Holds the child by reference, so the child must outlive the walk that uses this.
    return [&child] {
        child.beat();
        return child.stopped();
    };
}

// Written by position, without names: staleAge is element 2 and home element 10. A new option
// needs the same place here and in optionsFrom.
json toJson(const StorageScanner::Options& o) {
    return {o.largeThreshold, o.staleThreshold, o.staleAge,         o.keepLargest,     o.keepStale,
            o.listingDepth,   o.maxListingChildren, o.duplicateMinimum, o.findDuplicates, o.parallelDepth,
            o.home};
}

StorageScanner::Options optionsFrom(const json& j) {
    return {.largeThreshold = j.at(0).get<uint64_t>(),
            .staleThreshold = j.at(1).get<uint64_t>(),
            .staleAge = j.at(2).get<double>(),
            .keepLargest = j.at(3).get<int64_t>(),
            .keepStale = j.at(4).get<int64_t>(),
            .listingDepth = j.at(5).get<int64_t>(),
            .maxListingChildren = j.at(6).get<int64_t>(),
            .duplicateMinimum = j.at(7).get<uint64_t>(),
            .findDuplicates = j.at(8).get<bool>(),
            .parallelDepth = j.at(9).get<int64_t>(),
            .home = j.at(10).get<std::string>()};
}

// What of a category the helper needs: its sources and how it lists them.
json toJson(const CleanupCategory& category) {
    // Each source becomes a pair of label and path, with null for no label. The id, name and
    // safety stay behind, since CleanupScanner::scan reads only the four things sent.
    json sources = json::array();
    for (const auto& source : category.sources) sources.push_back({source.label ? json(*source.label) : json(nullptr), source.path});
    return {{"sources", sources},
            {"whole", category.mode == CleanupCategory::Mode::whole},
            {"excluded", category.excludedPrefixes},
            {"trash", category.isTrash}};
}

// Inverse of toJson above. A missing key or a wrong type throws, so a malformed category isn't
// scanned in part.
CleanupCategory categoryFrom(const json& j) {
    CleanupCategory category{.mode = j.at("whole").get<bool>() ? CleanupCategory::Mode::whole : CleanupCategory::Mode::children,
                             .excludedPrefixes = j.at("excluded").get<std::vector<std::string>>(),
                             .isTrash = j.at("trash").get<bool>()};
    for (const auto& source : j.at("sources"))
        category.sources.push_back({.label = source.at(0).is_null() ? std::nullopt : std::optional(source.at(0).get<std::string>()),
                                    .path = source.at(1).get<std::string>()});
    return category;
}

} // namespace

std::optional<MountEntry> volumeOf(const std::string& path) {
    VolumeReach reach;
    // Where no mounted volume is of the kind that may not answer, the walk is spared.
    return reach.anyDistant() ? volumeOn(path, reach) : std::nullopt;
}

Listing listing(const std::string& folder, const StorageScanner::IsCancelled& isCancelled, const std::string& home) {
    const auto volume = volumeOf(folder);
    if (!volume) return {.rows = StorageScanner::listing(folder, isCancelled, home)};
    auto asked = ask({{*volume, {{"folder", folder}, {"home", home}}}}, kListing, isCancelled).front();
    try {
        // Rows are gathered apart first: if one fails to decode, those before it are dropped and
        // the volume is reported as unreached.
        if (asked.answer) {
            std::vector<FolderEntry> rows;
            for (const auto& row : *asked.answer) rows.push_back(StorageWire::folderEntryFrom(row));
            return {.rows = std::move(rows)};
        }
    } catch (const json::exception&) {
    }
    return {.unreached = std::move(asked.unreached)};
}

ScanResult scan(const std::string& root, const StorageScanner::Options& options, const StorageScanner::IsCancelled& isCancelled) {
    // The slash is dropped only to find the volume, so "/mnt/share/" is judged as "/mnt/share";
    // the scan gets root as it was given.
    const auto volume = volumeOf(StorageScanner::withoutTrailingSlash(root));
    if (!volume) return StorageScanner::scan(root, options, isCancelled);
    auto asked = ask({{*volume, {{"root", root}, {"options", toJson(options)}}}}, kScan, isCancelled).front();
    try {
        if (asked.answer) return StorageWire::scanResultFrom(*asked.answer);
    } catch (const json::exception&) {
    }
    // Still a finished result for this root, holding nothing but the volume that failed to answer.
    return ScanResult{.root = root, .finished = Clock::now(), .unreached = {std::move(asked.unreached)}};
}

CleanupScan scanCategory(const CleanupCategory& category, const StorageScanner::IsCancelled& isCancelled,
                         const std::string& home) {
    // One reach serves all the sources, so its knowledge of the mounts is shared between them.
    VolumeReach reach;
    if (!reach.anyDistant()) return CleanupScanner::scan(category, isCancelled, home);
    // The sources on each volume that may not answer, the rest here.
    CleanupCategory here = category;
    here.sources.clear();
    std::vector<std::pair<MountEntry, CleanupCategory>> apart;
    for (const auto& source : category.sources) {
        const auto volume = volumeOn(source.path, reach);
        if (!volume) {
            here.sources.push_back(source);
            continue;
        }
        // Grouped by device number, so each volume gets a single job. Of three sources, two on one
        // share and one on the local disk, the share's helper gets two and one stays here.
        auto group = std::find_if(apart.begin(), apart.end(), [&](const auto& g) {
            return g.first.major == volume->major && g.first.minor == volume->minor;
        });
        if (group == apart.end()) {
            CleanupCategory part = category;
            part.sources.clear();
            group = apart.insert(apart.end(), {*volume, std::move(part)});
        }
        group->second.sources.push_back(source);
    }
    if (apart.empty()) return CleanupScanner::scan(category, isCancelled, home);

    std::vector<std::pair<MountEntry, json>> jobs;
    for (const auto& [volume, part] : apart) jobs.push_back({volume, {{"category", toJson(part)}, {"home", home}}});
    // The helpers are waited for before the local sources are scanned; both heed isCancelled.
    auto asked = ask(jobs, kCategory, isCancelled);
    CleanupScan result = CleanupScanner::scan(here, isCancelled, home);
    for (auto& one : asked) {
        std::optional<CleanupScan> scanned;
        try {
            if (one.answer) scanned = StorageWire::cleanupScanFrom(*one.answer);
        } catch (const json::exception&) {
        }
        // Only this volume's rows are lost. The verdict isn't touched, and the other volumes are
        // still merged.
        if (!scanned) {
            result.unreached.push_back(std::move(one.unreached));
            continue;
        }
        result.entries.insert(result.entries.end(), std::make_move_iterator(scanned->entries.begin()),
                              std::make_move_iterator(scanned->entries.end()));
        // Judged as if all sources had been scanned together: nothing found here and a readable
        // source there gives ok.
        result.access = CleanupScanner::joined(result.access, scanned->access);
    }
    // Each part arrives sorted on its own, so the merged rows need sorting again.
    std::stable_sort(result.entries.begin(), result.entries.end(), StorageScanner::byBytesDescending);
    return result;
}

std::string listingApart(const json& input, const WorkApart::Child& child) {
    // Starts as an array, so an empty folder answers with an empty list and not null.
    json rows = json::array();
    for (const auto& row : StorageScanner::listing(input.at("folder").get<std::string>(), walking(child),
                                                   input.at("home").get<std::string>()))
        rows.push_back(StorageWire::toJson(row));
    return StorageWire::cbor(rows);
}

// No separate home is sent, since it travels inside the options.
std::string scanApart(const json& input, const WorkApart::Child& child) {
    return StorageWire::cbor(StorageWire::toJson(
        StorageScanner::scan(input.at("root").get<std::string>(), optionsFrom(input.at("options")), walking(child))));
}

// The category rebuilt here holds only this volume's sources; scanCategory merges the result with
// the rest.
std::string categoryApart(const json& input, const WorkApart::Child& child) {
    return StorageWire::cbor(StorageWire::toJson(
        CleanupScanner::scan(categoryFrom(input.at("category")), walking(child), input.at("home").get<std::string>())));
}

} // namespace quillmere::DistantScans
