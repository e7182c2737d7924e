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
#include "Platform/Linux/ItemIdentity.h"
#include "Platform/Linux/MountRoots.h"
#include "Platform/Linux/PathWalk.h"
#include "Platform/Linux/UniqueFd.h"
#include "Storage/ConcurrentLoop.h"
#include "Utilities/Time.h"

namespace quillmere::StorageScanner {

namespace {

constexpr double kProgressInterval = 0.2;

Date dateOf(const struct statx_timestamp& ts) {
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// What the walk reads of each child, its identity included.
constexpr unsigned kLook = ItemIdentity::kMask | STATX_NLINK | STATX_BLOCKS | STATX_ATIME;

size_t indexOf(StorageKind kind) { return static_cast<size_t>(kind); }

// One child of a folder, from a single statx relative to the open folder.
struct Item {
    std::string name;
    bool isDir = false;
    bool isPackage = false;
    uint64_t size = 0;   // allocated bytes
    uint64_t length = 0; // st_size
    Date modified = 0;
    Date accessed = 0;
    ItemIdentity identity;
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

// The longest path a skipped folder or a kind rule can name: every kind rule's path is home or
// the root followed by a few dozen characters.
size_t specialLengthOf(const std::string& home, const std::unordered_set<std::string>& skip) {
    size_t longest = home.size() + 64;
    for (const auto& path : skip) longest = std::max(longest, path.size());
    return longest;
}
} // namespace

Context::Context(Options options, IsCancelled isCancelled, Progress progress)
    : Context(options, std::move(isCancelled), std::move(progress), homeFor(options),
              skipSet(homeFor(options), MountInfo::read())) {}

Context::Context(Options options_, IsCancelled isCancelled_, Progress progress_, std::string home_,
                 std::unordered_set<std::string> skip_)
    : options(std::move(options_)), isCancelled(std::move(isCancelled_)), progress(std::move(progress_)),
      home(withoutTrailingSlash(std::move(home_))), skip(std::move(skip_)), now(Clock::now()),
      staleCutoff(now - options.staleAge), specialLength(specialLengthOf(home, skip)), lastEmit_(-std::numeric_limits<double>::infinity()) {}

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

// Paths below an anchor stay this short, well inside PATH_MAX; past it a folder becomes the
// anchor of what lies below it and stays open until that is walked. So a walk holds one
// descriptor per 2 KiB of depth, beside the few of folders whose subfolders are still to open.
constexpr size_t kAnchorSpan = 2048;
// Folders kept open (besides anchors) so that their next subfolder opens in one step.
constexpr size_t kOpenBudget = 16;
// Fan-outs nest no deeper than this whatever the options say: each level is a call on the stack.
constexpr int64_t kMaxParallelDepth = 8;

void appendName(std::string& path, std::string_view name) {
    if (path != "/") path.push_back('/');
    path.append(name);
}

// Where the path below a folder of length `length` starts.
size_t belowStart(const std::string& path, size_t length) { return length == 1 && path[0] == '/' ? 1 : length + 1; }

// How far the listing of a folder got.
enum class Listed {
    whole,
    part, // a read or a child's attributes were refused: what was read stands
    cancelled
};

// Lists a folder with one statx per child, relative to the open folder. Links are left out,
// and so are the paths of a file with several links that an earlier part of the walk already
// charged, children gone since the folder was read, and what is mounted there: another volume's
// files are not this folder's, and removing the folder keeps them. A folder that stops letting
// its entries be read or looked at (its modes changed, a failing disk) is listed in part, never
// silently short. A subfolder on another device where nothing is mounted (a btrfs subvolume) is
// a volume of its own as well, which removing the folder keeps too.
Listed readFolder(DIR* dir, const Context& ctx, Accumulator& acc, MountRoots& mounts, std::vector<Item>& items) {
    // A folder of a million entries takes seconds: cancellation is asked along the way too.
    constexpr size_t kCancelPoll = 4096;
    const int fd = ::dirfd(dir);
    // Where a volume that may not answer is mounted, even a look would wait on it.
    const auto distant = mounts.distantIn(fd);
    struct stat folder {};
    const bool known = ::fstat(fd, &folder) == 0;
    bool refused = false;
    for (size_t read = 1;; ++read) {
        if (read % kCancelPoll == 0 && ctx.cancelled()) return Listed::cancelled;
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) return errno != 0 || refused ? Listed::part : Listed::whole;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        if (!distant.empty() && std::find(distant.begin(), distant.end(), name) != distant.end()) continue;
        struct statx st {};
        if (const int error = lookAt(fd, name, st, kLook); error != 0) {
            if (error != ENOENT) refused = true;
            continue;
        }
        if (S_ISLNK(st.stx_mode) || mounts.at(fd, name, st)) continue;
        const bool isDir = S_ISDIR(st.stx_mode);
        if (isDir && known && deviceOf(st) != folder.st_dev) continue;
        if (!isDir && st.stx_nlink > 1 && !acc.claim(deviceOf(st), st.stx_ino)) continue;
        Item item{.name = name,
                  .isDir = isDir,
                  .size = st.stx_blocks * 512,
                  .length = st.stx_size,
                  .modified = dateOf(st.stx_mtime),
                  .accessed = dateOf(st.stx_atime),
                  .identity = ItemIdentity::of(st)};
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

struct Subfolder {
    Item item;
    Plan plan;
    WalkTotals outcome;
};

// A folder being walked: what it holds itself, and its subfolders with their totals so far.
struct Frame {
    size_t length = 0; // its path is the walker's path cut to this length
    int64_t depth = 0;
    std::optional<StorageKind> kind;
    bool inPackage = false;
    bool inArtifact = false;
    // Where its subfolders open from while `dir` is closed: a folder above that stays open.
    int anchorFd = AT_FDCWD;
    size_t anchorLength = 0;
    bool anchors = false; // `dir` is that folder for what lies below, so it stays open
    UniqueDir dir;
    WalkTotals local;
    std::vector<FolderEntry> rows;
    std::vector<Subfolder> subfolders;
    size_t next = 0; // the subfolder to walk next
};

// One sequential walk of a tree with its own stack of folders, so depth costs heap, never thread
// stack. Only a fan-out, at the shallow levels, walks its branches with walkers of their own.
class Walker {
public:
    Walker(Context& ctx, Accumulator& acc) : ctx_(ctx), acc_(acc), options_(ctx.options) {}

    // Walks the folder at `path`, opened from the open folder `anchorFd` (whose path is the
    // first `anchorLength` bytes of `path`), or by `path` itself with AT_FDCWD.
    WalkTotals run(std::string path, int anchorFd, size_t anchorLength, int64_t depth, std::optional<StorageKind> kind,
                   bool inPackage, bool inArtifact) {
        path_ = std::move(path);
        WalkTotals result;
        if (ctx_.cancelled()) return result;
        UniqueDir dir = anchorFd == AT_FDCWD
                            ? UniqueDir::adopt(PathWalk::openForReading(path_))
                            : UniqueDir::adopt(FolderOpen::below(anchorFd, path_.substr(belowStart(path_, anchorLength))));
        if (!enter(std::move(dir), depth, kind, inPackage, inArtifact, anchorFd, anchorLength)) return result;

        while (!stack_.empty()) {
            Frame& frame = stack_.back();
            if (frame.next == frame.subfolders.size()) {
                const WalkTotals totals = finish(frame);
                if (frame.dir && !frame.anchors) --openFolders_;
                stack_.pop_back();
                if (stack_.empty()) {
                    result = totals;
                    break;
                }
                Frame& parent = stack_.back();
                parent.subfolders[parent.next - 1].outcome = totals;
                path_.resize(parent.length);
                continue;
            }
            descend(frame);
        }
        return result;
    }

private:
    // Opens the frame's next subfolder and enters it; a subfolder that cannot be read, or is
    // walked at once, leaves the frame on top.
    void descend(Frame& frame) {
        Subfolder& sub = frame.subfolders[frame.next++];
        const bool last = frame.next == frame.subfolders.size();
        appendName(path_, sub.item.name);
        const int childAnchor = frame.anchors ? ::dirfd(frame.dir.get()) : frame.anchorFd;
        const size_t childAnchorLength = frame.anchors ? frame.length : frame.anchorLength;
        UniqueDir dir;
        if (!ctx_.cancelled()) {
            const int fd = frame.dir ? ::openat(::dirfd(frame.dir.get()), sub.item.name.c_str(),
                                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                     : FolderOpen::below(frame.anchorFd, path_.substr(belowStart(path_, frame.anchorLength)));
            dir = UniqueDir::adopt(fd);
            if (!dir) acc_.unreadable += 1;
        }
        // A folder whose last subfolder is open, or one over the budget, closes: its remaining
        // subfolders open from its anchor instead.
        if (frame.dir && !frame.anchors && (last || openFolders_ > kOpenBudget)) {
            frame.dir.reset();
            --openFolders_;
        }
        const Plan plan = sub.plan;
        const bool entered = dir && enter(std::move(dir), frame.depth + 1, plan.kind, frame.inPackage || plan.package,
                                          frame.inArtifact || plan.artifact, childAnchor, childAnchorLength);
        // `frame` may have moved with the stack.
        if (!entered) path_.resize(stack_.back().length);
    }

    // Reads an open folder into a frame on the stack. False, with nothing pushed, when it cannot
    // be read or the walk was cancelled.
    bool enter(UniqueDir dir, int64_t depth, std::optional<StorageKind> kind, bool inPackage, bool inArtifact,
               int anchorFd, size_t anchorLength) {
        if (ctx_.cancelled()) return false;
        std::vector<Item> items;
        const Listed reading = dir ? readFolder(dir.get(), ctx_, acc_, mounts_, items) : Listed::part;
        if (reading == Listed::cancelled) return false;
        if (reading == Listed::part) {
            // Unreadable, though what it gave before it stopped still counts.
            acc_.unreadable += 1;
            if (items.empty()) return false;
        }
        Frame frame{.length = path_.size(),
                    .depth = depth,
                    .kind = kind,
                    .inPackage = inPackage,
                    .inArtifact = inArtifact,
                    .anchorFd = anchorFd,
                    .anchorLength = anchorLength};
        const bool listed = depth <= options_.listingDepth;
        size_t longestName = 0;
        for (auto& item : items) {
            if (item.isDir) {
                if (!skipped(item.name)) {
                    longestName = std::max(longestName, item.name.size());
                    frame.subfolders.push_back(Subfolder{.item = std::move(item)});
                }
                continue;
            }
            addFile(frame, item, listed);
        }
        ctx_.tick(frame.local.files, frame.local.bytes, path_);
        plan(frame, ::dirfd(dir.get()));

        // The top of a walk was opened by its path, which may be long or through a link: what
        // lies below opens from it. Elsewhere a folder anchors what lies below once the path from
        // its own anchor would grow past the span.
        frame.anchors = anchorFd == AT_FDCWD ||
                        belowStart(path_, anchorLength) > path_.size() ||
                        path_.size() - belowStart(path_, anchorLength) + 1 + longestName > kAnchorSpan;

        if (frame.subfolders.empty()) {
            stack_.push_back(std::move(frame));
            return true;
        }
        frame.dir = std::move(dir);
        if (depth < std::min(options_.parallelDepth, kMaxParallelDepth) && frame.subfolders.size() >= 2) {
            fanOut(frame);
            frame.next = frame.subfolders.size();
            frame.dir.reset();
        } else if (!frame.anchors) {
            ++openFolders_;
        }
        stack_.push_back(std::move(frame));
        return true;
    }

    bool skipped(const std::string& name) const {
        if (path_.size() + 1 + name.size() > ctx_.specialLength) return false;
        std::string candidate = path_;
        appendName(candidate, name);
        return ctx_.skip.contains(candidate);
    }

    void addFile(Frame& frame, const Item& item, bool listed) {
        const StorageKind fileKind =
            frame.kind ? *frame.kind : StorageKinds::classify(StorageKinds::pathExtension(item.name));
        frame.local.bytes += item.size;
        frame.local.files += 1;
        acc_.add(fileKind, item.size);
        if (listed && item.size != 0)
            frame.rows.push_back(FolderEntry{.path = StoragePath::join(path_, item.name),
                                             .name = item.name,
                                             .bytes = item.size,
                                             .fileCount = 1,
                                             .modified = item.modified,
                                             .kind = fileKind,
                                             .identity = item.identity});
        // Files inside packages and build folders count in totals, kinds and listings only.
        if (frame.inPackage || frame.inArtifact) return;

        const bool userFile = isUserFileKind(fileKind);
        const Date lastUsed = std::max(item.modified, item.accessed);
        acc_.addBuckets(item.size, lastUsed, userFile, ctx_.now);
        const bool large = item.size >= options_.largeThreshold;
        const bool stale = item.size >= options_.staleThreshold && userFile && lastUsed < ctx_.staleCutoff;
        // Copies are found by length: two copies can hold different blocks (sparse, preallocated).
        const bool candidate = options_.findDuplicates && item.length >= options_.duplicateMinimum && userFile;
        if (!large && !stale && !candidate) return;
        FileEntry entry{.path = StoragePath::join(path_, item.name),
                        .name = item.name,
                        .bytes = item.size,
                        .modified = item.modified,
                        .accessed = item.accessed,
                        .kind = fileKind,
                        .identity = item.identity};
        if (large) acc_.largest.push_back(entry);
        if (stale) acc_.stale.push_back(entry);
        if (candidate) acc_.sizeGroups[item.length].push_back(std::move(entry));
    }

    void plan(Frame& frame, int folderFd) {
        // A project marker matters only beside a "target" or "dist" folder, so it is looked for only then.
        std::optional<bool> projectHere;
        auto isProject = [&] {
            if (!projectHere) projectHere = !frame.inArtifact && ProjectMarkers::containsAt(folderFd);
            return *projectHere;
        };
        const auto& artifactNotes = StorageKinds::artifactFolders();
        for (auto& sub : frame.subfolders) {
            const Item& item = sub.item;
            Plan& plan = sub.plan;
            // Paths that decide a kind are short; a deeper folder keeps what it inherits.
            if (path_.size() + 1 + item.name.size() <= ctx_.specialLength) {
                std::string subPath = path_;
                appendName(subPath, item.name);
                plan.kind = StorageKinds::directoryKind(subPath, ctx_.home);
            }
            if (!plan.kind) plan.kind = frame.kind;
            if (!frame.inArtifact && artifactNotes.contains(item.name)) {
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
        }
    }

    // Walks the frame's subfolders in parallel, each into a branch of its own, merged in order.
    void fanOut(Frame& frame) {
        const int anchor = ::dirfd(frame.dir.get());
        auto walkBranch = [&](size_t i, Accumulator& into) {
            const Subfolder& sub = frame.subfolders[i];
            std::string subPath = path_;
            appendName(subPath, sub.item.name);
            return Walker(ctx_, into).run(std::move(subPath), anchor, frame.length, frame.depth + 1, sub.plan.kind,
                                          frame.inPackage || sub.plan.package, frame.inArtifact || sub.plan.artifact);
        };
        std::mutex fanOutLock; // guards branches and the outcomes
        std::vector<std::optional<Accumulator>> branches(frame.subfolders.size());
        ConcurrentLoop::run(frame.subfolders.size(), [&](size_t i) {
            Accumulator branch;
            branch.above = &acc_;
            const WalkTotals totals = walkBranch(i, branch);
            std::lock_guard guard(fanOutLock);
            branches[i] = std::move(branch);
            frame.subfolders[i].outcome = totals;
        });
        for (size_t i = 0; i < branches.size(); ++i) {
            if (!branches[i]) continue;
            // The branch charged a file that an earlier one holds too; walked again after them, it
            // leaves that file where a sequential walk leaves it.
            if (chargedEarlier(*branches[i], acc_)) {
                branches[i].emplace().above = &acc_;
                frame.subfolders[i].outcome = walkBranch(i, *branches[i]);
            }
            acc_.merge(std::move(*branches[i]), options_);
        }
    }

    // The folder's totals with its subfolders', its rows and its finds; the path is the folder's.
    WalkTotals finish(Frame& frame) {
        const bool listed = frame.depth <= options_.listingDepth;
        const bool sequential = !(frame.depth < std::min(options_.parallelDepth, kMaxParallelDepth) &&
                                  frame.subfolders.size() >= 2);
        const auto& artifactNotes = StorageKinds::artifactFolders();
        for (const auto& sub : frame.subfolders) {
            const Item& item = sub.item;
            const Plan& plan = sub.plan;
            const WalkTotals& outcome = sub.outcome;
            frame.local.bytes += outcome.bytes;
            frame.local.files += outcome.files;
            frame.local.folders += 1 + outcome.folders;
            const bool large = plan.package && !frame.inPackage && !frame.inArtifact &&
                               outcome.bytes >= options_.largeThreshold;
            const bool artifact = plan.artifact && outcome.bytes >= 10'000'000;
            const bool row = listed && outcome.bytes != 0;
            if (!large && !artifact && !row) continue;
            const std::string subPath = StoragePath::join(path_, item.name);
            const StorageKind listingKind = plan.kind.value_or(StorageKind::other);
            if (large)
                acc_.largest.push_back(FileEntry{.path = subPath,
                                                 .name = item.name,
                                                 .bytes = outcome.bytes,
                                                 .modified = item.modified,
                                                 .accessed = item.accessed,
                                                 .kind = listingKind,
                                                 .isDirectory = true,
                                                 .identity = item.identity});
            if (artifact)
                acc_.artifacts.push_back(FileEntry{.path = subPath,
                                                   .name = StoragePath::lastComponent(path_) + "/" + item.name,
                                                   .bytes = outcome.bytes,
                                                   .modified = item.modified,
                                                   .kind = StorageKind::developer,
                                                   .isDirectory = true,
                                                   .note = artifactNotes.at(item.name),
                                                   .identity = item.identity});
            if (row)
                frame.rows.push_back(FolderEntry{.path = subPath,
                                                 .name = item.name,
                                                 .bytes = outcome.bytes,
                                                 .fileCount = outcome.files,
                                                 .isDirectory = true,
                                                 .isPackage = plan.package,
                                                 .modified = item.modified,
                                                 .kind = listingKind,
                                                 .identity = item.identity});
        }
        if (sequential && !frame.subfolders.empty()) acc_.prune(options_.keepLargest, options_.keepStale);
        if (listed) acc_.listings.emplace(path_, collapse(std::move(frame.rows), path_, options_.maxListingChildren));
        ctx_.tick(0, 0, path_);
        return frame.local;
    }

    Context& ctx_;
    Accumulator& acc_;
    const Options& options_;
    std::string path_;          // the folder on top of the stack
    std::vector<Frame> stack_;
    size_t openFolders_ = 0;    // frames holding their folder open that are not anchors
    MountRoots mounts_;
};

} // namespace

WalkTotals walk(const std::string& folder, int64_t depth, std::optional<StorageKind> kind, bool inPackage,
                bool inArtifact, Context& ctx, Accumulator& acc) {
    return Walker(ctx, acc).run(folder, AT_FDCWD, 0, depth, kind, inPackage, inArtifact);
}

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace quillmere::StorageScanner
