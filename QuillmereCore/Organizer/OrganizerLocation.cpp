/*
 * Decides whether a folder may be organized and lists the usual folders to offer. A snapshot of
 * the machine (home, user name, mount points, system roots) is taken first; a path is then
 * resolved and put through the rules in a fixed order. The first rule that matches supplies the
 * sentence returned, and no match means the folder may be organized. The candidate list looks only
 * at what exists on disk and does not apply the refusal rules.
 */
#include "Organizer/OrganizerLocation.h"

#include <algorithm>
#include <filesystem>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Aggregation/ProjectMarkers.h"
#include "Organizer/OrganizerRecords.h"
#include "Platform/Linux/HomeFolder.h"
#include "Platform/Linux/MountInfo.h"
#include "Utilities/Ascii.h"

namespace quillmere {

namespace {

constexpr std::string_view kHomeSentence =
    "Organizing your whole home folder would scatter apps and settings. Pick a specific folder.";
constexpr std::string_view kSystemSentence = "This is a system or application folder.";
constexpr std::string_view kVolumeSentence = "Pick a folder inside the volume, not the volume itself.";
constexpr std::string_view kProjectSentence = "This looks like a software project. Moving its files would break it.";
constexpr std::string_view kPackageSentence = "This is a package, not a plain folder.";

// Keeps a lone "/" as it is, so the root does not turn into empty text; "/media/usb//" gives
// "/media/usb".
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Follows links, so a link whose target is gone counts as missing, as does a path that cannot be
// looked up.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string effectiveUserName() {
    struct passwd pw {};
    struct passwd* result = nullptr;
    char buffer[4096];
    // The entry's strings live in the local buffer, so the name is copied out on return. An entry
    // too big for the buffer gives empty text, which switches off the rules that need a user name.
    if (::getpwuid_r(::geteuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_name)
        return result->pw_name;
    return {};
}

} // namespace

bool OrganizerLocation::isPackageName(std::string_view name) {
    auto extension = Ascii::lowercased(OrganizerPath::extension(name));
    return std::find(packageExtensions.begin(), packageExtensions.end(), extension) != packageExtensions.end();
}

// The home entries are plain text joined to `home` as given; where home is reached through a link,
// refusalReason maps them to the real folder.
std::vector<std::string> OrganizerLocation::systemRoots(const std::string& home) {
    std::vector<std::string> roots(kSystemFolders.begin(), kSystemFolders.end());
    // The administrator's home, unless it is home, and the home's settings and caches.
    for (const auto& root : {std::string("/root"), home + "/Library", home + "/.config", home + "/.local",
                             home + "/.cache", home + "/snap"})
        roots.push_back(root);
    return roots;
}

OrganizerLocation::Surroundings OrganizerLocation::Surroundings::current(const Env& env) {
    Surroundings s{.home = env.home, .userName = effectiveUserName(), .protectedAreas = StorageCleaner::ProtectedAreas(env)};
    for (const auto& mount : MountInfo::read()) s.mountPoints.push_back(mount.mountPoint);
    s.systemRoots = OrganizerLocation::systemRoots(env.home);
    return s;
}

std::string OrganizerLocation::resolve(const std::string& path) {
    std::error_code ec;
    // With an error code it reports a failure, such as a loop of links, instead of throwing; the
    // path is then tidied as text alone. Either form can end in "/", which would defeat the exact
    // comparisons in refusalReason.
    auto resolved = std::filesystem::weakly_canonical(path, ec);
    std::string out = ec ? std::filesystem::path(path).lexically_normal().string() : resolved.string();
    return withoutTrailingSlashes(out);
}

std::optional<std::string> OrganizerLocation::refusalReason(const std::string& path, const Surroundings& s) {
    // Asked with the path as given, before any link is resolved.
    if (s.protectedAreas && s.look)
        if (auto kept = s.protectedAreas->reason(path)) return kept;
    const std::string r = s.look ? resolve(path) : RealPath::standardized(path);
    // Home may be given through a link (HOME a link, /home a link to var/home): its real folder
    // is the same home. Without a home, "/" stands for it and every rule holds.
    const HomeFolder home = HomeFolder::of(s.home);
    // A home that is the system's own folder (HOME=/etc) makes nothing in it home: its roots hold.
    const bool isHome = !home.isSystemFolder();
    if (r == "/" || (isHome && (r == home.given || r == home.real))) return std::string(kHomeSentence);

    // What lies in home is judged by home's rules: the roots on the way to it (/var of /var/home)
    // refuse nothing in it. Home's own roots hold where home really is, too.
    const bool inHome = isHome && home.holds(r);
    for (const auto& root : s.systemRoots) {
        // Skips only roots that home itself lies in. A root inside home, such as its .config,
        // still refuses.
        if (inHome && home.isHeldBy(root)) continue;
        // With home given as /home/ana but really /var/home/ana, the root /home/ana/.config has
        // the tail "/.config", so /var/home/ana/.config is refused too. The size test leaves out a
        // root equal to home, whose empty tail would refuse everything in the real home.
        const bool ownRoot = home.linked() && root.size() > home.given.size() && atOrBelow(root, home.given);
        if (atOrBelow(r, root) || (ownRoot && atOrBelow(r, home.real + root.substr(home.given.size()))))
            return std::string(kSystemSentence);
    }

    // The parents of mounted volumes are refused even with nothing mounted there. The match is
    // exact, so folders deeper down go on to the next rules.
    bool volume = r == "/media" || r == "/mnt" ||
                  (!s.userName.empty() && (r == "/media/" + s.userName || r == "/run/media/" + s.userName));
    // Tests for equality, not for lying below, since every path is below some mount point:
    // /mnt/disk is refused, /mnt/disk/Photos is not.
    for (const auto& mountPoint : s.mountPoints)
        volume = volume || (mountPoint != "/" && withoutTrailingSlashes(mountPoint) == r);
    if (volume) return std::string(kVolumeSentence);

    // Needs to look into the folder on disk, so it is left out when `look` is false.
    if (s.look && ProjectMarkers::contains(r)) return std::string(kProjectSentence);

    if (isPackageName(OrganizerPath::lastComponent(r))) return std::string(kPackageSentence);
    return std::nullopt;
}

// Takes a new snapshot at each call, mount table included; to judge many folders, build one and
// use the other overload.
std::optional<std::string> OrganizerLocation::refusalReason(const std::string& path, const Env& env) {
    return refusalReason(path, Surroundings::current(env));
}

std::optional<std::string> OrganizerLocation::screenshotFolder(const UserDirs& dirs) {
    std::string folder = dirs.pictures + "/Screenshots";
    if (isFolder(folder)) return folder;
    return std::nullopt;
}

std::vector<OrganizerLocation> OrganizerLocation::common(const UserDirs& dirs) {
    std::vector<OrganizerLocation> rows{
        {.name = "Downloads", .symbol = "arrow.down.circle", .path = dirs.download},
        {.name = "Desktop", .symbol = "menubar.dock.rectangle", .path = dirs.desktop},
        {.name = "Documents", .symbol = "doc", .path = dirs.documents},
        {.name = "Pictures", .symbol = "photo.on.rectangle", .path = dirs.pictures},
        {.name = "Movies", .symbol = "film", .path = dirs.videos},
        {.name = "Music", .symbol = "music.note.house", .path = dirs.music},
    };
    if (auto screenshots = screenshotFolder(dirs)) {
        // Guards against a second row where one of the user folders is itself set to
        // Pictures/Screenshots. The insert comes before missing rows are erased, so index 2 is
        // still the place after Desktop.
        bool listed = std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.path == *screenshots; });
        if (!listed)
            rows.insert(rows.begin() + 2,
                        OrganizerLocation{.name = "Screenshots folder", .symbol = "camera.viewfinder", .path = *screenshots});
    }
    std::erase_if(rows, [](const OrganizerLocation& row) { return !exists(row.path); });
    return rows;
}

} // namespace quillmere
