#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// The folder a Linux reader treats as "/": the real root by default, a fixture tree in tests.
struct FsRoot {
    std::string path = "/";

    // The real machine rather than a fixture tree.
    bool isLive() const { return path.empty() || path == "/"; }

    // root.join("/proc/stat") → "/proc/stat", or "<fixture>/proc/stat".
    std::string join(std::string_view absolute) const {
        if (isLive()) return std::string(absolute);
        std::string out = path;
        if (out.back() == '/') out.pop_back();
        if (!absolute.empty() && absolute.front() != '/') out.push_back('/');
        out.append(absolute);
        return out;
    }
};

} // namespace quillmere
