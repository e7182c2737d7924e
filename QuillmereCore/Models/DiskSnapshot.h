#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

// Space in use and its share as df reports them (Used, Use%), from a volume's total, what is still
// available to the user and, where the file system tells it, the space in use. The blocks
// reserved for root are neither used nor available; without usedSpace, used is total − available.
namespace VolumeSpace {
uint64_t used(uint64_t total, uint64_t available, std::optional<uint64_t> usedSpace);
// used ÷ (used + available): a volume is full when nothing is left to the user. 0 when both are 0.
double usedFraction(uint64_t total, uint64_t available, std::optional<uint64_t> usedSpace);
} // namespace VolumeSpace

struct VolumeInfo {
    std::string name;
    std::string mountPoint; // the identity
    std::string fileSystem;
    uint64_t total = 0;
    uint64_t available = 0;
    bool isInternal = false;
    bool isRoot = false;
    bool isEjectable = false;
    std::optional<uint64_t> usedSpace; // see VolumeSpace

    bool operator==(const VolumeInfo&) const = default;

    const std::string& id() const { return mountPoint; }
    uint64_t used() const { return VolumeSpace::used(total, available, usedSpace); }
    double usedFraction() const { return VolumeSpace::usedFraction(total, available, usedSpace); }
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
