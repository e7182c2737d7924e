/*
 * Works out the home, XDG and user folders of the process. Env::current() gathers the environment
 * variables once and passes most of them to Env::make(), which fills in defaults and reads
 * user-dirs.dirs through UserDirsFile::parse(). The values make() takes no argument for, such as
 * PATH and DOCKER_HOST, are set on its result afterwards. Path settings that are not absolute are
 * dropped on the way.
 */
#include "Platform/Linux/Env.h"

#include <cstdlib>
#include <sstream>

#include <pwd.h>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"
#include "Utilities/PathComponents.h"
#include "Utilities/TextNumbers.h"

namespace quillmere {

namespace {

std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    // getenv gives null for an unset variable, which must not reach std::string; unset and empty
    // then look the same to callers.
    return v ? std::string(v) : std::string();
}

// XDG values must be absolute; a relative one is ignored as the basedir rules say.
std::string orDefault(const std::string& value, const std::string& fallback) {
    return !value.empty() && value.front() == '/' ? value : fallback;
}

std::vector<std::string> splitPaths(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream stream(text);
    std::string part;
    // Empty and relative parts are dropped: "/usr/bin::bin:/bin" gives "/usr/bin" and "/bin".
    while (std::getline(stream, part, ':'))
        if (!part.empty() && part.front() == '/') out.push_back(part);
    return out;
}

// HOME may be written with a trailing or doubled slash ("/home/u/", "/home/u//"): the same
// folder, and every rule compares paths made from it as text.
std::string plainFolder(const std::string& path) {
    if (!path.starts_with('/')) return path;
    std::string out;
    for (const auto part : pathComponents(path)) {
        if (part == ".") continue;
        out += '/';
        out += part;
    }
    // A path such as "/." leaves nothing once "." is skipped, and an empty result would no longer
    // name the root.
    return out.empty() ? "/" : out;
}

UserDirs defaultUserDirs(const std::string& home) {
    return UserDirs{.desktop = home + "/Desktop",
                    .download = home + "/Downloads",
                    .documents = home + "/Documents",
                    .music = home + "/Music",
                    .pictures = home + "/Pictures",
                    .videos = home + "/Videos",
                    .templates = home + "/Templates",
                    .publicShare = home + "/Public"};
}

} // namespace

UserDirs UserDirsFile::parse(const std::string& text, const std::string& home) {
    // Starting from the defaults means a skipped line or a missing key leaves that folder at its
    // usual place; a key given twice keeps the later value.
    UserDirs dirs = defaultUserDirs(home);
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        std::string_view view = Text::trim(line);
        if (view.empty() || view.front() == '#') continue;
        auto eq = view.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = Text::trim(view.substr(0, eq));
        std::string_view value = Text::trim(view.substr(eq + 1));
        // The size check stops a lone quote from passing as both the opening and the closing one,
        // which would make size() - 2 below wrap round.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        std::string path;
        // With home "/home/u", "$HOME/Bilder" becomes "/home/u/Bilder", and "$HOME/" becomes
        // "/home/u" once the slash is stripped below.
        if (value.starts_with("$HOME")) path = home + std::string(value.substr(5));
        else if (value.starts_with("/")) path = std::string(value);
        else continue;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        // "$HOME/" means the folder is switched off: it falls back to home itself.
        if (key == "XDG_DESKTOP_DIR") dirs.desktop = path;
        else if (key == "XDG_DOWNLOAD_DIR") dirs.download = path;
        else if (key == "XDG_DOCUMENTS_DIR") dirs.documents = path;
        else if (key == "XDG_MUSIC_DIR") dirs.music = path;
        else if (key == "XDG_PICTURES_DIR") dirs.pictures = path;
        else if (key == "XDG_VIDEOS_DIR") dirs.videos = path;
        else if (key == "XDG_TEMPLATES_DIR") dirs.templates = path;
        else if (key == "XDG_PUBLICSHARE_DIR") dirs.publicShare = path;
    }
    return dirs;
}

Env Env::make(const std::string& givenHome, const std::string& dataHome, const std::string& configHome,
              const std::string& stateHome, const std::string& cacheHome, const std::string& runtimeDir,
              const std::string& dataDirs) {
    const std::string home = plainFolder(givenHome);
    Env env;
    env.home = home;
    env.dataHome = orDefault(dataHome, home + "/.local/share");
    env.configHome = orDefault(configHome, home + "/.config");
    env.stateHome = orDefault(stateHome, home + "/.local/state");
    env.cacheHome = orDefault(cacheHome, home + "/.cache");
    // There is no default to fall back on, so a relative value ends up empty, just like a missing
    // one.
    env.runtimeDir = orDefault(runtimeDir, "");
    env.dataDirs = splitPaths(dataDirs);
    if (env.dataDirs.empty()) env.dataDirs = {"/usr/local/share", "/usr/share"};
    env.configDirs = {"/etc/xdg"};
    env.searchPath = {"/usr/local/bin", "/usr/bin", "/bin", "/usr/local/sbin", "/usr/sbin", "/sbin"};
    // Uses the configHome settled above, so this has to follow it. A file that is missing or
    // unreadable gives the default folders.
    auto text = FileRead::file(env.configHome + "/user-dirs.dirs", 64 * 1024);
    env.userDirs = text ? UserDirsFile::parse(*text, home) : defaultUserDirs(home);
    return env;
}

const Env& Env::current() {
    // A function-local static is initialised once even when threads race to it, and later changes
    // to the environment are not seen.
    static const Env env = [] {
        std::string home = envValue("HOME");
        if (home.empty() || home.front() != '/') {
            struct passwd pw {};
            struct passwd* result = nullptr;
            char buffer[4096];
            // getpwuid_r also returns 0 when the user has no entry, leaving result null, so both
            // are checked. pw_dir points into buffer, hence the copy into home before the buffer
            // goes.
            if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir)
                home = result->pw_dir;
        }
        if (home.empty()) home = "/";
        Env env = make(home, envValue("XDG_DATA_HOME"), envValue("XDG_CONFIG_HOME"), envValue("XDG_STATE_HOME"),
                       envValue("XDG_CACHE_HOME"), envValue("XDG_RUNTIME_DIR"), envValue("XDG_DATA_DIRS"));
        // Replaces the usual bin folders from make() only when PATH holds at least one absolute
        // folder.
        if (auto path = splitPaths(envValue("PATH")); !path.empty()) env.searchPath = std::move(path);
        env.dockerHost = envValue("DOCKER_HOST");
        if (auto dirs = splitPaths(envValue("XDG_CONFIG_DIRS")); !dirs.empty()) env.configDirs = std::move(dirs);
        env.currentDesktop = envValue("XDG_CURRENT_DESKTOP");
        return env;
    }();
    return env;
}

} // namespace quillmere
