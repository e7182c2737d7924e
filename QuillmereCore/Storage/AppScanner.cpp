/*
 * Finds applications in four places and measures how much disk space each one takes. candidates()
 * lists the folders and builds the list in a fixed search order without measuring anything.
 * installed() takes that list, measures the items in parallel and sorts them by size, with search
 * order deciding between equals. The identity read while listing travels with each item into its
 * final entry.
 */
#include "Storage/AppScanner.h"

#include <algorithm>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "Platform/Linux/DesktopEntries.h"
#include "Platform/Linux/UniqueFd.h"
#include "Storage/ConcurrentLoop.h"
#include "Storage/FolderAccess.h"
#include "Utilities/Ascii.h"

namespace quillmere::AppScanner {

namespace {

struct Child {
    std::string name;
    bool isDirectory = false; // a real folder, not a link to one
    bool isFile = false;      // a regular file, or a link to one
    ItemIdentity identity;
};

// Children of a folder by name, hidden ones left out; empty when it cannot be read.
std::vector<Child> children(const std::string& folder) {
    std::vector<Child> out;
    const UniqueDir dir(::opendir(folder.c_str()));
    if (!dir) return out;
    const int fd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        // This drops the "." and ".." entries as well as the hidden ones.
        if (entry->d_name[0] == '.') continue;
        struct statx seen {};
        // An entry can vanish between readdir and this look; it is skipped and the listing goes
        // on.
        if (lookAt(fd, entry->d_name, seen) != 0) continue;
        Child child{.name = entry->d_name, .isDirectory = S_ISDIR(seen.stx_mode), .identity = ItemIdentity::of(seen)};
        // A link to a regular file counts as the file: only a link is looked at again, followed.
        struct stat target {};
        // fstatat with no flags follows the link. A dangling link makes it fail, so the child
        // counts as neither file nor folder.
        child.isFile = S_ISREG(seen.stx_mode) ||
                       (S_ISLNK(seen.stx_mode) && ::fstatat(fd, entry->d_name, &target, 0) == 0 && S_ISREG(target.st_mode));
        out.push_back(std::move(child));
    }
    // readdir promises no order, so the sort makes results repeatable. It compares bytes: "Zed"
    // comes before "atom".
    std::sort(out.begin(), out.end(), [](const Child& a, const Child& b) { return a.name < b.name; });
    return out;
}

// A Flatpak installation: each app folder, named by the exported desktop entry's Name.
void addFlatpaks(const std::string& installation, std::vector<Candidate>& out) {
    for (const auto& child : children(installation + "/app")) {
        if (!child.isDirectory) continue;
        // The folder name stands in when the desktop entry cannot be read or gives no usable name.
        std::string name = child.name;
        if (auto entry = DesktopEntryFile::read(installation + "/exports/share/applications/" + child.name + ".desktop"))
            if (auto found = entry->names.find(""); found != entry->names.end() && !found->second.empty())
                name = found->second;
        out.push_back({.path = installation + "/app/" + child.name, .name = std::move(name), .isDirectory = true,
                       .identity = child.identity});
    }
}

bool endsWithAppImage(const std::string& name) {
    constexpr std::string_view suffix = ".appimage";
    // Rejects a name that is nothing but the suffix, which would leave an empty title, and keeps
    // the iterator arithmetic below inside the string.
    if (name.size() <= suffix.size()) return false;
    // The suffix is already lower case, so only the characters of the name are lowered.
    return std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<long>(suffix.size()),
                      [](char a, char b) { return a == Ascii::lower(b); });
}

} // namespace

std::vector<Candidate> candidates(const Env& env, const FsRoot& root) {
    std::vector<Candidate> out;
    addFlatpaks(root.join("/var/lib/flatpak"), out);
    addFlatpaks(env.dataHome + "/flatpak", out);
    const std::string appImages = env.home + "/Applications";
    // The 9 cut off below is the length of ".appimage", which endsWithAppImage has just confirmed:
    // "Foo.AppImage" has 12 characters and leaves "Foo".
    for (const auto& child : children(appImages))
        if (child.isFile && endsWithAppImage(child.name))
            out.push_back({.path = appImages + "/" + child.name,
                           .name = child.name.substr(0, child.name.size() - 9),
                           .isDirectory = false,
                           .identity = child.identity});
    const std::string opt = root.join("/opt");
    // Only real folders count here, so a link in /opt that points to a folder is left out.
    for (const auto& child : children(opt))
        if (child.isDirectory)
            out.push_back({.path = opt + "/" + child.name, .name = child.name, .isDirectory = true, .identity = child.identity});
    return out;
}

std::vector<FileEntry> installed(const StorageScanner::IsCancelled& isCancelled, const Env& env, const FsRoot& root) {
    const auto found = candidates(env, root);
    // One slot per candidate, filled by index, so the order in which measurements finish does not
    // affect the result.
    std::vector<std::optional<FileEntry>> slots(found.size());
    std::mutex slotsLock; // guards slots
    ConcurrentLoop::run(found.size(), [&](size_t i) {
        // Returning early leaves the slot empty, and the collecting loop below skips it.
        if (isCancelled && isCancelled()) return;
        const auto totals = StorageScanner::measure(found[i].path, isCancelled, env.home);
        FileEntry entry{.path = found[i].path,
                        .name = found[i].name,
                        .bytes = totals.bytes,
                        .accessed = lastUsed(found[i].path),
                        .kind = StorageKind::applications,
                        .isDirectory = found[i].isDirectory,
                        .identity = found[i].identity};
        // The lock is taken only to store the entry; holding it during the measurement would make
        // the parallel work run one at a time.
        std::lock_guard guard(slotsLock);
        slots[i] = std::move(entry);
    });
    std::vector<FileEntry> out;
    for (auto& slot : slots)
        if (slot) out.push_back(std::move(*slot));
    // The slots were collected in search order and a stable sort keeps it for ties: sizes 5, 9, 5
    // become 9, the first 5, the second 5.
    std::stable_sort(out.begin(), out.end(), [](const FileEntry& a, const FileEntry& b) { return a.bytes > b.bytes; });
    return out;
}

std::optional<Date> lastUsed(const std::string&) { return std::nullopt; }

} // namespace quillmere::AppScanner
