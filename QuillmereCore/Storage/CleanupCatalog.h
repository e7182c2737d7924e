#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Linux/Env.h"
#include "Storage/FolderAccess.h"
#include "Storage/StorageModels.h"
#include "Storage/StorageScanner.h"

namespace quillmere {

// How safe removing a cleanup category's items is; the raw value is the label.
enum class Safety { safe, caution, unsafe };

std::string_view toString(Safety safety);
std::optional<Safety> safetyFromString(std::string_view text);

// An outside tool that cleans a category properly.
struct CleanupCommand {
    std::string title;
    std::vector<std::string> executables; // absolute candidates, most preferred first: PATH's, then known places
    std::vector<std::string> arguments;
    std::string detail;

    bool operator==(const CleanupCommand&) const = default;

    // The first candidate that is an executable file, or absent when the tool isn't installed.
    std::optional<std::string> resolved() const;
};

struct CleanupSource {
    std::optional<std::string> label; // names the source when a category has several
    std::string path;

    bool operator==(const CleanupSource&) const = default;
};

// One well-known place where disposable data piles up.
struct CleanupCategory {
    enum class Group { system, developer, personal };
    // `children`: every entry inside a source is one item; `whole`: each source is one item.
    enum class Mode { children, whole };

    std::string id;
    std::string name;
    std::string symbol;
    Group group = Group::system;
    std::vector<CleanupSource> sources;
    Mode mode = Mode::children;
    std::vector<std::string> excludedPrefixes; // names of children left out
    Safety safety = Safety::safe;
    std::string explanation;
    std::optional<CleanupCommand> command;
    bool isTrash = false;

    // The id is the identity.
    bool operator==(const CleanupCategory& other) const { return id == other.id; }

    // Places the storage model does not scan unprompted.
    bool needsPermission() const;
};

inline constexpr std::array allCleanupGroups{CleanupCategory::Group::system, CleanupCategory::Group::developer,
                                             CleanupCategory::Group::personal};

// The group's heading, also its raw value.
std::string_view toString(CleanupCategory::Group group);
std::optional<CleanupCategory::Group> cleanupGroupFromString(std::string_view text);

// What one category holds now: every item of it, so what its row counts, sizes and offers are
// the same items.
struct CleanupScan {
    std::vector<FolderEntry> entries;
    StorageScanner::Access access = StorageScanner::Access::missing;
    // The volumes holding a source (for the Trash, a volume's Trash) that could not be listed, in
    // mount order.
    std::vector<UnreachedVolume> unreached;

    bool operator==(const CleanupScan&) const = default;

    uint64_t bytes() const;
};

namespace CleanupCatalog {

// The fourteen categories in display order, with their sources under this environment's home
// and XDG folders. Categories with no place on Linux keep their row with no sources.
std::vector<CleanupCategory> make(const Env& env);
// make() of this process's environment, built once.
const std::vector<CleanupCategory>& all();
std::optional<CleanupCategory> category(std::string_view id);
std::optional<CleanupCategory> category(std::string_view id, const std::vector<CleanupCategory>& catalog);

} // namespace CleanupCatalog
} // namespace quillmere

template <>
struct std::hash<quillmere::CleanupCategory> {
    size_t operator()(const quillmere::CleanupCategory& category) const noexcept {
        return std::hash<std::string>{}(category.id);
    }
};
