#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

struct VolumeInfo {
    std::string name;
    std::string mountPoint; // the identity
    std::string fileSystem;
    uint64_t total = 0;
    uint64_t available = 0;
    bool isInternal = false;
    bool isRoot = false;
    bool isEjectable = false;

    bool operator==(const VolumeInfo&) const = default;

    const std::string& id() const { return mountPoint; }
    uint64_t used() const { return available > total ? 0 : total - available; }
    double usedFraction() const { return total == 0 ? 0 : static_cast<double>(used()) / static_cast<double>(total); }
};

struct DiskSnapshot {
    double readBytesPerSec = 0;
    double writeBytesPerSec = 0;
    uint64_t totalRead = 0;
    uint64_t totalWritten = 0;
    std::vector<VolumeInfo> volumes; // root volume first

    bool operator==(const DiskSnapshot&) const = default;

    // The first volume marked as root.
    std::optional<VolumeInfo> root() const;

    static DiskSnapshot empty() { return {}; }
};

} // namespace quillmere
