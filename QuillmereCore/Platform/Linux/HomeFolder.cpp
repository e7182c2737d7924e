/*
 * Turns a path into its plain absolute form by text alone, then finds where it really lies by
 * resolving its longest part that exists and putting the rest back behind it.
 */
#include "Platform/Linux/HomeFolder.h"

#include <vector>

#include "Platform/Linux/PathWalk.h"

namespace quillmere::RealPath {

std::string standardized(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." with nothing before it is dropped, so "/../a" gives "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty()) return "/";
    std::string out;
    for (const auto part : parts) {
        out.push_back('/');
        out.append(part);
    }
    return out;
}

std::string resolved(const std::string& standard, VolumeReach* reach) {
    std::string head = standard;
    std::string tail;
    for (;;) {
        // Walked folder by folder, so a path longer than the kernel takes resolves too.
        if (auto real = PathWalk::real(head, reach)) {
            // The root's own slash would double the one the tail begins with.
            if (*real == "/" && !tail.empty()) return tail;
            return *real + tail;
        }
        if (head == "/") return standard;
        const auto slash = head.rfind('/');
        // With only /home/u existing, "/home/u/new/x" moves "/x", then "/new" into the tail before
        // the head resolves.
        tail = head.substr(slash) + tail;
        head = slash == 0 ? "/" : head.substr(0, slash);
    }
}

} // namespace quillmere::RealPath
