#include "Organizer/FileOrganizer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Organizer/OrganizerLocation.h"
#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/FileRead.h"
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

std::optional<FolderIdentity> identityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    struct statfs fs {};
    const bool known = ::fstatfs(fd, &fs) == 0;
    FolderIdentity identity{.device = static_cast<uint64_t>(st.st_dev),
                            .inode = static_cast<uint64_t>(st.st_ino),
                            .volume = known ? VolumeTraits::fileSystemId(fs) : 0};
    // The path the open folder really has; without it (no /proc) the numbers judge, as elsewhere.
    if (known && !VolumeTraits::inodeNumbersLast(fs))
        if (auto path = FileRead::link("/proc/self/fd/" + std::to_string(fd)); path && path->starts_with('/'))
            identity.place = FolderIdentity::Place{.path = std::move(*path),
                                                   .fileSystem = static_cast<uint64_t>(fs.f_type)};
    return identity;
}

FileTime fileTime(const struct statx_timestamp& t) { return {.seconds = t.tv_sec, .nanoseconds = t.tv_nsec}; }

// The times of `name` in the folder, never through a link; absent when they can't be read.
std::optional<FileTimes> timesAt(int folderFd, const char* name) {
    struct statx st {};
    if (::statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MTIME | STATX_BTIME, &st) != 0 ||
        !(st.stx_mask & STATX_MTIME))
        return std::nullopt;
    FileTimes times{.modified = fileTime(st.stx_mtime)};
    if (st.stx_mask & STATX_BTIME) times.born = fileTime(st.stx_btime);
    return times;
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

// A category or month folder that exists as anything but a real folder (a file, or a link
// that could lead outside the chosen folder) blocks the files meant for it.
bool isBlockedFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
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
    std::string_view stem = OrganizerPath::stem(name);
    std::string_view extension = OrganizerPath::extension(name);
    std::string candidate = join(directory, name);
    auto inUse = [&](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 || taken.contains(Ascii::lowercased(path));
    };
    for (int n = 2; inUse(candidate); ++n) {
        const std::string number = extension.empty() ? fmt::format(" {}", n) : fmt::format(" {}.{}", n, extension);
        // A name already as long as a name may be gives up the end of its stem for the number, so
        // the plan shows the name the run can really make.
        candidate = join(directory, NameFit::cut(stem, NAME_MAX > number.size() ? NAME_MAX - number.size() : 0) + number);
    }
    taken.insert(Ascii::lowercased(candidate));
    return candidate;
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
    std::set<std::string> blocked; // relative folders found taken by something else
    std::unordered_set<std::string> taken;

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
            if (!blocked.contains(folder) && isBlockedFolder(join(base, folder))) blocked.insert(folder);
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
                                        .destination = uniqueDestination(join(base, relativeFolder), name, taken),
                                        .bytes = bytes,
                                        .modified = modified});
    }
    return out;
}

OrganizeOutcome execute(const OrganizePlan& plan, Date now) { return execute(plan, now, UUID::random()); }

