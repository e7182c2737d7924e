#pragma once

#include <string>

namespace quillmere {

// The folder that holds path: "/a/b" → "/a", "/a" → "/", "b" → ".".
inline std::string parentFolder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name within that folder: "/a/b" → "b", "b" → "b".
inline std::string nameInFolder(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace quillmere
