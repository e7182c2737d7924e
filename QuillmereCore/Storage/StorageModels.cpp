/*
 * Implements path splitting, the derived figures of the storage records and the reading of a
 * volume's capacity. The path helpers work on text alone and don't touch the disk; FileEntry::make
 * relies on them for a missing name. A scan's duplicate saving is the sum over its groups.
 * DiskCapacity::read does ask the system, in the order space, real path, mount table, name.
 */
#include "Storage/StorageModels.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>

#include <fmt/format.h>
#include <sys/random.h>
#include <sys/stat.h>

#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/MountedVolumes.h"
#include "Platform/Linux/PathWalk.h"
#include "Platform/Linux/VolumeNames.h"
#include "Utilities/NameList.h"

namespace quillmere {

std::string didNotAnswer(const std::vector<std::string>& places) {
    return fmt::format("The {} at {} didn't answer", places.size() == 1 ? "volume" : "volumes", NameList::joined(places));
}

namespace StoragePath {

namespace {
// Stops at one character so that "/" and "//" end as "/" and not as empty text.
std::string_view trimmed(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}
} // namespace

std::string lastComponent(std::string_view path) {
    path = trimmed(path);
    if (path == "/") return "/";
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parent(std::string_view path) {
    path = trimmed(path);
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return "";
    if (slash == 0) return "/";
    // The second trim handles doubled slashes: "/a//b" is cut to "/a/" and then to "/a".
    return std::string(trimmed(path.substr(0, slash)));
}

std::string join(std::string_view folder, std::string_view name) {
    std::string out;
    out.reserve(folder.size() + name.size() + 1);
    out.append(folder);
    if (out.empty() || out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

} // namespace StoragePath

std::optional<Date> FileEntry::lastUsed() const {
    if (accessed && modified) return std::max(*accessed, *modified);
    return accessed ? accessed : modified;
}

FileEntry FileEntry::make(std::string path, std::optional<std::string> name, uint64_t bytes,
                          std::optional<Date> modified, std::optional<Date> accessed, StorageKind kind,
                          bool isDirectory, std::optional<std::string> note) {
    // Must run before path is moved below, as lastComponent reads it. The entry's identity stays
    // empty, so chosen() falls back to the type.
    std::string shown = name ? std::move(*name) : StoragePath::lastComponent(path);
    return FileEntry{.path = std::move(path), .name = std::move(shown), .bytes = bytes, .modified = modified,
                     .accessed = accessed, .kind = kind, .isDirectory = isDirectory, .note = std::move(note)};
}

std::string DuplicateGroup::id() const {
    // Each call on an empty group makes a new id, so keep the result if it must be matched later.
    if (!files.empty()) return files.front().path;
    // Only uniqueness matters: a random (version 4) UUID.
    std::array<unsigned char, 16> bytes{};
    // A failed or short read leaves some bytes unfilled, so the fallback overwrites all 16.
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::random_device device;
        for (auto& b : bytes) b = static_cast<unsigned char>(device());
    }
    // The high half of byte 6 becomes 4 and the top two bits of byte 8 become binary 10: 0xAB
    // turns into 0x4B, and 0xFF into 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out += fmt::format("{:02X}", bytes[i]);
    }
    return out;
}

// Each copy's own size is added, not bytesEach: sizes 8192, 8192, 0 and 4096 with the last one
// linked give 8192. A group of one file or none gives 0.
uint64_t DuplicateGroup::reclaimable() const {
    uint64_t sum = 0;
    for (size_t i = 1; i < files.size(); ++i)
        if (!linked.contains(files[i].path)) sum += files[i].bytes;
    return sum;
}

uint64_t ScanResult::duplicateReclaimable() const {
    uint64_t sum = 0;
    for (const auto& group : duplicates) sum += group.reclaimable();
    return sum;
}

std::optional<DiskCapacity> DiskCapacity::read(const std::string& path, const FsRoot& root) {
    auto capacity = path.empty() ? std::nullopt : MountedVolumes::statfs(path);
    if (!capacity) return std::nullopt;

    std::string resolved = path;
    // Links are resolved so that the mount is sought where the data really lies; if that fails,
    // the path is used as given. realpath allocates the text with malloc, hence the free.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    const auto mounts = MountInfo::read(root);
    const MountEntry* holder = MountInfo::holding(mounts, resolved);
    std::string name = holder ? VolumeNames::displayName(holder->mountPoint, holder->source, root) : "";
    if (name.empty()) name = "Startup Disk";

    // Linux has no purgeable space: what is free now is all the system could free.
    return DiskCapacity{.name = std::move(name), .total = capacity->total,
                        .availableForImportantUse = capacity->available, .availableNow = capacity->available,
                        .usedSpace = capacity->used};
}

} // namespace quillmere
