#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Storage/StorageModels.h"

namespace quillmere {

// The storage page's tabs; the raw value is the tab's label.
enum class StorageTab { overview, cleanup, files, downloads, documents, explorer };

inline constexpr std::array allStorageTabs{StorageTab::overview,  StorageTab::cleanup,   StorageTab::files,
                                           StorageTab::downloads, StorageTab::documents, StorageTab::explorer};

std::string_view toString(StorageTab tab);
// Exact labels only: "files" and "large files" are no tab.
std::optional<StorageTab> storageTabFromString(std::string_view label);

// One item the user may remove, as a screen shows it.
struct Removable {
    std::string path; // the identity
    std::string name;
    uint64_t bytes = 0;
    bool safe = false; // regenerable: removing it loses nothing of value
    std::optional<std::string> detail;
    // What the row stood for when it was listed; the removal leaves any other item at the path alone.
    ItemIdentity chosen;

    bool operator==(const Removable&) const = default;
    const std::string& id() const { return path; }
};

// What the last removal, Trash emptying or cleanup tool did, or that a removal or an emptying is
// under way, for the page's banner.
struct Outcome {
    std::string message;
    bool isError = false;
    // Done, with something left to see to (what stayed, and why): neither a success nor an error.
    bool isWarning = false;
    bool offersEmptyTrash = false;
    // Still under way: the message says what is being done, and its outcome replaces it.
    bool working = false;

    bool operator==(const Outcome&) const = default;
};

// One line of the page's banner: an action under way, or how one ended. A removal or an emptying
// keeps its line, by its id, from the moment it is confirmed until its own outcome.
struct OutcomeLine {
    uint64_t id = 0;
    Outcome outcome;

    bool operator==(const OutcomeLine&) const = default;
};

} // namespace quillmere
