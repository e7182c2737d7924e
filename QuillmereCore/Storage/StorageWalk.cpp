#include "Storage/StorageWalk.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Aggregation/ProjectMarkers.h"
#include "Platform/Linux/Env.h"
#include "Platform/Linux/FolderOpen.h"
#include "Platform/Linux/UniqueFd.h"
#include "Storage/ConcurrentLoop.h"
#include "Utilities/Time.h"

namespace quillmere::StorageScanner {

namespace {

constexpr double kProgressInterval = 0.2;

Date dateOf(const timespec& ts) {
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

size_t indexOf(StorageKind kind) { return static_cast<size_t>(kind); }

// One child of a folder, from a single fstatat relative to the open folder.
struct Item {
    std::string name;
    bool isDir = false;
    bool isPackage = false;
    uint64_t size = 0;   // allocated bytes
    uint64_t length = 0; // st_size
    Date modified = 0;
    Date accessed = 0;
};

struct Plan {
    std::optional<StorageKind> kind;
    bool artifact = false;
    bool package = false;
};

} // namespace

bool isUserFileKind(StorageKind kind) {
    switch (kind) {
    case StorageKind::documents:
    case StorageKind::images:
    case StorageKind::video:
    case StorageKind::audio:
    case StorageKind::archives:
    case StorageKind::installers:
    case StorageKind::other: return true;
    default: return false;
    }
}

std::unordered_set<std::string> skipSet(const std::string& home, const std::vector<MountEntry>& mounts) {
    std::unordered_set<std::string> skip{
        "/Volumes", "/dev", "/System/Volumes", "/.Spotlight-V100", "/.fseventsd", "/.vol", "/net",
        "/private/var/vm", "/private/var/db/Spotlight-V100", home + "/Library/CloudStorage",
        home + "/Library/Mobile Documents",
        // Kernel interfaces, runtime state and other disks' usual mount folders.
        "/proc", "/sys", "/run", "/snap", "/media", "/mnt"};
    // Pseudo file systems hold no files of the disk; network and FUSE mounts can hang a stat.
    for (const auto& mount : mounts)
        if (mount.mountPoint != "/" &&
            (MountInfo::isPseudo(mount.fsType) || MountInfo::isNetworkOrFuse(mount.fsType)))
            skip.insert(mount.mountPoint);
    return skip;
}

// MARK: Context

namespace {
std::string homeFor(const Options& options) {
    return withoutTrailingSlash(options.home.empty() ? Env::current().home : options.home);
}
} // namespace

Context::Context(Options options, IsCancelled isCancelled, Progress progress)
    : Context(options, std::move(isCancelled), std::move(progress), homeFor(options),
              skipSet(homeFor(options), MountInfo::read())) {}

Context::Context(Options options_, IsCancelled isCancelled_, Progress progress_, std::string home_,
                 std::unordered_set<std::string> skip_)
    : options(std::move(options_)), isCancelled(std::move(isCancelled_)), progress(std::move(progress_)),
      home(withoutTrailingSlash(std::move(home_))), skip(std::move(skip_)), now(Clock::now()),
      staleCutoff(now - options.staleAge), lastEmit_(-std::numeric_limits<double>::infinity()) {}

void Context::tick(int64_t files, uint64_t bytes, const std::string& at) {
    if (!progress) return;
    ScanProgress report;
    {
        std::lock_guard guard(lock_);
        files_ += files;
        bytes_ += bytes;
        const double current = Monotonic::now();
        if (!(current - lastEmit_ > kProgressInterval)) return;
        lastEmit_ = current;
        report.files = files_;
        report.bytes = bytes_;
    }
    report.current = at;
    progress(report);
}

// MARK: Accumulator

bool Accumulator::claim(dev_t device, ino_t inode) {
    const std::pair file{device, inode};
    for (const Accumulator* before = above; before; before = before->above)
        if (before->linked.contains(file)) return false;
    return linked.insert(file).second;
}

void Accumulator::add(StorageKind kind, uint64_t bytes) {
    auto& total = kinds[indexOf(kind)];
    total.bytes += bytes;
    total.count += 1;
}

void Accumulator::addBuckets(uint64_t size, std::optional<Date> used, bool userFile, Date now) {
    const size_t sizeBucket = size < 1'000'000 ? 0 : size < 10'000'000 ? 1 : size < 100'000'000 ? 2
                              : size < 1'000'000'000                    ? 3 : 4;
    sizeBuckets[sizeBucket].bytes += size;
    sizeBuckets[sizeBucket].count += 1;
    if (!userFile || !used) return;
    const double days = (now - *used) / 86'400.0;
    const size_t ageBucket = days < 30 ? 0 : days < 182 ? 1 : days < 365 ? 2 : days < 730 ? 3 : 4;
    ageBuckets[ageBucket].bytes += size;
    ageBuckets[ageBucket].count += 1;
}

void Accumulator::prune(int64_t keepLargest, int64_t keepStale) {
    auto cut = [](std::vector<FileEntry>& list, int64_t keep) {
        const size_t limit = static_cast<size_t>(std::max<int64_t>(keep, 0));
        if (list.size() <= 3 * limit) return;
        std::stable_sort(list.begin(), list.end(), byBytesDescending);
        list.resize(limit);
    };
    cut(largest, keepLargest);
    cut(stale, keepStale);
}

void Accumulator::merge(Accumulator&& other, const Options& options) {
    for (size_t i = 0; i < kinds.size(); ++i) {
        kinds[i].bytes += other.kinds[i].bytes;
        kinds[i].count += other.kinds[i].count;
    }
    auto append = [](std::vector<FileEntry>& to, std::vector<FileEntry>& from) {
        if (to.empty()) to = std::move(from);
        else to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    };
    append(largest, other.largest);
    append(stale, other.stale);
    append(artifacts, other.artifacts);
    for (auto& [size, files] : other.sizeGroups) append(sizeGroups[size], files);
    // A folder already listed keeps its listing.
    listings.merge(other.listings);
    unreadable += other.unreadable;
    for (size_t i = 0; i < sizeBuckets.size(); ++i) {
        sizeBuckets[i].bytes += other.sizeBuckets[i].bytes;
        sizeBuckets[i].count += other.sizeBuckets[i].count;
        ageBuckets[i].bytes += other.ageBuckets[i].bytes;
        ageBuckets[i].count += other.ageBuckets[i].count;
    }
    linked.merge(other.linked);
    prune(options.keepLargest, options.keepStale);
}

std::map<StorageKind, KindTotal> Accumulator::kindTotals() const {
    std::map<StorageKind, KindTotal> out;
    for (auto kind : allStorageKinds)
        if (kinds[indexOf(kind)].count > 0) out.emplace(kind, kinds[indexOf(kind)]);
    return out;
}

// MARK: Walk

std::vector<FolderEntry> collapse(std::vector<FolderEntry> rows, const std::string& folder, int64_t limit) {
    std::stable_sort(rows.begin(), rows.end(), byBytesDescending);
    const size_t keep = static_cast<size_t>(std::max<int64_t>(limit, 0));
    if (rows.size() <= keep) return rows;
    FolderEntry remainder{.path = folder + "/\u2026more",
                          .name = fmt::format("{} smaller items", rows.size() - keep),
                          .kind = StorageKind::other,
                          .isRemainder = true};
    for (size_t i = keep; i < rows.size(); ++i) {
        remainder.bytes += rows[i].bytes;
        remainder.fileCount += rows[i].fileCount;
    }
    rows.resize(keep);
    rows.push_back(std::move(remainder));
    return rows;
}

namespace {

// Paths below an anchor stay this short, well inside PATH_MAX; past it the folder being walked
// becomes the anchor of its children. So a walk holds one descriptor per 2 KiB of depth.
constexpr size_t kAnchorSpan = 2048;

// Where a folder is opened from: an open ancestor and the path below it. The root has no anchor
// and is opened by its own path, through a link if it is one.
struct Place {
    int anchor = AT_FDCWD;
    std::string relative;
};

// An open folder and its listing stream.
class OpenFolder {
public:
    explicit OpenFolder(const Place& place) {
        const int fd = place.anchor == AT_FDCWD
                           ? ::open(place.relative.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : FolderOpen::below(place.anchor, place.relative);
        dir_ = UniqueDir::adopt(fd);
    }

    explicit operator bool() const { return static_cast<bool>(dir_); }
    DIR* dir() const { return dir_.get(); }
    int fd() const { return ::dirfd(dir_.get()); }
    void close() { dir_.reset(); }

private:
    UniqueDir dir_;
};

// Lists a folder with one fstatat per child, relative to the open folder. Children whose
// attributes cannot be read are left out; links too, and the paths of a file with several links
// that an earlier part of the walk already charged.
bool readFolder(const OpenFolder& folder, Accumulator& acc, std::vector<Item>& items) {
    const int fd = folder.fd();
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder.dir());
        if (!entry) return errno == 0;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        struct stat st {};
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) continue;
        if (S_ISLNK(st.st_mode)) continue;
        const bool isDir = S_ISDIR(st.st_mode);
        if (!isDir && st.st_nlink > 1 && !acc.claim(st.st_dev, st.st_ino)) continue;
        Item item{.name = name,
                  .isDir = isDir,
                  .size = static_cast<uint64_t>(st.st_blocks) * 512,
                  .length = static_cast<uint64_t>(std::max<off_t>(st.st_size, 0)),
                  .modified = dateOf(st.st_mtim),
                  .accessed = dateOf(st.st_atim)};
        if (isDir) item.isPackage = StorageKinds::isBundleExtension(
                       StorageKinds::lowerCased(StorageKinds::pathExtension(item.name)));
        items.push_back(std::move(item));
    }
}

// Whether a branch charged a linked file that the walk, in its order, met before the branch.
bool chargedEarlier(const Accumulator& branch, const Accumulator& before) {
    const auto& fewer = branch.linked.size() < before.linked.size() ? branch.linked : before.linked;
    const auto& more = &fewer == &branch.linked ? before.linked : branch.linked;
    return std::any_of(fewer.begin(), fewer.end(), [&](const auto& file) { return more.contains(file); });
}

WalkTotals walkAt(const Place& place, const std::string& folder, int64_t depth, std::optional<StorageKind> kind,
                  bool inPackage, bool inArtifact, Context& ctx, Accumulator& acc) {
    if (ctx.cancelled()) return {};
    const Options& options = ctx.options;

    std::vector<Item> items;
    OpenFolder open(place);
    if (!open || !readFolder(open, acc, items)) {
        acc.unreadable += 1;
        return {};
    }

    WalkTotals local;
    const bool listed = depth <= options.listingDepth;
    std::vector<FolderEntry> rows;
    std::vector<size_t> subfolders; // indexes into items, in listing order
    std::vector<std::string> subfolderPaths;

    for (size_t index = 0; index < items.size(); ++index) {
        const Item& item = items[index];
        if (item.isDir) {
            std::string path = StoragePath::join(folder, item.name);
            if (ctx.skip.contains(path)) continue;
            subfolders.push_back(index);
            subfolderPaths.push_back(std::move(path));
            continue;
        }
        const StorageKind fileKind = kind ? *kind : StorageKinds::classify(StorageKinds::pathExtension(item.name));
        local.bytes += item.size;
        local.files += 1;
        acc.add(fileKind, item.size);
        if (listed && item.size != 0)
            rows.push_back(FolderEntry{.path = StoragePath::join(folder, item.name),
                                       .name = item.name,
                                       .bytes = item.size,
                                       .fileCount = 1,
                                       .modified = item.modified,
                                       .kind = fileKind});
        // Files inside packages and build folders count in totals, kinds and listings only.
        if (inPackage || inArtifact) continue;

        const bool userFile = isUserFileKind(fileKind);
        const Date lastUsed = std::max(item.modified, item.accessed);
        acc.addBuckets(item.size, lastUsed, userFile, ctx.now);
        const bool large = item.size >= options.largeThreshold;
        const bool stale = item.size >= options.staleThreshold && userFile && lastUsed < ctx.staleCutoff;
        // Copies are found by length: two copies can hold different blocks (sparse, preallocated).
        const bool candidate = options.findDuplicates && item.length >= options.duplicateMinimum && userFile;
        if (!large && !stale && !candidate) continue;
        FileEntry entry{.path = StoragePath::join(folder, item.name),
                        .name = item.name,
                        .bytes = item.size,
                        .modified = item.modified,
                        .accessed = item.accessed,
                        .kind = fileKind};
        if (large) acc.largest.push_back(entry);
        if (stale) acc.stale.push_back(entry);
        if (candidate) acc.sizeGroups[item.length].push_back(std::move(entry));
    }

    ctx.tick(local.files, local.bytes, folder);

    // A project marker matters only beside a "target" or "dist" folder, so it is looked for only then.
    std::optional<bool> projectHere;
    auto isProject = [&] {
        if (!projectHere) projectHere = !inArtifact && ProjectMarkers::contains(folder);
        return *projectHere;
    };
    const auto& artifactNotes = StorageKinds::artifactFolders();
    std::vector<Plan> plans(subfolders.size());
    std::vector<Place> places(subfolders.size());
    bool anchorsChildren = false;
    for (size_t i = 0; i < subfolders.size(); ++i) {
        const Item& item = items[subfolders[i]];
        Plan& plan = plans[i];
        plan.kind = StorageKinds::directoryKind(subfolderPaths[i], ctx.home);
        if (!plan.kind) plan.kind = kind;
        if (!inArtifact && artifactNotes.contains(item.name)) {
            plan.artifact = (item.name == "target" || item.name == "dist") ? isProject() : true;
            if (plan.artifact) plan.kind = StorageKind::developer;
        }
        plan.package = item.isPackage;
        if (plan.package) {
            const std::string extension = StorageKinds::lowerCased(StorageKinds::pathExtension(item.name));
            if (extension == "app") {
                plan.kind = StorageKind::applications;
            } else if (!plan.kind) {
                const StorageKind byExtension = StorageKinds::classify(extension);
                if (byExtension != StorageKind::other) plan.kind = byExtension;
            }
        }
        if (place.anchor != AT_FDCWD && place.relative.size() + 1 + item.name.size() <= kAnchorSpan) {
            places[i] = Place{.anchor = place.anchor, .relative = place.relative + "/" + item.name};
        } else {
            places[i] = Place{.anchor = open.fd(), .relative = item.name};
            anchorsChildren = true;
        }
    }
    // Only an anchor stays open while its subfolders are walked.
    if (!anchorsChildren) open.close();

    auto walkSubfolder = [&](size_t i, Accumulator& into) {
        return walkAt(places[i], subfolderPaths[i], depth + 1, plans[i].kind, inPackage || plans[i].package,
                      inArtifact || plans[i].artifact, ctx, into);
    };
    std::vector<WalkTotals> outcomes(subfolders.size());
    if (depth < options.parallelDepth && subfolders.size() >= 2) {
        std::mutex fanOutLock; // guards branches and outcomes
        std::vector<std::optional<Accumulator>> branches(subfolders.size());
        ConcurrentLoop::run(subfolders.size(), [&](size_t i) {
            Accumulator branch;
            branch.above = &acc;
            const WalkTotals totals = walkSubfolder(i, branch);
            std::lock_guard guard(fanOutLock);
            branches[i] = std::move(branch);
            outcomes[i] = totals;
        });
        for (size_t i = 0; i < branches.size(); ++i) {
            if (!branches[i]) continue;
            // The branch charged a file that an earlier one holds too; walked again after them, it
            // leaves that file where a sequential walk leaves it.
            if (chargedEarlier(*branches[i], acc)) {
                branches[i].emplace().above = &acc;
                outcomes[i] = walkSubfolder(i, *branches[i]);
            }
            acc.merge(std::move(*branches[i]), options);
        }
    } else {
        for (size_t i = 0; i < subfolders.size(); ++i) outcomes[i] = walkSubfolder(i, acc);
        acc.prune(options.keepLargest, options.keepStale);
    }

    for (size_t i = 0; i < subfolders.size(); ++i) {
        const Item& item = items[subfolders[i]];
        const Plan& plan = plans[i];
        const WalkTotals& outcome = outcomes[i];
        local.bytes += outcome.bytes;
        local.files += outcome.files;
        const StorageKind listingKind = plan.kind.value_or(StorageKind::other);
        if (plan.package && !inPackage && !inArtifact && outcome.bytes >= options.largeThreshold)
            acc.largest.push_back(FileEntry{.path = subfolderPaths[i],
                                            .name = item.name,
                                            .bytes = outcome.bytes,
                                            .modified = item.modified,
                                            .accessed = item.accessed,
                                            .kind = listingKind,
                                            .isDirectory = true});
        if (plan.artifact && outcome.bytes >= 10'000'000)
            acc.artifacts.push_back(FileEntry{.path = subfolderPaths[i],
                                              .name = StoragePath::lastComponent(folder) + "/" + item.name,
                                              .bytes = outcome.bytes,
                                              .modified = item.modified,
                                              .kind = StorageKind::developer,
                                              .isDirectory = true,
                                              .note = artifactNotes.at(item.name)});
        if (listed && outcome.bytes != 0)
            rows.push_back(FolderEntry{.path = subfolderPaths[i],
                                       .name = item.name,
                                       .bytes = outcome.bytes,
                                       .fileCount = outcome.files,
                                       .isDirectory = true,
                                       .isPackage = plan.package,
                                       .modified = item.modified,
                                       .kind = listingKind});
    }

    if (listed) acc.listings.emplace(folder, collapse(std::move(rows), folder, options.maxListingChildren));
    ctx.tick(0, 0, folder);
    return local;
}

} // namespace

WalkTotals walk(const std::string& folder, int64_t depth, std::optional<StorageKind> kind, bool inPackage,
                bool inArtifact, Context& ctx, Accumulator& acc) {
    return walkAt(Place{.relative = folder}, folder, depth, kind, inPackage, inArtifact, ctx, acc);
}

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace quillmere::StorageScanner
