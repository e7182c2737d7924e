#pragma once

#include <set>
#include <string>

namespace quillmere {

// What the user interface shows right now.
struct SamplingDemand {
    bool popoverVisible = false;
    bool windowVisible = false;
    std::set<std::string> pages; // registered page keys

    bool operator==(const SamplingDemand&) const = default;

    bool anyUI() const { return popoverVisible || windowVisible; }
    bool has(const std::string& page) const { return pages.count(page) != 0; }
};

} // namespace quillmere
