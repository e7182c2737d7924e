#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Models/DiskSnapshot.h"
#include "Platform/Linux/FsRoot.h"
#include "Platform/Linux/ItemIdentity.h"
#include "Storage/StorageKind.h"
#include "Utilities/Time.h"

namespace quillmere {

namespace StoragePath {
// The last component of a path ("/a/b/" → "b", "/" → "/").
std::string lastComponent(std::string_view path);
// The path without its last component: "/a/b" → "/a", "/a" → "/", "/" → "/", "a" → "".
std::string parent(std::string_view path);
// folder + "/" + name, without doubling the slash of "/".
std::string join(std::string_view folder, std::string_view name);
} // namespace StoragePath

// One file, bundle or folder found by a scan. Sizes are allocated bytes on disk.
struct FileEntry {
    std::string path; // the identity
    std::string name;
    uint64_t bytes = 0;
    std::optional<Date> modified;
    std::optional<Date> accessed;
    StorageKind kind = StorageKind::other;
    bool isDirectory = false;
    std::optional<std::string> note;
    std::optional<ItemIdentity> identity; // as the scan saw it

    bool operator==(const FileEntry&) const = default;

    const std::string& id() const { return path; }
    // What a removal of the entry must find at its path: the identity seen, else the type.
    ItemIdentity chosen() const { return identity.value_or(ItemIdentity::ofType(isDirectory)); }
    // The later of the access and modification dates, or the one present.
    std::optional<Date> lastUsed() const;
    std::string parent() const { return StoragePath::parent(path); }

    // Every field in order; no name means the last component of the path.
    static FileEntry make(std::string path, std::optional<std::string> name, uint64_t bytes,
                          std::optional<Date> modified, std::optional<Date> accessed, StorageKind kind,
                          bool isDirectory, std::optional<std::string> note = std::nullopt);
};

// One row of a folder listing.
struct FolderEntry {
    std::string path; // the identity
    std::string name;
    uint64_t bytes = 0;
    int64_t fileCount = 0;
    bool isDirectory = false;
    bool isPackage = false;
    std::optional<Date> modified;
    StorageKind kind = StorageKind::other;
    bool isRemainder = false;
    std::optional<ItemIdentity> identity; // as the listing saw it; none for the remainder

    bool operator==(const FolderEntry&) const = default;

    const std::string& id() const { return path; }
    ItemIdentity chosen() const { return identity.value_or(ItemIdentity::ofType(isDirectory)); }
    // Only plain folders can be opened in the explorer.
    bool isBrowsable() const { return isDirectory && !isPackage && !isRemainder; }
};

struct KindTotal {
    uint64_t bytes = 0;
    int64_t count = 0;

    bool operator==(const KindTotal&) const = default;
};

// Files with identical contents, oldest first.
struct DuplicateGroup {
    uint64_t bytesEach = 0; // the size on disk of the first copy
    std::vector<FileEntry> files;
    // Copies whose blocks another hard link keeps: removing them frees nothing.
    std::set<std::string> linked;

    bool operator==(const DuplicateGroup&) const = default;

    // The first file's path; a fresh random id for a group without files.
    std::string id() const;
    // What removing every copy but the first would free: the blocks each holds on disk (a sparse
    // copy may hold none), nothing for a copy another link keeps.
    uint64_t reclaimable() const;
};

// A volume that may not answer whose part of a scan or listing couldn't be read.
struct UnreachedVolume {
    std::string volume; // its mount point
    std::string error;  // empty when the volume didn't answer; else why it couldn't be asked

    bool operator==(const UnreachedVolume&) const = default;
};

// That volumes didn't answer, worded alike wherever it is said: "The volume at ~/Music didn't
// answer", "The volumes at ~/a and /mnt/b didn't answer". `places` are as shown to the user.
std::string didNotAnswer(const std::vector<std::string>& places);

struct ScanResult {
    std::string root;
    uint64_t totalBytes = 0;
    int64_t fileCount = 0;
    std::map<StorageKind, KindTotal> kinds; // kinds with nothing are absent
    std::vector<FileEntry> largest;
    std::vector<FileEntry> stale;
    std::vector<DuplicateGroup> duplicates;
    std::vector<FileEntry> artifacts;
    std::unordered_map<std::string, std::vector<FolderEntry>> listings;
    // Below 1 MB, 10 MB, 100 MB, 1 GB, and 1 GB or more (decimal units).
    std::array<KindTotal, 5> sizeBuckets{};
    // Days since last use: below 30, 182, 365, 730, and 730 or more.
    std::array<KindTotal, 5> ageBuckets{};
    int64_t unreadable = 0;
    Date finished = 0;
    double duration = 0;
    // The root's volume, when it may not answer and didn't: the rest is empty.
    std::vector<UnreachedVolume> unreached;

    bool operator==(const ScanResult&) const = default;

    uint64_t duplicateReclaimable() const;
};

struct ScanProgress {
    int64_t files = 0;
    uint64_t bytes = 0;
    std::string current;

    bool operator==(const ScanProgress&) const = default;
};

struct DiskCapacity {
    std::string name;
    uint64_t total = 0;
    uint64_t availableForImportantUse = 0;
    uint64_t availableNow = 0;
    std::optional<uint64_t> usedSpace; // in use as df counts it (see VolumeSpace)

    bool operator==(const DiskCapacity&) const = default;

    uint64_t used() const { return VolumeSpace::used(total, availableNow, usedSpace); }
    uint64_t purgeable() const {
        return availableNow > availableForImportantUse ? 0 : availableForImportantUse - availableNow;
    }
    double usedFraction() const { return VolumeSpace::usedFraction(total, availableNow, usedSpace); }

    // The volume holding `path`, from statvfs; its name is the volume's label, else "Startup Disk"
    // for the root volume, else the mount point's last component. Absent when the path cannot be
    // examined. `root` points the mount table and label links at a fixture tree.
    static std::optional<DiskCapacity> read(const std::string& path, const FsRoot& root = {});
};

} // namespace quillmere
