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

// The walk under every storage view: one pass over a tree into per-branch accumulators.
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
    // No skipped folder, and no folder whose path decides its kind, has a longer path: deeper
    // paths are never built to be compared.
    const size_t specialLength;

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
    int64_t folders = 0; // below the folder walked, each one entered or not
};

// Walks a folder and everything below it into the accumulator and returns the folder's totals.
// What is mounted below it (another volume, a bind mount) is not entered or counted.
// Folders below it are opened through an open ancestor, never by their full path, so depth is
// not limited by PATH_MAX, and the walk keeps its own stack of folders, so any depth costs heap
// rather than thread stack. Hard-linked files are charged where a sequential walk would charge
// them, however the parallel branches are timed.
WalkTotals walk(const std::string& folder, int64_t depth, std::optional<StorageKind> kind, bool inPackage,
                bool inArtifact, Context& ctx, Accumulator& acc);

// "/a/b//" → "/a/b"; "/" stays "/".
std::string withoutTrailingSlash(std::string path);

// Orders entries or rows largest first.
inline constexpr auto byBytesDescending = [](const auto& a, const auto& b) { return a.bytes > b.bytes; };

// Largest first; past `limit` rows the rest fold into one remainder row.
std::vector<FolderEntry> collapse(std::vector<FolderEntry> rows, const std::string& folder, int64_t limit);

} // namespace quillmere::StorageScanner
