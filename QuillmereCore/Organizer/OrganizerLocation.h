#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Linux/Env.h"
#include "Storage/StorageCleaner.h"

namespace quillmere {

// A folder the user might organize, and the rules that say which folders may be organized.
struct OrganizerLocation {
    std::string name;
    std::string symbol;
    std::string path; // also the identity
    bool protectedByTCC = false;
    bool isCustom = false;

    bool operator==(const OrganizerLocation&) const = default;
    const std::string& id() const { return path; }

    // What the refusal rules need to know about the machine besides the folder itself.
    struct Surroundings {
        std::string home;
        std::string userName;                 // for /media/<user> and /run/media/<user>
        std::vector<std::string> mountPoints; // every mount point, escapes decoded
        // Folders never organized, nor anything below them, but for home: what lies in home is
        // judged by home's rules, also where the way to it leads through one (/var of /var/home).
        std::vector<std::string> systemRoots;
        // The places the storage rules keep whole; absent: not asked.
        std::optional<StorageCleaner::ProtectedAreas> protectedAreas;
        // False: the folder lies on a volume that may not answer, so it is judged by its path as
        // written alone, links unresolved and nothing in it looked for; the scan, which reads it
        // where it can be left behind, keeps it out of protected places.
        bool look = true;

        // This machine: the user's folders, the effective user's name, /proc/self/mountinfo.
        static Surroundings current(const Env& env);
    };

    // Lower-case extensions of folders that are packages, not plain folders.
    static constexpr std::array<std::string_view, 6> packageExtensions{
        "app", "photoslibrary", "musiclibrary", "framework", "bundle", "xcodeproj"};
    static bool isPackageName(std::string_view name);

    // The roots of the system and of the home's settings and caches, in test order.
    static std::vector<std::string> systemRoots(const std::string& home);

    // A complete sentence saying why the folder must not be organized, or absent when it may be.
    // A place the storage rules keep whole is refused first, so its sentence is the same whether
    // or not the organizer's own rules would be overridden.
    static std::optional<std::string> refusalReason(const std::string& path, const Surroundings& surroundings);
    static std::optional<std::string> refusalReason(const std::string& path, const Env& env);

    // The usual candidates (Downloads, Desktop, screenshots, Documents, Pictures, Movies, Music)
    // from the XDG user folders, those that exist, in that order.
    static std::vector<OrganizerLocation> common(const UserDirs& dirs);
    // Pictures/Screenshots, where desktops save screenshots, when it is a folder.
    static std::optional<std::string> screenshotFolder(const UserDirs& dirs);

    // The symbolic links of a path resolved as far as it exists; the rest is kept, "." and ".."
    // folded away. A path that does not exist resolves to itself.
    static std::string resolve(const std::string& path);
};

} // namespace quillmere
