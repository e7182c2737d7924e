#include "Organizer/FileOrganizer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Organizer/OrganizerLocation.h"
#include "Platform/Linux/ChosenMove.h"
#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/ModifiedTime.h"
#include "Platform/Linux/MountRoots.h"
#include "Platform/Linux/SafeRename.h"
#include "Platform/Linux/UniqueFd.h"
#include "Platform/Linux/VolumeTraits.h"
#include "Storage/StorageCleaner.h"
#include "Utilities/Ascii.h"
#include "Utilities/NameFit.h"

namespace quillmere::FileOrganizer {

namespace {

// The root without trailing slashes, so that base + "/" + name is always one well-formed path
// ("/" itself becomes the empty text).
std::string baseOf(const std::string& root) {
    std::string base = root;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string join(const std::string& base, std::string_view name) {
    std::string out = base;
    out.push_back('/');
    out.append(name);
    return out;
}

bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

bool hasDotParts(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        auto part = path.substr(start, end - start);
        if (part == "." || part == "..") return true;
        start = end + 1;
    }
    return false;
}

// The components of `path` below `base`: at least one, none empty, "." or "..". Anything else
// (outside the folder, the folder itself, a "/../" part) is absent.
std::optional<std::vector<std::string>> componentsInside(const std::string& base, const std::string& path) {
    std::string prefix = base + "/";
    if (!path.starts_with(prefix) || path.size() == prefix.size()) return std::nullopt;
    std::vector<std::string> parts;
    size_t start = prefix.size();
    while (true) {
        size_t end = path.find('/', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!isPlainName(part)) return std::nullopt;
        parts.push_back(std::move(part));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// The open folder's identity as its volume (`volume`, as described now) tells it, with its place
// where the volume numbers its files afresh, or where `withPlace` asks for it (a run recorded by a
// version that took every FUSE volume for one). Absent, errno set, when the folder or its volume
// can't be read: without the volume's part an undo would judge a stick by numbers it doesn't keep.
std::optional<FolderIdentity> identityOf(int fd, const std::optional<VolumeTraits::Volume>& volume, bool withPlace = false) {
    if (!volume) return std::nullopt;
    const auto folder = ItemIdentity::at(fd, "");
    if (!folder) return std::nullopt;
    FolderIdentity identity{.folder = folder->asRecorded(), .volume = volume->fileSystemId, .serial = volume->serial};
    // The path the open folder really has; without it (no /proc) the numbers judge, as elsewhere.
    if (!volume->inodeNumbersLast || withPlace)
        if (auto path = FileRead::link("/proc/self/fd/" + std::to_string(fd)); path && path->starts_with('/'))
            identity.place = FolderIdentity::Place{.path = std::move(*path), .fileSystem = volume->fileSystemType};
    return identity;
}

std::optional<FolderIdentity> identityOf(int fd, bool withPlace = false) {
    return identityOf(fd, VolumeTraits::describe(fd), withPlace);
}

// What a volume lets differ between two looks at one file: the inode number where it numbers its
// files afresh.
unsigned leewayOf(const std::optional<VolumeTraits::Volume>& volume) {
    return volume && !volume->inodeNumbersLast ? ItemIdentity::inodeNumber : ItemIdentity::none;
}

// The same at a look of ChosenMove::moveJudged. What a move just brought is the kernel's word, its
// inode number the kernel's own for the item it renamed, on any volume; only the modification time
// may differ, where the volume dates a file anew as it renames it (fusefat).
unsigned leewayAt(TreeRemoval::Look look, unsigned leeway) {
    return look == TreeRemoval::Look::arrived ? ItemIdentity::modifiedTime : leeway;
}

// Errors of a volume that stopped answering or failed (pulled out, its FUSE connection or network
// gone, its driver killed): a move it was asked to make may have been made all the same.
bool outcomeUnknown(int error) {
    switch (error) {
    case EIO: case ENOTCONN: case ECONNABORTED: case ECONNRESET: case ENODEV: case ENXIO: case ETIMEDOUT:
    case ESHUTDOWN: case ESTALE: case EINTR:
        return true;
    default:
        return false;
    }
}

// An empty regular file, as a claim is (SafeRename::moveOntoClaim).
bool isEmptyFile(const struct statx& seen) {
    return S_ISREG(seen.stx_mode) && (seen.stx_mask & STATX_SIZE) && seen.stx_size == 0;
}

using Seen = VolumeTraits::Learned::Seen;

// Whether moves on the volume make claims: its rename can't refuse to replace and a link can't
// stand in for it, as a move there has shown; before any has, taken for one where the volume
// numbers its files afresh (the FAT family and FUSE, where claims are made).
bool makesClaims(const VolumeTraits::Learned& learned, const std::optional<VolumeTraits::Volume>& volume) {
    const Seen noReplace = learned.noReplaceRename;
    if (noReplace == Seen::yes || learned.linksKeepNumber == Seen::yes) return false;
    return noReplace == Seen::no || (volume && !volume->inodeNumbersLast);
}

// Takes away the claim a look saw at `name` of the folder (`seen`): renamed first to a private name
// beside it, where nothing else reaches it, then looked at there and unlinked only while it is
// still that empty file; whatever else the rename took (the name changed hands since the look)
// goes back under its name. Never an unlink of a name anyone else can reach. Whether it went.
bool takeAwayClaim(VolumeTraits::Learned& volume, int folderFd, const char* name, const struct statx& seen) {
    // A claim the renames here make is theirs, and gone with them.
    const SafeRename::ClaimWatch quiet({});
    const std::string aside = ".quillmere-claim-" + UUID::random().string();
    if (SafeRename::moveKnowing(volume, folderFd, name, folderFd, aside.c_str()) != 0) return false;
    // The kernel's own word on what it just renamed: the inode it moved keeps its number.
    struct statx there {};
    const bool same = ::statx(folderFd, aside.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
                              STATX_TYPE | STATX_INO | STATX_SIZE, &there) == 0 &&
                      isEmptyFile(there) && (there.stx_mask & STATX_INO) && there.stx_ino == seen.stx_ino &&
                      deviceOf(there) == deviceOf(seen);
    if (same && ::unlinkat(folderFd, aside.c_str(), 0) == 0) return true;
    SafeRename::moveKnowing(volume, folderFd, aside.c_str(), folderFd, name);
    return false;
}

// What a move asks of the file it moves: its identity, and the access time to give back with its
// modification time.
constexpr unsigned kMoveMask = ItemIdentity::kMask | STATX_ATIME;

// The file as the volume has it, not as the kernel last heard of it: FUSE keeps the times a file
// had before a rename for a while.
std::optional<ItemIdentity> freshAt(int folderFd, const char* name) {
    struct statx st {};
    if (::statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_FORCE_SYNC,
                ItemIdentity::kMask | VolumeTraits::mountIdMask(), &st) != 0)
        return std::nullopt;
    return ItemIdentity::of(st);
}

// The identity of a file just moved to `name` in the folder, from what it was before (`before`). A
// volume that dates a file anew when it renames it (fusefat) has the file's times given back, so
// the next plan does not take it for one changed a moment ago and its month stays; whether the
// volume does is seen at its first move of a file older than a moment.
ItemIdentity settled(int folderFd, const char* name, const struct statx& before, VolumeTraits::Learned& volume) {
    const ItemIdentity was = ItemIdentity::of(before);
    const Seen redates = volume.renameRedates;
    if (redates == Seen::no) return was;
    if (redates == Seen::unknown) {
        const auto now = freshAt(folderFd, name);
        if (!now) return was;
        if (now->modified() == was.modified()) {
            // A file written just now would keep its time all the same.
            if (before.stx_mtime.tv_sec < ::time(nullptr) - 10) volume.renameRedates = Seen::no;
            return *now;
        }
        volume.renameRedates = Seen::yes;
    }
    ModifiedTime::putBack(folderFd, name, before);
    return freshAt(folderFd, name).value_or(was);
}

UniqueFd openRoot(const std::string& root, int& error) {
    UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    error = fd ? 0 : errno;
    return fd;
}

struct Walk {
    UniqueFd fd;
    int error = 0;
    bool throughLink = false;
};

// Opens the folder `parts[0..count)` below the open root one level at a time, never following a
// link, so a folder swapped for a link to elsewhere is refused rather than written through.
// With `created`, missing folders are made and recorded (as base + parts).
Walk openBelow(int rootFd, const std::string& base, const std::vector<std::string>& parts, size_t count,
               std::vector<std::string>* created) {
    Walk walk;
    int current = rootFd;
    std::string path = base;
    for (size_t i = 0; i < count; ++i) {
        const char* name = parts[i].c_str();
        path = join(path, parts[i]);
        int fd = ::openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && created) {
            if (::mkdirat(current, name, 0777) == 0) {
                created->push_back(path);
            } else if (errno != EEXIST) {
                walk.error = errno;
                walk.fd.reset();
                return walk;
            }
            fd = ::openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            walk.error = errno;
            struct stat st {};
            walk.throughLink = ::fstatat(current, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            walk.fd.reset();
            return walk;
        }
        walk.fd.reset(fd);
        current = fd;
    }
    if (count == 0) walk.fd.reset(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    return walk;
}

// Removes a folder the run created when it holds nothing but ".DS_Store". rmdir only: a folder
// that is not empty by then stays, whatever arrived in it.
void removeIfEmpty(int rootFd, const std::string& base, const std::vector<std::string>& parts) {
    Walk parent = openBelow(rootFd, base, parts, parts.size() - 1, nullptr);
    if (!parent.fd) return;
    const char* name = parts.back().c_str();
    // A volume mounted there since is not the folder the run made.
    if (struct statx seen {}; lookAt(parent.fd.get(), name, seen) != 0 || MountRoots().at(parent.fd.get(), name, seen)) return;
    UniqueFd folder(::openat(parent.fd.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return;
    const UniqueDir dir = UniqueDir::adopt(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
    if (!dir) return;
    bool onlyLeftovers = true;
    while (true) {
        errno = 0;
        dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) onlyLeftovers = false;
            break;
        }
        std::string_view entryName = entry->d_name;
        if (entryName == "." || entryName == ".." || entryName == ".DS_Store") continue;
        onlyLeftovers = false;
        break;
    }
    if (!onlyLeftovers) return;
    ::unlinkat(folder.get(), ".DS_Store", 0);
    ::unlinkat(parent.fd.get(), name, AT_REMOVEDIR);
}

// What stands at paths below a folder being planned, answered from the folder's own listing and
// one listing of each category or month folder there, instead of a lookup of every name: through
// FUSE each lookup is a round trip to the daemon, and one that finds nothing is never remembered.
// A name listed only in another case is looked up, as a volume that ignores case takes it for the
// name asked.
class Below {
public:
    enum class What { nothing, folder, other };

    // With the folder's listing made already.
    Below(const std::string& base, const std::vector<ListedItem>& items) : base_(base) {
        Listing& top = *(listings_[""] = std::make_unique<Listing>());
        for (const auto& item : items)
            top.add(item.name, !item.properties       ? std::nullopt
                               : item.properties->isDirectory && !item.properties->isSymlink ? std::optional(What::folder)
                                                                                              : std::optional(What::other));
    }
    // Listing the open folder itself.
    Below(const std::string& base, int folderFd) : base_(base) {
        listings_[""] = read(UniqueDir::adopt(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0)));
    }

    // What is at `relative` ("Images/2024-05/a.png") below the folder, a link not followed.
    What at(std::string_view relative) {
        const size_t slash = relative.rfind('/');
        const std::string parent(slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash));
        const std::string name(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
        Listing* listing = listingOf(parent);
        if (!listing) return What::nothing;
        if (listing->complete) {
            if (auto exact = listing->exact.find(name); exact != listing->exact.end() && exact->second)
                return *exact->second;
            else if (exact == listing->exact.end() && !listing->folded.contains(Ascii::lowercased(name)))
                return What::nothing;
        }
        struct stat st {};
        if (::lstat(join(base_, relative).c_str(), &st) != 0) return What::nothing;
        return S_ISDIR(st.st_mode) ? What::folder : What::other;
    }

private:
    struct Listing {
        bool complete = true; // false: read in part, so every name is looked up
        std::unordered_map<std::string, std::optional<What>> exact; // absent What: to be looked up
        std::unordered_set<std::string> folded;

        void add(const std::string& name, std::optional<What> what) {
            exact.emplace(name, what);
            folded.insert(Ascii::lowercased(name));
        }
    };

    static std::unique_ptr<Listing> read(const UniqueDir& dir) {
        auto listing = std::make_unique<Listing>();
        listing->complete = static_cast<bool>(dir);
        while (dir) {
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (!entry) {
                listing->complete = errno == 0;
                break;
            }
            const std::string_view entryName = entry->d_name;
            if (entryName == "." || entryName == "..") continue;
            listing->add(std::string(entryName), entry->d_type == DT_UNKNOWN ? std::nullopt
                                                 : entry->d_type == DT_DIR   ? std::optional(What::folder)
                                                                             : std::optional(What::other));
        }
        return listing;
    }

    // The listing of the folder at `relative`; null when no folder is there.
    Listing* listingOf(const std::string& relative) {
        if (auto known = listings_.find(relative); known != listings_.end()) return known->second.get();
        std::unique_ptr<Listing> listing;
        if (at(relative) == What::folder)
            listing = read(UniqueDir::adopt(::open(join(base_, relative).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
        return (listings_[relative] = std::move(listing)).get();
    }

    const std::string& base_;
    std::map<std::string, std::unique_ptr<Listing>> listings_;
};

// directory + "/" + name, numbered while `inUse` says the path is taken or its lower-cased form is
// in `taken`, to which the path returned is added in lower case.
std::string uniqueName(const std::string& directory, const std::string& name, std::unordered_set<std::string>& taken,
                       const std::function<bool(const std::string& path)>& inUse) {
    std::string_view stem = OrganizerPath::stem(name);
    std::string_view extension = OrganizerPath::extension(name);
    std::string candidate = join(directory, name);
    for (int n = 2; inUse(candidate) || taken.contains(Ascii::lowercased(candidate)); ++n) {
        const std::string number = extension.empty() ? fmt::format(" {}", n) : fmt::format(" {}.{}", n, extension);
        // A name already as long as a name may be gives up the end of its stem for the number, so
        // the plan shows the name the run can really make.
        candidate = join(directory, NameFit::cut(stem, NAME_MAX > number.size() ? NAME_MAX - number.size() : 0) + number);
    }
    taken.insert(Ascii::lowercased(candidate));
    return candidate;
}

// The storage rules' answer for each folder a run opens, asked once per folder.
class KeptFolders {
public:
    explicit KeptFolders(const Env& env) : areas_(env) {}
    std::optional<std::string> reason(int folderFd) {
        struct stat st {};
        if (::fstat(folderFd, &st) != 0) return std::nullopt;
        const auto key = std::make_pair(st.st_dev, st.st_ino);
        auto at = answers_.find(key);
        if (at == answers_.end()) at = answers_.emplace(key, areas_.reason(folderFd)).first;
        return at->second;
    }

private:
    StorageCleaner::ProtectedAreas areas_;
    std::map<std::pair<dev_t, ino_t>, std::optional<std::string>> answers_;
};

// The folders below the root that a run or an undo moves files in, each opened once (one level at
// a time, as openBelow does) and kept open for the rest of it, with the storage rules' answer for
// it (none without `kept`: only looked in). A folder that could not be opened is tried again by
// the next move into it.
class OpenFolders {
public:
    OpenFolders(int rootFd, const std::string& base, KeptFolders* kept, std::vector<std::string>* created)
        : rootFd_(rootFd), base_(base), kept_(kept), created_(created) {}

    struct Folder {
        int fd = -1;
        int error = 0;
        bool throughLink = false;
        std::optional<std::string> kept;
    };
    // The folder parts[0..count) below the root.
    Folder open(const std::vector<std::string>& parts, size_t count) {
        std::vector<std::string> key(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(count));
        if (auto at = opened_.find(key); at != opened_.end()) return {.fd = at->second.fd.get(), .kept = at->second.kept};
        Walk walk = openBelow(rootFd_, base_, parts, count, created_);
        if (!walk.fd) return {.error = walk.error, .throughLink = walk.throughLink};
        auto kept = kept_ ? kept_->reason(walk.fd.get()) : std::nullopt;
        const int fd = walk.fd.get();
        opened_.emplace(std::move(key), Opened{.fd = std::move(walk.fd), .kept = kept});
        return {.fd = fd, .kept = std::move(kept)};
    }

private:
    struct Opened {
        UniqueFd fd;
        std::optional<std::string> kept;
    };
    int rootFd_;
    const std::string& base_;
    KeptFolders* kept_;
    std::vector<std::string>* created_;
    std::map<std::vector<std::string>, Opened> opened_;
};

// Tells `progress` of the claims a run's or an undo's moves make, as paths below the folder: in the
// run's folder itself, or in the folder of the move under way (`into`).
class ClaimPlaces {
public:
    ClaimPlaces(const std::string& base, int rootFd, const Progress& progress)
        : base_(base), rootFd_(rootFd), progress_(progress),
          watch_([this](int dir, const char* name, const ItemIdentity& made) { told(dir, name, made); }) {}

    // The move under way goes into (or out of) the folder `parts` but the last lead to, open as `fd`.
    void into(int fd, const std::vector<std::string>& parts) {
        fd_ = fd;
        folder_ = base_;
        for (size_t i = 0; i + 1 < parts.size(); ++i) folder_ = join(folder_, parts[i]);
    }

private:
    void told(int dir, const char* name, const ItemIdentity& made) {
        if (!progress_.claimed || made.type() != ItemIdentity::Type::file) return;
        if (dir == rootFd_) progress_.claimed(Claim{.path = join(base_, name), .made = made.asRecorded()});
        else if (dir == fd_) progress_.claimed(Claim{.path = join(folder_, name), .made = made.asRecorded()});
    }

    const std::string& base_;
    int rootFd_;
    const Progress& progress_;
    int fd_ = -1;
    std::string folder_;
    SafeRename::ClaimWatch watch_;
};

} // namespace

bool isScreenCapture(std::string_view base, std::span<const std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return base.starts_with(prefix); });
}

std::optional<FileCategory> classify(std::string_view name) {
    std::string lower = Ascii::lowercased(name);
    std::string_view extension = OrganizerPath::extension(lower);
    if (extension.empty()) return std::nullopt;
    std::string_view base = OrganizerPath::stem(lower);
    const auto& table = FileCategories::byExtension();
    auto it = table.find(std::string(extension));
    if (it == table.end()) return std::nullopt;
    if (it->second == FileCategory::images && isScreenCapture(base, FileCategories::screenshotPrefixes))
        return FileCategory::screenshots;
    if (it->second == FileCategory::videos && isScreenCapture(base, FileCategories::screenRecordingPrefixes))
        return FileCategory::screenRecordings;
    return it->second;
}

std::string monthFolder(Date date) {
    int year = 0, month = 0;
    if (std::isfinite(date)) {
        time_t seconds = static_cast<time_t>(std::floor(date));
        tm parts{};
        if (::localtime_r(&seconds, &parts)) {
            year = parts.tm_year + 1900;
            month = parts.tm_mon + 1;
        }
    }
    return fmt::format("{:04}-{:02}", year, month);
}

std::string uniqueDestination(const std::string& directory, const std::string& name,
                              std::unordered_set<std::string>& taken) {
    return uniqueName(directory, name, taken, [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    });
}

OrganizePlan plan(const std::string& root, OrganizeGrouping grouping, double minimumAge, Date now,
                  const TextOrder::Compare& order, const Env& env) {
    if (auto kept = StorageCleaner::ProtectedAreas(env).reason(root))
        return OrganizePlan{.root = root, .grouping = grouping, .refused = std::move(kept)};
    int error = 0;
    auto items = FolderListing::top(root, error);
    // An unreadable folder is not an empty one: the plan says why it has nothing.
    if (!items) return OrganizePlan{.root = root, .grouping = grouping, .unreadable = errorText(error)};
    return plan(root, std::move(*items), grouping, minimumAge, now, order);
}

OrganizePlan plan(const std::string& root, std::vector<ListedItem> items, OrganizeGrouping grouping,
                  double minimumAge, Date now, const TextOrder::Compare& order) {
    OrganizePlan out{.root = root, .grouping = grouping};
    std::stable_sort(items.begin(), items.end(),
                     [&](const ListedItem& a, const ListedItem& b) { return order(a.name, b.name) < 0; });
    const std::string base = baseOf(root);
    Below below(base, items);
    std::set<std::string> blocked; // relative folders found taken by something else
    std::unordered_set<std::string> taken;
    // Whether a destination is taken, asked of what the listings say.
    auto inUse = [&](const std::string& path) {
        return below.at(std::string_view(path).substr(base.size() + 1)) != Below::What::nothing;
    };

    for (const auto& item : items) {
        const std::string& name = item.name;
        const std::string path = join(base, name);
        const auto& v = item.properties;
        const bool isFolder = v && v->isDirectory;
        const bool isPackage = isFolder && OrganizerLocation::isPackageName(name);
        // A link records no size: what it takes on disk is not a file of the folder.
        const uint64_t bytes = v && !v->isSymlink ? v->allocatedBytes : 0;
        const std::optional<Date> modified = v ? v->modified : std::nullopt;
        auto skip = [&](SkipReason reason) {
            out.skipped.push_back(SkippedItem{.name = name,
                                              .path = path,
                                              .reason = reason,
                                              .bytes = isFolder || isPackage ? std::nullopt
                                                                             : std::optional<uint64_t>(bytes),
                                              .modified = modified});
        };

        if (v && v->isSymlink) {
            skip(SkipReason::symlink);
            continue;
        }
        if (isFolder || isPackage) {
            skip(SkipReason::folder);
            continue;
        }
        // Only regular files move: a FIFO, a socket or a device node is not a document.
        if (v && !v->isRegular) {
            skip(SkipReason::unknownType);
            continue;
        }
        if (FileCategories::inProgress().contains(Ascii::lowercased(OrganizerPath::extension(name)))) {
            skip(SkipReason::inProgress);
            continue;
        }
        auto category = classify(name);
        if (!category) {
            skip(SkipReason::unknownType);
            continue;
        }
        // A date in the future counts as recent too.
        if (modified && now - *modified < minimumAge) {
            skip(SkipReason::recentlyModified);
            continue;
        }

        const std::string title(toString(*category));
        std::vector<std::string> folders{title};
        if (grouping == OrganizeGrouping::kindAndMonth) {
            Date when = v && v->created ? *v->created : modified ? *modified : now;
            folders.push_back(title + "/" + monthFolder(when));
        }
        bool isBlocked = false;
        for (const auto& folder : folders) {
            // A category or month folder that exists as anything but a real folder (a file, or a
            // link that could lead outside the chosen folder) blocks the files meant for it.
            if (!blocked.contains(folder) && below.at(folder) == Below::What::other) blocked.insert(folder);
            if (blocked.contains(folder)) {
                isBlocked = true;
                break;
            }
        }
        if (isBlocked) {
            skip(SkipReason::nameTaken);
            continue;
        }
        const std::string& relativeFolder = folders.back();
        out.moves.push_back(PlannedMove{.source = path,
                                        .category = *category,
                                        .relativeFolder = relativeFolder,
                                        .destination = uniqueName(join(base, relativeFolder), name, taken, inUse),
                                        .bytes = bytes,
                                        .modified = modified,
                                        .listed = v ? std::optional(v->identity) : std::nullopt});
    }
    return out;
}

OrganizeOutcome execute(const OrganizePlan& plan, Date now) { return execute(plan, now, UUID::random()); }

OrganizeJournal intendedJournal(const OrganizePlan& plan, Date now) {
    const std::string base = baseOf(plan.root);
    OrganizeJournal journal{.id = UUID::random(), .date = now, .root = plan.root, .pending = true};
    UniqueFd root(::open(plan.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root) journal.rootIdentity = identityOf(root.get());
    std::set<std::string> seen; // each folder a move needs, looked at once
    for (const auto& move : plan.moves) {
        // As the plan listed it, else as it is now.
        std::optional<ItemIdentity> moved = move.listed;
        const std::string name(OrganizerPath::lastComponent(move.source));
        struct statx st {};
        if (!moved && root && isPlainName(name) && lookAt(root.get(), name.c_str(), st) == 0 && S_ISREG(st.stx_mode))
            moved = ItemIdentity::of(st);
        if (moved) moved = moved->asRecorded();
        journal.moves.push_back(
            MoveRecord{.source = move.source, .destination = move.destination, .moved = moved, .unsure = true});
        const auto parts = componentsInside(base, move.destination);
        if (!parts) continue;
        std::string folder = base;
        for (size_t i = 0; i + 1 < parts->size(); ++i) {
            folder = join(folder, (*parts)[i]);
            struct stat there {};
            if (seen.insert(folder).second && ::lstat(folder.c_str(), &there) != 0 && errno == ENOENT)
                journal.createdDirectories.push_back(folder);
        }
    }
    return journal;
}

OrganizeOutcome execute(const OrganizePlan& plan, Date now, const UUID& id, const Env& env, const Progress& progress) {
    const std::string base = baseOf(plan.root);
    const bool rootIsPlain = !hasDotParts(plan.root);
    int rootError = 0;
    UniqueFd rootFd = rootIsPlain ? openRoot(plan.root, rootError) : UniqueFd();
    KeptFolders kept(env);
    std::vector<std::string> created;
    const std::optional<std::string> keptRoot = rootFd ? kept.reason(rootFd.get()) : std::nullopt;
    // The folder as it is before anything moves: a volume that goes away during the run can't be
    // asked afterwards.
    const auto described = rootFd ? VolumeTraits::describe(rootFd.get()) : std::nullopt;
    const auto rootIdentity = rootFd ? identityOf(rootFd.get(), described) : std::nullopt;
    if (rootFd && !rootIdentity) rootError = errno != 0 ? errno : EIO;
    const auto volume = rootIdentity ? VolumeTraits::learned(rootFd.get()) : nullptr;
    const unsigned leeway = leewayOf(described);

    std::vector<MoveRecord> records;
    std::vector<OrganizerFailure> failures;
    std::vector<std::string> unsure;
    ClaimPlaces places(base, rootFd.get(), progress);

    // The folders are closed again before any is taken away.
    for (OpenFolders folders(rootFd.get(), base, &kept, &created); const auto& move : plan.moves) {
        const std::string name(OrganizerPath::lastComponent(move.source));
        auto fail = [&](std::string reason) { failures.push_back({.name = name, .reason = std::move(reason)}); };

        auto destination = componentsInside(base, move.destination);
        if (!rootIsPlain || !isPlainName(name) || move.source != join(base, name) || !destination) {
            fail(std::string(kOutsideFolder));
            continue;
        }
        if (!rootFd || !rootIdentity) {
            fail(rootError == ENOENT ? std::string(kFileGone) : errorText(rootError));
            continue;
        }
        if (keptRoot) {
            fail(*keptRoot);
            continue;
        }
        struct statx st {};
        if (const int error = lookAt(rootFd.get(), name.c_str(), st, kMoveMask)) {
            fail(error == ENOENT ? std::string(kFileGone) : errorText(error));
            continue;
        }
        if (TreeRemoval::pause) TreeRemoval::pause(TreeRemoval::Moment::looked, rootFd.get(), name.c_str());
        if (!S_ISREG(st.stx_mode)) {
            fail(std::string(kNotAFile));
            continue;
        }
        // Written to or replaced since it was planned: it is not the file the plan showed, and may
        // be one changed a moment ago.
        const ItemIdentity seen = ItemIdentity::of(st);
        if (move.listed && !move.listed->matches(seen, leeway)) {
            fail(std::string(kChangedSince));
            continue;
        }
        const auto parent = folders.open(*destination, destination->size() - 1);
        if (parent.fd < 0) {
            fail(parent.throughLink ? std::string(kFolderIsLink) : errorText(parent.error));
            continue;
        }
        if (parent.kept) {
            fail(*parent.kept);
            continue;
        }
        const std::string& destinationName = destination->back();
        places.into(parent.fd, *destination);
        // Never replaces: a file that appeared at the destination since planning stays untouched.
        // What arrived is judged too: a file put in this one's place at the last moment goes back.
        const auto moved = ChosenMove::moveJudged(*volume, rootFd.get(), name, parent.fd, destinationName,
                                            [&](const ItemIdentity& now, TreeRemoval::Look look) {
                                                return seen.matches(now, leewayAt(look, leeway));
                                            });
        if (moved.changed) {
            fail(std::string(kChangedSince));
            continue;
        }
        if (moved.error) {
            fail(errorText(moved.error));
            if (outcomeUnknown(moved.error)) unsure.push_back(move.source);
            continue;
        }
        records.push_back(MoveRecord{.source = move.source,
                                     .destination = move.destination,
                                     .moved = settled(parent.fd, destinationName.c_str(), st, *volume).asRecorded()});
        if (progress.moved) progress.moved(records.back());
    }

    // With nothing moved there is no journal to take them away again.
    if (records.empty() && unsure.empty())
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            if (auto parts = componentsInside(base, *it)) removeIfEmpty(rootFd.get(), base, *parts);

    OrganizeOutcome outcome{.failures = std::move(failures), .unsure = std::move(unsure)};
    if (!records.empty())
        outcome.journal = OrganizeJournal{.id = id,
                                          .date = now,
                                          .root = plan.root,
                                          .rootIdentity = rootIdentity,
                                          .moves = std::move(records),
                                          .createdDirectories = std::move(created)};
    return outcome;
}

int syncFolder(int folderFd) {
    if (::fsync(folderFd) == 0) return 0;
    // A file system that can't sync a folder writes it back in its own time; waiting on it would
    // keep the run listed for ever.
    return errno == EINVAL || errno == EOPNOTSUPP ? 0 : errno;
}

namespace {

// A run's folder as its path leads now.
struct OpenedRunFolder {
    UniqueFd fd;
    int error = 0;
    std::optional<FolderIdentity> now;
    RunFolder where = RunFolder::here;
};

OpenedRunFolder openRunFolder(const OrganizeJournal& journal) {
    OpenedRunFolder folder;
    if (hasDotParts(journal.root)) return folder;
    folder.fd = openRoot(journal.root, folder.error);
    // The path may lead nowhere now (the folder renamed, its volume unplugged) or elsewhere (a link
    // pointed at another folder, the empty mount point of an unmounted volume): the files there were
    // never this run's, and the run's own wait where they are for the folder to come back.
    folder.now = folder.fd ? identityOf(folder.fd.get(), journal.rootIdentity && journal.rootIdentity->place) : std::nullopt;
    if (folder.fd && journal.rootIdentity && !(folder.now && journal.rootIdentity->sameFolder(*folder.now)))
        folder.where = RunFolder::another;
    else if (!folder.fd && (folder.error == ENOENT || folder.error == ENOTDIR))
        folder.where = RunFolder::gone;
    return folder;
}

// How an undo knows the run's files in its folder as it is now (`opened`), and the claims its
// moves made there, where `claims` says the volume makes them.
struct RecordJudge {
    RecordJudge(const OrganizeJournal& journal, const OpenedRunFolder& opened, bool claims = false)
        : journal_(journal),
          leeway_(journal.rootIdentity && journal.rootIdentity->place ? ItemIdentity::inodeNumber : ItemIdentity::none),
          device_(opened.now && opened.now->folder.inode() ? opened.now->folder.inode()->device : 0),
          claims_(claims) {}

    // Where the volume numbers its files afresh, a file is known by what else it is.
    unsigned leeway() const { return leeway_; }
    // The run's folder is the one at the path, so its file system is the files'.
    bool onDevice(const ItemIdentity& item) const { return item.inode() && item.inode()->device == device_; }
    // Whether what a look saw at one of the record's places is the file the run moved.
    bool isMovedFile(const MoveRecord& record, const struct statx& seen) const {
        const ItemIdentity item = ItemIdentity::of(seen);
        return S_ISREG(seen.stx_mode) && onDevice(item) && record.isMovedFile(item, leeway_, journal_.date, device_);
    }
    // Whether the record knows enough of its file to tell it back at its origin: its inode where
    // numbers last, else its size and times.
    bool tellsAtOrigin(const MoveRecord& record) const {
        if (!record.moved) return false;
        return leeway_ == ItemIdentity::none ? record.moved->inode().has_value()
                                             : record.moved->size() && record.moved->modified();
    }

    // Whether what a look saw at `path` is a claim the journal records there: an empty regular file,
    // the very one made, on the run's folder's volume (its inode, the number left out where numbers
    // don't last, and its times).
    bool isClaim(const std::string& path, const struct statx& seen) const {
        const ItemIdentity item = ItemIdentity::of(seen);
        const auto root = journal_.rootIdentity ? journal_.rootIdentity->folder.inode() : std::nullopt;
        if (!claims_ || !root || !isEmptyFile(seen) || !onDevice(item)) return false;
        return std::any_of(journal_.claims.begin(), journal_.claims.end(), [&](const Claim& claim) {
            const auto inode = claim.made.inode();
            if (claim.path != path || !inode || inode->device != root->device) return false;
            ItemIdentity made = claim.made;
            made.setInode(ItemIdentity::Inode{.device = device_, .number = inode->number});
            return made.matches(item, leeway_);
        });
    }

private:
    const OrganizeJournal& journal_;
    unsigned leeway_;
    uint64_t device_;
    bool claims_;
};

// Whether the journal knows the run's files only by what a copy of their volume shares, their
// sizes and times (FAT and exFAT, FUSE, sshfs: a copy of the stick has them too).
bool toldOnlyAsACopyIs(const OrganizeJournal& journal) {
    return journal.rootIdentity && journal.rootIdentity->place;
}

std::string relativeOf(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : "/") + part;
    return out;
}

// Whether what the run made stands in its folder, as a copy of the stick made before the run can't
// show it, wherever an undo could use up a record (a file at its origin or at its destination).
// Every folder the run made that such a record leads into shows it (a run cut short made them in
// the order its journal lists them, and may not have made the last ones). Where some are missing
// (a copy has none of them; on the stick the user may have put a folder's files back by hand and
// deleted it), the records into the folders that stand judge: one of them a file of the run's
// where the run put it, and more of their files there than back at their origins (of a run cut
// short, up to the last file found there). Asked of the listings, and of that one file.
bool showsTheRun(const OrganizeJournal& journal, const std::string& base, Below& below, OpenFolders& folders,
                 const RecordJudge& judge) {
    auto destinationOf = [&](const MoveRecord& record) { return componentsInside(base, record.destination); };
    auto atDestination = [&](const MoveRecord& record) {
        const auto parts = destinationOf(record);
        return parts && below.at(relativeOf(*parts)) == Below::What::other;
    };
    auto atOrigin = [&](const MoveRecord& record) {
        return below.at(OrganizerPath::lastComponent(record.source)) != Below::What::nothing;
    };
    auto folderStands = [&](const MoveRecord& record) {
        auto parts = destinationOf(record);
        if (!parts || parts->size() < 2) return false;
        parts->pop_back();
        return below.at(relativeOf(*parts)) == Below::What::folder;
    };
    std::vector<const MoveRecord*> atStake;
    for (const auto& record : journal.moves)
        if (atOrigin(record) || atDestination(record)) atStake.push_back(&record);
    if (atStake.empty()) return true;

    bool allMade = true, gap = false, any = false;
    for (const auto& created : journal.createdDirectories) {
        const std::string inside = created + "/";
        if (std::none_of(atStake.begin(), atStake.end(),
                         [&](const MoveRecord* record) { return record->destination.starts_with(inside); }))
            continue;
        const auto parts = componentsInside(base, created);
        const bool made = parts && below.at(relativeOf(*parts)) == Below::What::folder;
        gap = gap || (made && !allMade);
        allMade = allMade && made;
        any = true;
    }
    if (journal.pending && gap) return false;
    if (allMade && any) return true;

    std::vector<const MoveRecord*> judged;
    std::copy_if(atStake.begin(), atStake.end(), std::back_inserter(judged), [&](const MoveRecord* record) {
        return folderStands(*record);
    });
    auto last = judged.rbegin();
    for (; last != judged.rend(); ++last) {
        if (!atDestination(**last)) continue;
        const auto parts = destinationOf(**last);
        const auto parent = folders.open(*parts, parts->size() - 1);
        struct statx seen {};
        if (parent.fd >= 0 && lookAt(parent.fd, parts->back().c_str(), seen) == 0 && judge.isMovedFile(**last, seen))
            break;
    }
    if (last == judged.rend()) return false;
    // The run put them there (the user may have put some back), where on a copy they stand mostly
    // where they were. A run that ended made every move; one cut short got as far as that file.
    int there = 0, back = 0;
    for (auto record = journal.pending ? last : judged.rbegin(); record != judged.rend(); ++record)
        ++(atDestination(**record) ? there : back);
    return there > back;
}

} // namespace

RunFolder runFolder(const OrganizeJournal& journal) {
    OpenedRunFolder opened = openRunFolder(journal);
    if (opened.where != RunFolder::here || !opened.fd || !toldOnlyAsACopyIs(journal)) return opened.where;
    const std::string base = baseOf(journal.root);
    Below below(base, opened.fd.get());
    OpenFolders folders(opened.fd.get(), base, nullptr, nullptr);
    return showsTheRun(journal, base, below, folders, RecordJudge(journal, opened)) ? RunFolder::here
                                                                                     : RunFolder::lookAlike;
}

UndoOutcome undo(const OrganizeJournal& journal, const Env& env, const Sync& sync, const Progress& progress) {
    const std::string base = baseOf(journal.root);
    const bool rootIsPlain = !hasDotParts(journal.root);
    OpenedRunFolder opened = openRunFolder(journal);
    const UniqueFd& rootFd = opened.fd;
    const int rootError = opened.error;
    KeptFolders kept(env);
    // A place the storage rules keep whole is the reason to tell, wherever the path leads.
    const std::optional<std::string> keptRoot = rootFd ? kept.reason(rootFd.get()) : std::nullopt;
    const auto volume =
        rootFd && opened.where == RunFolder::here && !keptRoot ? VolumeTraits::learned(rootFd.get()) : nullptr;
    const bool claims =
        volume && !journal.claims.empty() && makesClaims(*volume, VolumeTraits::describe(rootFd.get()));
    const RecordJudge judge(journal, opened, claims);
    const unsigned leeway = judge.leeway();
    ClaimPlaces places(base, rootFd.get(), progress);
    // The folders below the root that files went back out of, to be synced with it.
    std::set<std::vector<std::string>> left;

    // The folders are closed again before any is synced or taken away.
    std::optional<OpenFolders> folders;
    // What the run's folder holds, read once: through FUSE a look at a name that isn't there is a
    // round trip the daemon pays for with a search of the whole folder.
    std::optional<Below> atOrigins;
    if (volume) {
        folders.emplace(rootFd.get(), base, &kept, nullptr);
        atOrigins.emplace(base, rootFd.get());
    }
    // On a copy of the run's stick nothing is changed, and every record stays for the stick itself.
    RunFolder where = opened.where;
    if (volume && rootIsPlain && toldOnlyAsACopyIs(journal) && !showsTheRun(journal, base, *atOrigins, *folders, judge))
        where = RunFolder::lookAlike;
    const bool away = where != RunFolder::here;
    UndoOutcome outcome{.folder = rootIsPlain && !keptRoot ? where : RunFolder::here};

    for (auto it = journal.moves.rbegin(); it != journal.moves.rend(); ++it) {
        const std::string name(OrganizerPath::lastComponent(it->source));
        // The record stays in the journal until its file is back: what kept it may pass (a
        // permission, a busy file, a folder kept whole for now, a name taken for now).
        auto fail = [&](std::string reason) {
            outcome.failures.push_back({.name = name, .reason = std::move(reason)});
            outcome.retry.insert(outcome.retry.begin(), *it);
        };
        auto refused = [&](int error) { fail(errorText(error)); };
        // A journal is outside input: every path must lie where the run itself would put it.
        auto destination = componentsInside(base, it->destination);
        if (!rootIsPlain || !isPlainName(name) || it->source != join(base, name) || !destination) {
            fail(std::string(kOutsideFolder));
            continue;
        }
        if (keptRoot) {
            fail(*keptRoot);
            continue;
        }
        if (away) {
            fail(std::string(where == RunFolder::lookAlike ? kNotTheRunsVolume : kFolderAway));
            continue;
        }
        if (!rootFd) {
            refused(rootError);
            continue;
        }
        const std::vector<std::string> folder(destination->begin(), destination->end() - 1);
        struct statx origin {};
        bool atOrigin = atOrigins->at(name) != Below::What::nothing && lookAt(rootFd.get(), name.c_str(), origin) == 0;
        // The file the run moved stands at its origin: an earlier undo cut short, or the user, put
        // it back. A run cut short may never have moved it: that is no undo's doing.
        const bool backAlready = atOrigin && judge.tellsAtOrigin(*it) && judge.isMovedFile(*it, origin);
        if (backAlready && !journal.pending) {
            ++outcome.alreadyBack;
            left.insert(folder);
            continue;
        }
        // A run cut short (a crash, a kill, its volume gone) never made some of its planned moves:
        // a file that is not at its destination but still at its source was never moved, and
        // there is nothing to put back.
        const bool neverMoved = journal.pending && atOrigin;
        const auto parent = folders->open(*destination, destination->size() - 1);
        if (parent.fd < 0) {
            if (parent.error == ENOENT && neverMoved) continue;
            if (parent.throughLink || parent.error == ENOENT || parent.error == ENOTDIR) fail(std::string(kMovedSince));
            else refused(parent.error);
            continue;
        }
        if (parent.kept) {
            fail(*parent.kept);
            continue;
        }
        const std::string& destinationName = destination->back();
        struct statx st {};
        int error = lookAt(parent.fd, destinationName.c_str(), st, kMoveMask);
        if (error == 0 && TreeRemoval::pause) TreeRemoval::pause(TreeRemoval::Moment::looked, parent.fd, destinationName.c_str());
        // Only the file the run moved goes back: one put in its place since stays where it is.
        // Judged first, so that no file of the run is ever taken for a claim.
        if (error == 0 && !judge.isMovedFile(*it, st)) {
            // The claim of the run's move of it, cut short before its rename.
            if (!judge.isClaim(it->destination, st) || !takeAwayClaim(*volume, parent.fd, destinationName.c_str(), st)) {
                if (!neverMoved) fail(std::string(kChangedSince));
                continue;
            }
            error = ENOENT;
        }
        if (error != 0) {
            if (error == ENOENT && neverMoved) continue;
            if (error == ENOENT) fail(std::string(kMovedSince));
            else refused(error);
            continue;
        }
        // At the origin, the claim an earlier undo cut short before its rename left for this very
        // file, which is still at its destination.
        if (atOrigin && !backAlready && judge.isClaim(it->source, origin) &&
            takeAwayClaim(*volume, rootFd.get(), name.c_str(), origin))
            atOrigin = false;
        if (atOrigin) {
            fail(std::string(kNameInUse));
            continue;
        }
        places.into(parent.fd, *destination);
        // What arrives is judged too: a file put in this one's place at the last moment goes back.
        const ItemIdentity there = ItemIdentity::of(st);
        const auto moved = ChosenMove::moveJudged(*volume, parent.fd, destinationName, rootFd.get(), name,
                                                  [&](const ItemIdentity& now, TreeRemoval::Look look) {
                                                      return judge.onDevice(now) && there.matches(now, leewayAt(look, leeway));
                                                  });
        if (moved.changed) {
            fail(std::string(kChangedSince));
            continue;
        }
        if (moved.error) {
            // Taken since the folder was read.
            if (moved.error == EEXIST) fail(std::string(kNameInUse));
            else refused(moved.error);
            continue;
        }
        settled(rootFd.get(), name.c_str(), st, *volume);
        ++outcome.restored;
        left.insert(folder);
    }
    folders.reset();

    // Before the caller forgets a record of a file back at its origin, the disk must hold its
    // move: a volume that fails before writing them back would otherwise leave files in category
    // folders that no record leads back from. The renames changed the root and the folders the
    // files left.
    if (outcome.restored > 0 || outcome.alreadyBack > 0) {
        outcome.syncError = sync(rootFd.get());
        for (auto folder = left.begin(); outcome.syncError == 0 && folder != left.end(); ++folder) {
            if (folder->empty()) continue;
            Walk opened = openBelow(rootFd.get(), base, *folder, folder->size(), nullptr);
            if (opened.fd) outcome.syncError = sync(opened.fd.get());
            else if (opened.error != ENOENT) outcome.syncError = opened.error;
        }
    }

    for (auto it = journal.createdDirectories.rbegin(); it != journal.createdDirectories.rend(); ++it) {
        auto parts = componentsInside(base, *it);
        if (!rootIsPlain || !parts) {
            outcome.failures.push_back(
                {.name = std::string(OrganizerPath::lastComponent(*it)), .reason = std::string(kOutsideFolder)});
            continue;
        }
        if (rootFd && !away && !keptRoot) removeIfEmpty(rootFd.get(), base, *parts);
    }
    return outcome;
}

} // namespace quillmere::FileOrganizer
