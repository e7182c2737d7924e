#pragma once

#include <string_view>
#include <vector>

namespace quillmere {

// The components of a path, empty ones ("//", a leading or trailing "/") left out; views into it.
inline std::vector<std::string_view> pathComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Whether `path` is `folder` or lies below it; both absolute, without "." or ".." or a trailing "/".
inline bool atOrBelow(std::string_view path, std::string_view folder) {
    if (folder == "/") return path.starts_with('/');
    return path == folder || (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

// What follows the last "/" of a path (all of it when there is none); a view into it.
inline std::string_view lastComponent(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace quillmere
