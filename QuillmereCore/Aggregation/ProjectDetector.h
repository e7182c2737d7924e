#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Aggregation/ProjectMarkers.h"

namespace quillmere {

// Finds the software project a process works in: the first folder at or above its working folder
// (or a file on its command line) that holds a project marker, widened to an enclosing repository.
class ProjectDetector {
public:
    using FileExists = std::function<bool(const std::string&)>;
    using ListDirectory = std::function<std::vector<std::string>(const std::string&)>;
    // Mount points of network and FUSE file systems, where a stat can hang the caller.
    using RemoteMounts = std::function<std::vector<std::string>()>;

    static constexpr const auto& markers = ProjectMarkers::markers;

    // Empty functions take the defaults: stat, readdir (empty when unreadable) and
    // /proc/self/mountinfo, read again before each walk so a new mount is seen.
    explicit ProjectDetector(std::string home, FileExists fileExists = {}, ListDirectory listDirectory = {},
                             RemoteMounts remoteMounts = {});
    ProjectDetector(const ProjectDetector&) = delete;
    ProjectDetector& operator=(const ProjectDetector&) = delete;

    // The working folder's project, else the project of the first usable absolute path among
    // the arguments after the program.
    std::optional<std::string> project(const std::optional<std::string>& cwd,
                                       const std::optional<std::vector<std::string>>& arguments);
    // Memoised, negative answers included.
    std::optional<std::string> projectRoot(const std::string& folder);
    // The folder's name, unless it is a version number or a hash: then package.json's "name",
    // else the parent folder's name and the folder's name.
    static std::string displayName(const std::string& root);
    void invalidate();

    const std::string& home() const { return home_; }

    // "~" expanded to home, "." and empty components dropped, ".." resolved by text, no
    // trailing "/". Lexical only: touching the disk could hang on a network mount.
    static std::string standardize(std::string_view path, std::string_view home);

private:
    bool isExcluded(const std::string& path, const std::vector<std::string>& remote) const;
    std::optional<std::string> walk(const std::string& start) const;

    const std::string home_;
    const FileExists fileExists_;
    const ListDirectory listDirectory_;
    const RemoteMounts remoteMounts_;
    std::vector<std::string> excludedRoots_;
    std::mutex lock_; // guards cache_, held only for the look-up and the store
    std::unordered_map<std::string, std::optional<std::string>> cache_;
};

} // namespace quillmere
