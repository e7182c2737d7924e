#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Linux/Env.h"
#include "Platform/Linux/FsRoot.h"
#include "Storage/StorageModels.h"
#include "Storage/StorageScanner.h"

// The applications installed outside the package manager, with their sizes on disk: Flatpak
// apps (system and user), AppImages in ~/Applications and the folders of /opt.
namespace quillmere::AppScanner {

struct Candidate {
    std::string path;
    std::string name;
    bool isDirectory = false;
    std::optional<ItemIdentity> identity; // the item itself, a link not followed

    bool operator==(const Candidate&) const = default;
};

// Every application found, in search order: system Flatpak apps, the user's Flatpak apps,
// ~/Applications/*.AppImage, then /opt; by name within each place. `root` moves the system
// places (/var/lib/flatpak, /opt) into a fixture tree.
std::vector<Candidate> candidates(const Env& env = Env::current(), const FsRoot& root = {});

// Every candidate measured in parallel, largest first (equal sizes keep search order). A
// cancelled scan returns the applications measured before the cancellation. Blocks.
std::vector<FileEntry> installed(const StorageScanner::IsCancelled& isCancelled = {}, const Env& env = Env::current(),
                                 const FsRoot& root = {});

// Linux keeps no record of when an application was last opened: always absent.
std::optional<Date> lastUsed(const std::string& path);

} // namespace quillmere::AppScanner
