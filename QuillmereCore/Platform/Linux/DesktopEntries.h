#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Linux/Env.h"
#include "Platform/Linux/FsRoot.h"

namespace quillmere {

// The [Desktop Entry] group of one .desktop file, as far as application keys need it.
struct DesktopEntry {
    std::map<std::string, std::string> names; // "" for Name, "de" for Name[de], "pt_BR" for Name[pt_BR]
    std::optional<std::string> tryExec;
    std::optional<std::string> exec;
    std::optional<std::string> icon; // a theme icon name or an absolute file path
    bool hidden = false;
    bool noDisplay = false;

    bool operator==(const DesktopEntry&) const = default;

    // Name[ll_CC], Name[ll], Name for a messages locale such as "de_DE.UTF-8@euro".
    std::optional<std::string> localizedName(std::string_view locale) const;
};

namespace DesktopEntryFile {

// Absent when the text has no [Desktop Entry] group.
std::optional<DesktopEntry> parse(std::string_view text);
std::optional<DesktopEntry> read(const std::string& path);
// The desktop-file id: the path below "applications/" with "/" as "-" and without ".desktop"
// ("/usr/share/applications/kde4/kate.desktop" → "kde4-kate"); else the file name without extension.
std::string idForPath(std::string_view path);
// The program of an Exec line: its first word, quotes and escapes removed.
std::optional<std::string> execProgram(std::string_view exec);

} // namespace DesktopEntryFile

// The desktop entries installed for the user, indexed by desktop id and by the executable they
// start, so a process can be matched to its application. Lookups are safe from any thread.
class DesktopEntries {
public:
    // Folders in precedence order: $XDG_DATA_HOME, $XDG_DATA_DIRS, Flatpak's exports, snapd's.
    explicit DesktopEntries(const Env& env = Env::current(), const FsRoot& root = {});

    const std::vector<std::string>& folders() const { return folders_; }

    // Scans again each folder that appeared, vanished or changed since the last scan (the others
    // keep what they held); otherwise one stat per folder. The first lookup scans.
    void refresh();

    // The file of desktop id "org.gnome.Maps" (first folder wins), or absent.
    std::optional<std::string> pathForId(std::string_view id) const;
    // The entry a systemd cgroup path names: its innermost app unit ("app-….scope", "app-….service",
    // "app-….slice", "snap.….scope") tried as a desktop id.
    std::optional<std::string> pathForCgroup(std::string_view cgroupPath) const;
    // The visible entry whose TryExec, else the program of its Exec line, resolves to this
    // executable. Launchers and interpreters (env, sh, flatpak, python…) never match.
    std::optional<std::string> pathForExecutable(std::string_view executable) const;

    // Desktop ids a cgroup component may stand for, in the order to try; empty for a component
    // that is no app unit.
    static std::vector<std::string> idsForUnit(std::string_view unit);

private:
    struct Index {
        std::unordered_map<std::string, std::string> byId;
        std::unordered_map<std::string, std::string> byExecutable;
    };
    // One entry file of a folder, with the executable it starts when it names one.
    struct Found {
        std::string id;
        std::string file;
        std::optional<std::string> executable;
    };
    using FolderScan = std::shared_ptr<const std::vector<Found>>;
    std::vector<int64_t> folderStamps() const;
    FolderScan scan(const std::string& folder) const;
    static std::shared_ptr<const Index> merge(const std::vector<FolderScan>& scans);
    std::shared_ptr<const Index> current() const;
    void update() const;

    std::vector<std::string> folders_;
    std::vector<std::string> searchPath_;
    mutable std::mutex lock_; // guards index_, scans_ and stamps_
    mutable std::shared_ptr<const Index> index_;
    mutable std::vector<FolderScan> scans_; // one per folder, in folders_ order
    mutable std::vector<int64_t> stamps_;
};

} // namespace quillmere
