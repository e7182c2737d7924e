/*
 * Maps a working folder or command-line path to the root of its software project and gives that
 * root a readable name. Paths are first normalised as text, then looked up in a cache, and only a
 * miss climbs the folders in search of a marker. Excluded and remote locations are ruled out
 * before the disk is touched below them, because a stat there could block. The cache is shared
 * under a lock that is released during the climb.
 */
#include "Aggregation/ProjectDetector.h"

#include <array>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "Platform/Linux/DirList.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/MountInfo.h"

namespace quillmere {

namespace {

// Counts the starting folder too: the twelfth folder is still tested, and the climb ends after it.
constexpr int kMaxFolders = 12;
// The number of ancestors above a found root that are tested for ".git".
constexpr int kMaxWidening = 4;

constexpr std::array<std::string_view, 18> kExcludedRoots{
    "/System", "/usr", "/bin", "/sbin", "/private", "/Library", "/Applications", "/opt/homebrew", "/Volumes/Recovery",
    // Kernel, configuration and package-manager folders, where processes run but no project lives.
    "/proc", "/sys", "/dev", "/run", "/etc", "/var", "/boot", "/snap", "/home/linuxbrew"};

// Appended to the home folder after its trailing slashes are removed, so each entry needs its
// leading "/".
constexpr std::array<std::string_view, 19> kExcludedHomeRoots{
    "/Library", "/.Trash", "/.npm",    "/.cache",  "/.bun", "/.cargo",  "/.rustup", "/.pyenv", "/.nvm", "/.local",
    "/.gradle", "/.m2",    "/.vscode", "/.cursor", "/.docker", "/.orbstack", "/.config", "/.var", "/snap"};

// "/a/b" → "/a", "/a" → "/", "/" → "/".
std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    // A single relative component has no parent and gives an empty string.
    if (slash == std::string::npos) return std::string();
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string folderName(const std::string& path) {
    if (path == "/") return path;
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Matches whole components only: root "/usr" covers "/usr" and "/usr/bin" but not "/usrlocal".
bool isUnder(const std::string& path, std::string_view root) {
    return path.size() >= root.size() && std::string_view(path).substr(0, root.size()) == root &&
           (path.size() == root.size() || path[root.size()] == '/');
}

// stat follows symbolic links, so a dangling link counts as absent, as does a path that cannot be
// reached for lack of permission.
bool statExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> remoteMountPoints() {
    std::vector<std::string> points;
    for (const auto& mount : MountInfo::read())
        if (MountInfo::isNetworkOrFuse(mount.fsType) && mount.mountPoint != "/") points.push_back(mount.mountPoint);
    return points;
}

// Length of a line terminator at text[i] (\n \v \f \r, U+0085, U+2028, U+2029), else 0.
size_t terminatorAt(std::string_view text, size_t i) {
    // Callers must pass an index inside the text, as this reads text[i] unchecked.
    char c = text[i];
    if (c == '\n' || c == '\v' || c == '\f' || c == '\r') return 1;
    if (text.substr(i).starts_with("\xC2\x85")) return 2;
    if (text.substr(i).starts_with("\xE2\x80\xA8") || text.substr(i).starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "$" also matches before one line terminator that ends the text.
bool atEnd(std::string_view text, size_t i) {
    return i == text.size() || (i < text.size() && terminatorAt(text, i) == text.size() - i);
}

// v?\d+(\.\d+)+([-+].*)?$
bool isVersion(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && text[i] == 'v') ++i;
    size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == start) return false;
    int groups = 0;
    // A dot counts only with a digit after it, and at least one such group is required: "1.2" is a
    // version, while "18" and "1." are not.
    while (i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1])) {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
        ++groups;
    }
    if (groups == 0) return false;
    if (atEnd(text, i)) return true;
    if (text[i] != '-' && text[i] != '+') return false;
    // After "-" or "+" anything may follow except a line terminator that is not the very end.
    // "1.2.3-beta.1" therefore passes.
    for (++i; i < text.size(); ++i)
        if (size_t t = terminatorAt(text, i)) return i + t == text.size();
    return true;
}

// [0-9a-f]{10,}$
bool isHash(std::string_view text) {
    // Only lower-case hex digits count, so "deadbeef01" with its ten characters passes and
    // "DEADBEEF01" does not.
    size_t i = 0;
    while (i < text.size() && (isDigit(text[i]) || (text[i] >= 'a' && text[i] <= 'f'))) ++i;
    return i >= 10 && atEnd(text, i);
}

} // namespace

ProjectDetector::ProjectDetector(std::string home, FileExists fileExists, ListDirectory listDirectory,
                                 RemoteMounts remoteMounts)
    : home_(std::move(home)),
      fileExists_(fileExists ? std::move(fileExists) : FileExists(statExists)),
      listDirectory_(listDirectory ? std::move(listDirectory) : ListDirectory(DirList::names)),
      remoteMounts_(remoteMounts ? std::move(remoteMounts) : RemoteMounts(remoteMountPoints)) {
    for (auto root : kExcludedRoots) excludedRoots_.emplace_back(root);
    std::string base = home_;
    while (!base.empty() && base.back() == '/') base.pop_back();
    for (auto root : kExcludedHomeRoots) excludedRoots_.push_back(base + std::string(root));
}