OrganizeJournal intendedJournal(const OrganizePlan& plan, Date now) {
    const std::string base = baseOf(plan.root);
    OrganizeJournal journal{.id = UUID::random(), .date = now, .root = plan.root, .pending = true};
    if (UniqueFd root(::open(plan.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); root)
        journal.rootIdentity = identityOf(root.get());
    std::set<std::string> listed;
    for (const auto& move : plan.moves) {
        struct stat file {};
        const bool regular = ::lstat(move.source.c_str(), &file) == 0 && S_ISREG(file.st_mode);
        journal.moves.push_back(MoveRecord{.source = move.source,
                                           .destination = move.destination,
                                           .inode = regular ? std::optional<uint64_t>(file.st_ino) : std::nullopt,
                                           .times = regular ? timesAt(AT_FDCWD, move.source.c_str()) : std::nullopt,
                                           .size = regular ? std::optional<uint64_t>(file.st_size) : std::nullopt});
        const auto parts = componentsInside(base, move.destination);
        if (!parts) continue;
        std::string folder = base;
        for (size_t i = 0; i + 1 < parts->size(); ++i) {
            folder = join(folder, (*parts)[i]);
            struct stat st {};
            if (::lstat(folder.c_str(), &st) != 0 && errno == ENOENT && listed.insert(folder).second)
                journal.createdDirectories.push_back(folder);
        }
    }
    return journal;
}

OrganizeOutcome execute(const OrganizePlan& plan, Date now, const UUID& id, const Env& env) {
    const std::string base = baseOf(plan.root);
    const bool rootIsPlain = !hasDotParts(plan.root);
    int rootError = 0;
    UniqueFd rootFd = rootIsPlain ? openRoot(plan.root, rootError) : UniqueFd();
    KeptFolders kept(env);

    std::vector<MoveRecord> records;
    std::vector<std::string> created;
    std::vector<OrganizerFailure> failures;

    for (const auto& move : plan.moves) {
        const std::string name(OrganizerPath::lastComponent(move.source));
        auto fail = [&](std::string reason) { failures.push_back({.name = name, .reason = std::move(reason)}); };

        auto destination = componentsInside(base, move.destination);
        if (!rootIsPlain || !isPlainName(name) || move.source != join(base, name) || !destination) {
            fail(std::string(kOutsideFolder));
            continue;
        }
        if (!rootFd) {
            fail(rootError == ENOENT ? std::string(kFileGone) : errorText(rootError));
            continue;
        }
        if (auto reason = kept.reason(rootFd.get())) {
            fail(std::move(*reason));
            continue;
        }
        struct stat st {};
        if (::fstatat(rootFd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(errno == ENOENT ? std::string(kFileGone) : errorText(errno));
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            fail(std::string(kNotAFile));
            continue;
        }
        Walk parent = openBelow(rootFd.get(), base, *destination, destination->size() - 1, &created);
        if (!parent.fd) {
            fail(parent.throughLink ? std::string(kFolderIsLink) : errorText(parent.error));
            continue;
        }
        if (auto reason = kept.reason(parent.fd.get())) {
            fail(std::move(*reason));
            continue;
        }
        // Never replaces: a file that appeared at the destination since planning stays untouched.
        if (int error = SafeRename::move(rootFd.get(), name.c_str(), parent.fd.get(), destination->back().c_str())) {
            fail(errorText(error));
            continue;
        }
        records.push_back(MoveRecord{.source = move.source,
                                     .destination = move.destination,
                                     .inode = st.st_ino,
                                     .times = timesAt(parent.fd.get(), destination->back().c_str()),
                                     .size = static_cast<uint64_t>(st.st_size)});
    }

    // With nothing moved there is no journal to take them away again.
    if (records.empty())
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            if (auto parts = componentsInside(base, *it)) removeIfEmpty(rootFd.get(), base, *parts);

    OrganizeOutcome outcome{.failures = std::move(failures)};
    if (!records.empty())
        outcome.journal = OrganizeJournal{.id = id,
                                          .date = now,
                                          .root = plan.root,
                                          .rootIdentity = identityOf(rootFd.get()),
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
    folder.now = folder.fd ? identityOf(folder.fd.get()) : std::nullopt;
    if (folder.fd && journal.rootIdentity && !(folder.now && journal.rootIdentity->sameFolder(*folder.now)))
        folder.where = RunFolder::another;
    else if (!folder.fd && (folder.error == ENOENT || folder.error == ENOTDIR))
        folder.where = RunFolder::gone;
    return folder;
}

// Whether the file standing at a record's origin is the one the run moved (an undo cut short put
// it back): its inode number, and the times a rename keeps, since a file made after the run may be
// given the number the moved one freed. A record of an older version has no times: a file written
// after its run is not the one it moved. Where inode numbers don't last, the number of the file
// now tells nothing: its size stands in for it.
bool isMovedFile(const struct stat& origin, int rootFd, const char* name, const MoveRecord& record, Date runDate,
                 bool numbersLast) {
    if (!S_ISREG(origin.st_mode)) return false;
    if (numbersLast ? !record.inode || origin.st_ino != *record.inode
                    : !record.times || !record.size || static_cast<uint64_t>(origin.st_size) != *record.size)
        return false;
    if (!record.times) return static_cast<double>(origin.st_mtim.tv_sec) <= runDate;
    const auto times = timesAt(rootFd, name);
    if (!times || times->modified != record.times->modified) return false;
    return !times->born || !record.times->born || *times->born == *record.times->born;
}

} // namespace

RunFolder runFolder(const OrganizeJournal& journal) { return openRunFolder(journal).where; }

UndoOutcome undo(const OrganizeJournal& journal, const Env& env, const Sync& sync) {
    const std::string base = baseOf(journal.root);
    const bool rootIsPlain = !hasDotParts(journal.root);
    OpenedRunFolder opened = openRunFolder(journal);
    const UniqueFd& rootFd = opened.fd;
    const int rootError = opened.error;
    const auto& now = opened.now;
    const bool away = opened.where != RunFolder::here;
    const bool numbersLast = !journal.rootIdentity || !journal.rootIdentity->place;
    KeptFolders kept(env);
    // A place the storage rules keep whole is the reason to tell, wherever the path leads.
    const std::optional<std::string> keptRoot = rootFd ? kept.reason(rootFd.get()) : std::nullopt;
    UndoOutcome outcome{.folder = rootIsPlain && !keptRoot ? opened.where : RunFolder::here};
    // The folders below the root that files went back out of, to be synced with it.
    std::set<std::vector<std::string>> left;

    for (auto it = journal.moves.rbegin(); it != journal.moves.rend(); ++it) {
        const std::string name(OrganizerPath::lastComponent(it->source));
        auto fail = [&](std::string reason) {
            outcome.failures.push_back({.name = name, .reason = std::move(reason)});
        };
        // Something that may pass stopped it (permissions, a busy or locked file, a folder kept
        // whole for now): the record stays worth trying.
        auto keptBack = [&](std::string reason) {
            fail(std::move(reason));
            outcome.retry.insert(outcome.retry.begin(), *it);
        };
        auto refused = [&](int error) { keptBack(errorText(error)); };
        // A journal is outside input: every path must lie where the run itself would put it.
        auto destination = componentsInside(base, it->destination);
        if (!rootIsPlain || !isPlainName(name) || it->source != join(base, name) || !destination) {
            fail(std::string(kOutsideFolder));
            continue;
        }
        if (keptRoot) {
            keptBack(*keptRoot);
            continue;
        }
        if (away) {
            keptBack(std::string(kFolderAway));
            continue;
        }
        if (!rootFd) {
            refused(rootError);
            continue;
        }
        const std::vector<std::string> folder(destination->begin(), destination->end() - 1);
        struct stat origin {};
        const bool atOrigin = ::fstatat(rootFd.get(), name.c_str(), &origin, AT_SYMLINK_NOFOLLOW) == 0;
        // The file the run moved is back already (an undo cut short put it there): restored. The
        // folder is the run's own, so its file system is the file's. A run cut short may never have
        // moved it: that is no restore.
        if (atOrigin && !journal.pending && now && static_cast<uint64_t>(origin.st_dev) == now->device &&
            isMovedFile(origin, rootFd.get(), name.c_str(), *it, journal.date, numbersLast)) {
            ++outcome.restored;
            left.insert(folder);
            continue;
        }
        // A run cut short (a crash, a kill) never made some of its planned moves: a file that is
        // not at its destination but still at its source was never moved, and there is nothing
        // to put back.
        const bool neverMoved = journal.pending && atOrigin;
        Walk parent = openBelow(rootFd.get(), base, *destination, destination->size() - 1, nullptr);
        if (!parent.fd) {
            if (parent.error == ENOENT && neverMoved) continue;
            if (parent.throughLink || parent.error == ENOENT || parent.error == ENOTDIR) fail(std::string(kMovedSince));
            else refused(parent.error);
            continue;
        }
        if (auto reason = kept.reason(parent.fd.get())) {
            keptBack(std::move(*reason));
            continue;
        }
        const char* destinationName = destination->back().c_str();
        struct stat st {};
        if (::fstatat(parent.fd.get(), destinationName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            if (error == ENOENT && neverMoved) continue;
            if (error == ENOENT) fail(std::string(kMovedSince));
            else refused(error);
            continue;
        }
        if (atOrigin) {
            fail(std::string(kNameInUse));
            continue;
        }
        if (int error = SafeRename::move(parent.fd.get(), destinationName, rootFd.get(), name.c_str())) {
            refused(error);
            continue;
        }
        ++outcome.restored;
        left.insert(folder);
    }

    // Before the caller forgets a restored record, the disk must hold its move: a volume that
    // fails before writing them back would otherwise leave files in category folders that no
    // record leads back from. The renames changed the root and the folders the files left.
    if (outcome.restored > 0) {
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
