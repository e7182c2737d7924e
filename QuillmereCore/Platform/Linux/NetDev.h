#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Linux/FsRoot.h"

namespace quillmere {

// One interface row of /proc/net/dev.
struct NetDevEntry {
    std::string name;
    uint64_t rxBytes = 0;
    uint64_t txBytes = 0;

    bool operator==(const NetDevEntry&) const = default;
};

namespace NetDev {

// Rows in file order; the two header lines and malformed rows are skipped.
std::vector<NetDevEntry> parse(std::string_view text);
std::vector<NetDevEntry> read(const FsRoot& root = {});

} // namespace NetDev
} // namespace quillmere
