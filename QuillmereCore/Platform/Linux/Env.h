#pragma once

#include <string>
#include <vector>

namespace quillmere {

// The XDG user folders (~/.config/user-dirs.dirs), with their defaults under home.
struct UserDirs {
    std::string desktop;
    std::string download;
    std::string documents;
    std::string music;
    std::string pictures;
    std::string videos;
    std::string templates;
    std::string publicShare;

    bool operator==(const UserDirs&) const = default;
};

// Home and XDG folders, read from the environment once. Nothing deeper calls getenv.
struct Env {
    std::string home;
    std::string dataHome;   // $XDG_DATA_HOME or home/.local/share
    std::string configHome; // $XDG_CONFIG_HOME or home/.config
    std::string stateHome;  // $XDG_STATE_HOME or home/.local/state
    std::string cacheHome;  // $XDG_CACHE_HOME or home/.cache
    std::string runtimeDir; // $XDG_RUNTIME_DIR, may be empty
    std::string dockerHost; // $DOCKER_HOST, may be empty
    std::vector<std::string> dataDirs; // $XDG_DATA_DIRS or /usr/local/share:/usr/share
    std::vector<std::string> configDirs; // $XDG_CONFIG_DIRS or /etc/xdg
    std::string currentDesktop; // $XDG_CURRENT_DESKTOP, may be empty
    std::vector<std::string> searchPath; // $PATH's absolute folders, or the usual bin folders
    UserDirs userDirs;

    bool operator==(const Env&) const = default;

    // This process's environment, built on first use.
    static const Env& current();
    // Built from explicit values (tests): empty XDG values take their defaults. An absolute home is
    // written plainly, without a trailing or doubled "/" or a "." ("..", which a link may precede, stays).
    static Env make(const std::string& home, const std::string& dataHome = {}, const std::string& configHome = {},
                    const std::string& stateHome = {}, const std::string& cacheHome = {},
                    const std::string& runtimeDir = {}, const std::string& dataDirs = {});

    // Our own data folder: dataHome + "/Quillmere".
    std::string appDataFolder() const { return dataHome + "/Quillmere"; }
};

namespace UserDirsFile {
// Parses user-dirs.dirs text: XDG_<NAME>_DIR="$HOME/…" or "/absolute"; others keep their defaults.
UserDirs parse(const std::string& text, const std::string& home);
}

} // namespace quillmere
