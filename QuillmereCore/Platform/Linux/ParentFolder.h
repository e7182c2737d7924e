#pragma once

#include <string>

namespace quillmere {

// The folder that holds path: "/a/b" → "/a", "/a" → "/", "b" → ".".
inline std::string parentFolder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace quillmere
