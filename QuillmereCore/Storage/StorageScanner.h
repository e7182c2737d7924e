#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "Platform/Linux/MountInfo.h"
#include "Storage/StorageKind.h"
#include "Storage/StorageModels.h"

namespace quillmere::StorageScanner {

struct Options {
    uint64_t largeThreshold = 25'000'000;
    uint64_t staleThreshold = 20'000'000;
    double staleAge = 31'536'000; // seconds (365 days)
    int64_t keepLargest = 400;
    int64_t keepStale = 250;
    int64_t listingDepth = 3;     // negative: no listings
    int64_t maxListingChildren = 70;
    uint64_t duplicateMinimum = 5'000'000;
    bool findDuplicates = true;
    int64_t parallelDepth = 2;
    // The user's home folder, which decides folder kinds and two skipped folders; empty means
    // this user's home.
    std::string home;

    bool operator==(const Options&) const = default;
};

// Called from any thread, often: both must be quick and thread-safe.
using IsCancelled = std::function<bool()>;
using Progress = std::function<void(const ScanProgress&)>;

// Duplicate candidates keyed by exact length (st_size): files of one length can be identical
// whatever blocks they hold on disk.
using SizeGroups = std::map<uint64_t, std::vector<FileEntry>>;

// Kinds of the user's own files: only these can be stale, have an age, or be duplicates.
bool isUserFileKind(StorageKind kind);

// Folder paths a walk never enters: fixed system folders, two cloud folders under home, and
// every mount point of a pseudo, network or FUSE file system.
std::unordered_set<std::string> skipSet(const std::string& home, const std::vector<MountEntry>& mounts);

// Shared by every branch of one walk.
class Context {
public:
    // Reads this user's home (unless the options name one) and the mount table.
    Context(Options options, IsCancelled isCancelled, Progress progress);
    Context(Options options, IsCancelled isCancelled, Progress progress, std::string home,
            std::unordered_set<std::string> skip);
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const Options options;
    const IsCancelled isCancelled;
    const Progress progress;
    const std::string home;
    const std::unordered_set<std::string> skip;
    const Date now;
    const Date staleCutoff;

    bool cancelled() const { return isCancelled && isCancelled(); }
    // Adds to the progress counters and reports at most once per 0.2 s.
    void tick(int64_t files, uint64_t bytes, const std::string& at);

private:
    std::mutex lock_; // guards files_, bytes_ and lastEmit_
    int64_t files_ = 0;
    uint64_t bytes_ = 0;
    double lastEmit_;
};

// What one branch of a walk gathers; a branch owns its accumulator, so it needs no lock.
struct Accumulator {
    std::array<KindTotal, allStorageKinds.size()> kinds{}; // indexed by kind
    std::vector<FileEntry> largest;
    std::vector<FileEntry> stale;
    std::vector<FileEntry> artifacts;
    SizeGroups sizeGroups;
    std::unordered_map<std::string, std::vector<FolderEntry>> listings;
    int64_t unreadable = 0;
    std::array<KindTotal, 5> sizeBuckets{};
    std::array<KindTotal, 5> ageBuckets{};
    // Files with several links charged in this branch. A file counts once, at its first path in
    // walk order; `above` is the branch this one fanned out from, left unchanged while it runs.
    std::set<std::pair<dev_t, ino_t>> linked;
    const Accumulator* above = nullptr;

    // Whether no earlier part of the walk charged this file; if so it is charged here from now on.
    bool claim(dev_t device, ino_t inode);
    void add(StorageKind kind, uint64_t bytes);
    void addBuckets(uint64_t size, std::optional<Date> used, bool userFile, Date now);
    // Cuts a candidate list back to its keep count once it holds more than three times that.
    void prune(int64_t keepLargest, int64_t keepStale);
    void merge(Accumulator&& other, const Options& options);
    // Kinds that hold anything.
    std::map<StorageKind, KindTotal> kindTotals() const;
};

struct WalkTotals {
    uint64_t bytes = 0;
    int64_t files = 0;
};

// Walks a folder and everything below it into the accumulator and returns the folder's totals.
// Folders below it are opened through an open ancestor, never by their full path, so depth is
// not limited by PATH_MAX; hard-linked files are charged where a sequential walk would charge
// them, however the parallel branches are timed.
WalkTotals walk(const std::string& folder, int64_t depth, std::optional<StorageKind> kind, bool inPackage,
                bool inArtifact, Context& ctx, Accumulator& acc);

// Largest first; past `limit` rows the rest fold into one remainder row.
std::vector<FolderEntry> collapse(std::vector<FolderEntry> rows, const std::string& folder, int64_t limit);

// Whether a location exists and may be listed.
enum class Access {
    ok,      // it exists, and it could be listed or the failure was not a refusal
    missing, // nothing is there (or a link whose target is missing)
    denied   // it exists but listing it was refused
};
std::string_view toString(Access access);

// The size on disk and file count of one path: a folder with everything below it (links and
// skipped folders excluded), a file or a link as itself with a count of 1 (a link's own size,
// never its target's), nothing as (0, 0). `home` empty means this user's home.
WalkTotals measure(const std::string& path, const IsCancelled& isCancelled = {}, const std::string& home = {});

// The rows of one folder, each child sized with everything below it, largest first, folded
// after 400 rows. Empty when the folder cannot be read or is not written in its standard form
// (a trailing slash, "//", "." or ".." components).
std::vector<FolderEntry> listing(const std::string& folder, const IsCancelled& isCancelled = {},
                                 const std::string& home = {});

Access access(const std::string& path);

// Walks the tree below `root` once: totals per kind, largest and stale files, duplicates,
// project build folders, listings, histograms. Blocks; returns what it gathered when cancelled.
ScanResult scan(const std::string& root, const Options& options = {}, const IsCancelled& isCancelled = {},
                const Progress& progress = {});
ScanResult scan(const std::string& root, const Options& options, std::stop_token stop,
                const Progress& progress = {});

// Groups of identical files among the size groups: at most 500 groups and 12 files per group
// are read. Files matched only by samples are confirmed by hashing their whole contents, and
// paths of one inode are one file.
std::vector<DuplicateGroup> duplicates(const SizeGroups& sizeGroups, const IsCancelled& isCancelled = {});

// SHA-256 in lower-case hex: of the whole file when `size` (its length) is up to 32,000,000
// bytes, else of three 262,144-byte samples (start, middle, end). Absent when it cannot be read.
std::optional<std::string> fingerprint(const std::string& path, uint64_t size);
// SHA-256 of the whole file, whatever its size.
std::optional<std::string> contentFingerprint(const std::string& path);

} // namespace quillmere::StorageScanner
