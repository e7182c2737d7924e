/*
 * Turns the sources of a cleanup category into one CleanupScan, with rows sorted largest first.
 * scan walks the sources itself. scanTrash asks Trash::survey for the volumes' Trashes, passes
 * those not yet looked at to scan as extra sources, and merges in what helpers already listed. A
 * helper runs listTrashApart, the same scan over a single Trash, and its answer crosses as CBOR
 * through told and readTold. In scan and joined alike the access verdict only climbs, from missing
 * through denied to ok.
 */
#include "Storage/CleanupScanner.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <unordered_set>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "Platform/Linux/DirList.h"
#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/Trash.h"
#include "Platform/Linux/WorkApart.h"
#include "Storage/FolderAccess.h"
#include "Storage/StorageWire.h"

namespace quillmere::CleanupScanner {

namespace {

// Strictly greater, so rows of equal size tie and the stable sorts leave them in the order they
// were gathered.
bool largestFirst(const FolderEntry& a, const FolderEntry& b) { return a.bytes > b.bytes; }

// A plain, case-sensitive prefix match: the prefix "abc" leaves out "abc" and "abcd" but not
// "Abc". An empty list leaves out nothing.
bool excluded(const CleanupCategory& category, const std::string& name) {
    return std::any_of(category.excludedPrefixes.begin(), category.excludedPrefixes.end(),
                       [&](const std::string& prefix) { return name.starts_with(prefix); });
}

// The items of a Trash that hold no space of their own, which a listing leaves out: an empty file,
// a link, a folder that stays for what is mounted inside it. Each is still in the Trash.
std::vector<FolderEntry> emptyItems(const std::string& trash, const std::vector<FolderEntry>& listed) {
    // Matching is by path text, so the rows' paths must be spelled as StoragePath::join spells
    // them, or an item would be added twice.
    std::unordered_set<std::string> seen;
    for (const auto& row : listed) seen.insert(row.path);
    std::vector<FolderEntry> out;
    for (const auto& name : DirList::names(trash)) {
        const std::string path = StoragePath::join(trash, name);
        if (seen.contains(path)) continue;
        struct stat st {};
        // lstat describes a link itself, so one whose target is gone is still counted. An item
        // that vanished since the names were read is skipped.
        if (::lstat(path.c_str(), &st) != 0) continue;
        out.push_back(FolderEntry{.path = path,
                                  .name = name,
                                  .isDirectory = S_ISDIR(st.st_mode),
                                  .modified = static_cast<Date>(st.st_mtime),
                                  .identity = ItemIdentity::at(path)});
    }
    return out;
}

// A scan as a helper tells it, whole.
std::string told(const CleanupScan& scan) { return StorageWire::cbor(StorageWire::toJson(scan)); }

// Bytes that don't decode, or that lack an expected field, give no scan instead of an exception.
std::optional<CleanupScan> readTold(const std::string& text) {
    try {
        return StorageWire::cleanupScanFrom(StorageWire::fromCbor(text));
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace

// The order of the arguments doesn't matter: missing with denied gives denied, and either with ok
// gives ok. Parts can therefore be folded in one after another.
StorageScanner::Access joined(StorageScanner::Access a, StorageScanner::Access b) {
    using StorageScanner::Access;
    if (a == Access::ok || b == Access::ok) return Access::ok;
    if (a == Access::denied || b == Access::denied) return Access::denied;
    return Access::missing;
}

CleanupScan scan(const CleanupCategory& category, const StorageScanner::IsCancelled& isCancelled,
                 const std::string& home) {
    using StorageScanner::Access;
    CleanupScan result;
    for (const auto& source : category.sources) {
        // Cancelling keeps the rows gathered so far, which are still sorted and returned.
        if (isCancelled && isCancelled()) break;
        struct stat st {};
        // A source that can't be examined leaves the verdict alone, so a category with none on
        // disk stays missing.
        if (::stat(source.path.c_str(), &st) != 0) continue;

        if (category.mode == CleanupCategory::Mode::whole) {
            // Seen before it is measured: what is removed later must be what was measured.
            auto seen = ItemIdentity::at(source.path);
            const auto totals = StorageScanner::measure(source.path, isCancelled, home);
            // A source measuring zero bytes gets no row, yet it still counts as read below.
            if (totals.bytes != 0)
                result.entries.push_back(FolderEntry{.path = source.path,
                                                     .name = source.label.value_or(StoragePath::lastComponent(source.path)),
                                                     .bytes = totals.bytes,
                                                     .fileCount = totals.files,
                                                     .isDirectory = true,
                                                     .kind = StorageKind::caches,
                                                     .identity = std::move(seen)});
            result.access = Access::ok;
            continue;
        }

        // Asked before listing, because whatever reaches the end of the loop is marked ok.
        if (StorageScanner::access(source.path) == Access::denied) {
            // A refusal never lowers the verdict an earlier source earned.
            if (result.access != Access::ok) result.access = Access::denied;
            continue;
        }
        // Not folded as the explorer's listing is: a row counts, sizes and selects every item the
        // category holds, and removes what it selects.
        auto rows = StorageScanner::listing(source.path, isCancelled, home, -1);
        if (category.isTrash) {
            auto empty = emptyItems(source.path, rows);
            rows.insert(rows.end(), std::make_move_iterator(empty.begin()), std::make_move_iterator(empty.end()));
        }
        for (auto& row : rows) {
            // Tested before the label goes in front; afterwards the prefixes would be compared
            // with the label instead of the item's own name.
            if (excluded(category, row.name)) continue;
            if (source.label) row.name = *source.label + " \u00B7 " + row.name;
            result.entries.push_back(std::move(row));
        }
        result.access = Access::ok;
    }
    // Sorted once after the loop, so rows of different sources mix by size.
    std::stable_sort(result.entries.begin(), result.entries.end(), largestFirst);
    return result;
}

// The input must hold "trash" and "home"; at() throws if either is missing. The items of a Trash
// lie in its "files" folder, so that is the source. It has no label, and scanTrash adds the
// volume's name later.
std::string listTrashApart(const nlohmann::json& input, const WorkApart::Child& child) {
    const CleanupCategory trash{.sources = {{.path = input.at("trash").get<std::string>() + "/files"}},
                                .mode = CleanupCategory::Mode::children,
                                .isTrash = true};
    // Beating as the walk goes; stopped once the caller gave up on it.
    return told(scan(trash, [&child] { child.beat(); return child.stopped(); }, input.at("home").get<std::string>()));
}

} // namespace quillmere::CleanupScanner

namespace quillmere::CleanupScanner {

CleanupScan scanTrash(const CleanupCategory& category, const Env& env, const std::vector<MountEntry>& mounts,
                      const StorageScanner::IsCancelled& isCancelled) {
    // The helper looking at a volume lists its Trash there (listTrashApart).
    const auto survey = Trash::survey(env, mounts, Trash::kPatience, kListTrash);

    // A copy, so volumes' Trashes can be added as sources without changing the caller's category.
    CleanupCategory here = category;
    std::vector<std::pair<std::string, CleanupScan>> apart; // label, what the helper listed
    for (const auto& found : survey.found) {
        if (found.top.empty()) continue; // the home Trash, the category's own source
        std::string label = found.top == "/" ? std::string("Startup Disk") : StoragePath::lastComponent(found.top);
        // Without a helper's answer the Trash is walked here as one more labelled source; with
        // one, the decoded rows wait to be merged.
        if (!found.looked) {
            here.sources.push_back({.label = std::move(label), .path = found.path + "/files"});
        } else if (auto listed = readTold(*found.looked)) {
            apart.emplace_back(std::move(label), std::move(*listed));
        }
    }
    CleanupScan result = scan(here, isCancelled, env.home);
    for (auto& [label, listed] : apart) {
        for (auto& row : listed.entries) {
            // Same form as scan gives labelled sources, so rows look alike whichever way they were
            // listed.
            row.name = label + " \u00B7 " + row.name;
            result.entries.push_back(std::move(row));
        }
        result.access = joined(result.access, listed.access);
    }
    // scan sorted only its own rows, and the helpers' were appended after them.
    std::stable_sort(result.entries.begin(), result.entries.end(), largestFirst);
    for (const auto& volume : survey.unreached) result.unreached.push_back({.volume = volume});
    // These volumes carry the text of their error; the ones above have none to give.
    for (const auto& [volume, error] : survey.failed) result.unreached.push_back({.volume = volume, .error = errorText(error)});
    return result;
}

} // namespace quillmere::CleanupScanner