// With home "/home/u", "~/a/../b/" becomes "/home/u/b". "~name" is left as it stands, since only
// "~" alone or before "/" is expanded.
std::string ProjectDetector::standardize(std::string_view path, std::string_view home) {
    std::string expanded;
    if (path.starts_with("~") && (path.size() == 1 || path[1] == '/'))
        expanded = std::string(home) + std::string(path.substr(1));
    else
        expanded = std::string(path);

    bool absolute = !expanded.empty() && expanded.front() == '/';
    // The parts are views into expanded, which must stay alive and unchanged until they are joined
    // below.
    std::vector<std::string_view> parts;
    std::string_view rest = expanded;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        // In an absolute path ".." at the top is dropped, so "/../x" gives "/x". A relative path
        // keeps leading ones, so "../x" stays as it is.
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!absolute) parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out.push_back('/');
        out.append(parts[i]);
    }
    return out;
}

// The home folder itself is excluded but not what lies below it, so a stray package.json in the
// home does not turn everything under it into one project.
bool ProjectDetector::isExcluded(const std::string& path, const std::vector<std::string>& remote) const {
    if (path == "/" || path == home_ || path == home_ + "/") return true;
    for (const auto& root : excludedRoots_)
        if (isUnder(path, root)) return true;
    for (const auto& mount : remote)
        if (isUnder(path, mount)) return true;
    return false;
}

std::optional<std::string> ProjectDetector::walk(const std::string& start) const {
    // Read once so that the whole walk judges folders by the same mounts. The exclusion test has
    // to precede the first marker test, which would touch the disk.
    const auto remote = remoteMounts_();
    if (isExcluded(start, remote)) return std::nullopt;

    std::string folder = start;
    std::optional<std::string> found;
    for (int examined = 1; !found; ++examined) {
        for (auto marker : markers) {
            if (fileExists_(folder + "/" + std::string(marker))) {
                found = folder;
                break;
            }
        }
        if (found) break;
        // Xcode projects carry their own names, so they need a listing rather than a fixed marker.
        // Such a folder is returned at once, without the widening below.
        for (const auto& name : listDirectory_(folder))
            if (name.ends_with(".xcodeproj") || name.ends_with(".xcworkspace")) return folder;
        std::string parent = parentOf(folder);
        if (parent == folder || isExcluded(parent, remote) || examined == kMaxFolders) return std::nullopt;
        folder = std::move(parent);
    }

    // A package inside a repository (a monorepo member, a nested manifest) counts as the repository.
    std::string ancestor = parentOf(*found);
    if (ancestor == *found || isExcluded(ancestor, remote)) return found;
    // Only ".git" widens the result, and the nearest ancestor holding it wins. A package.json in
    // /w/repo/packages/a with /w/repo/.git gives /w/repo on the second step. Without a repository
    // the folder found first stands.
    for (int step = 0; step < kMaxWidening; ++step) {
        if (fileExists_(ancestor + "/.git")) return ancestor;
        std::string next = parentOf(ancestor);
        if (next == ancestor || isExcluded(next, remote)) return found;
        ancestor = std::move(next);
    }
    return found;
}

std::optional<std::string> ProjectDetector::projectRoot(const std::string& folder) {
    // Normalising first lets different spellings of a folder share one cache entry.
    const std::string key = standardize(folder, home_);
    {
        std::lock_guard guard(lock_);
        // The stored value may itself be nullopt, which is a remembered "no project" and not a
        // miss.
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    }
    // A relative folder cannot be placed; walking it would test paths under "/".
    std::optional<std::string> root = !key.empty() && key.front() == '/' ? walk(key) : std::nullopt;
    // The lock was free during the walk, so another thread may have stored the same key meanwhile;
    // the later result simply replaces it.
    std::lock_guard guard(lock_);
    cache_.insert_or_assign(key, root);
    return root;
}

std::optional<std::string> ProjectDetector::project(const std::optional<std::string>& cwd,
                                                    const std::optional<std::vector<std::string>>& arguments) {
    if (cwd)
        if (auto root = projectRoot(*cwd)) return root;
    if (!arguments || arguments->size() < 2) return std::nullopt;
    // Options and relative paths are passed over because they do not start with "/". So are system
    // locations and files inside node_modules, which belong to a tool rather than to the project
    // using it.
    for (size_t i = 1; i < arguments->size(); ++i) {
        const std::string& argument = (*arguments)[i];
        if (!argument.starts_with("/") || argument.starts_with("/usr") || argument.starts_with("/opt") ||
            argument.starts_with("/System") || argument.find("/node_modules/") != std::string::npos)
            continue;
        // The argument is taken for a file and the search starts in its folder: "/w/app/server.js"
        // starts at "/w/app".
        if (auto root = projectRoot(parentOf(standardize(argument, home_)))) return root;
    }
    return std::nullopt;
}

std::string ProjectDetector::displayName(const std::string& root) {
    std::string folder = folderName(root);
    if (!isVersion(folder) && !isHash(folder)) return folder;
    if (auto text = FileRead::file(root + "/package.json", 4 << 20)) {
        // Exceptions are switched off, so malformed JSON gives a discarded value that fails
        // is_object and leads to the fallback name.
        auto json = nlohmann::json::parse(*text, nullptr, false);
        if (json.is_object()) {
            auto it = json.find("name");
            if (it != json.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
                return it->get<std::string>();
        }
    }
    // A root of "/w/tool/1.2.3" without a usable package name is shown as "tool 1.2.3".
    return folderName(parentOf(root)) + " " + folder;
}

// Needed for a changed disk to be noticed, since remembered answers, negative ones included, do
// not expire by themselves.
void ProjectDetector::invalidate() {
    std::lock_guard guard(lock_);
    cache_.clear();
}

} // namespace quillmere
