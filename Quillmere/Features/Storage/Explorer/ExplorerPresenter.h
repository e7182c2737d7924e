#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "App/Storage/StorageTypes.h"
#include "Features/Storage/Components/FileRowData.h"
#include "Storage/StorageModels.h"

// The explorer tab without widgets: the root's name, the breadcrumb, the way up, the quick roots,
// the rows of a listing and the texts around them.
namespace quillmere::ExplorerPresenter {

inline constexpr std::string_view kHome = "Home";
inline constexpr std::string_view kRootLabel = "Root";
inline constexpr std::string_view kStartupDisk = "Startup Disk";
inline constexpr std::string_view kHomeFolder = "Home Folder";
inline constexpr std::string_view kAppData = "App Data";
inline constexpr std::string_view kChooseFolder = "Choose Folder…";
inline constexpr std::string_view kChooseMessage = "Choose a folder to explore.";
inline constexpr std::string_view kChoosePrompt = "Explore";
inline constexpr std::string_view kUpTooltip = "Enclosing folder";
inline constexpr std::string_view kRemeasureTooltip = "Re-measure this folder";
inline constexpr std::string_view kRevealTooltip = "Show in Files";
inline constexpr std::string_view kWholeDisk =
    "Scanning the whole disk can take a few minutes. Folders Linux protects are skipped.";
inline constexpr std::string_view kEmpty = "Nothing here, or Linux doesn't let Quillmere read this folder.";
inline constexpr std::string_view kMapCaption =
    "Tile size shows how much space each item uses. Click a folder to open it; right-click for more.";
inline constexpr std::string_view kViewTitle = "View";
inline constexpr std::string_view kMap = "Map";
inline constexpr std::string_view kMapSymbol = "square.grid.3x3.fill";
inline constexpr std::string_view kList = "List";
inline constexpr std::string_view kListSymbol = "list.bullet";
inline constexpr std::string_view kNoMatches = "No matches.";
inline constexpr std::string_view kMoveToTrash = "Move to Trash…";
inline constexpr std::string_view kDateLabel = "Modified";

// "Home" for the home folder, "App Data" for the data folder ($XDG_DATA_HOME), the volume's name
// (or "Startup Disk") for "/", else the last path component.
std::string rootName(const std::string& root, const std::string& home, const std::string& dataHome,
                     const std::optional<std::string>& volume);
// The root menu's label symbol.
std::string_view rootSymbol(const std::string& root);
// The root menu as a screen reader hears it, the picker it is: "Root, " and the root's name.
std::string rootMenuName(const std::string& rootName);

struct Crumb {
    std::string name;
    std::string path;
    bool current = false; // the folder on show: bold, not a link
    bool operator==(const Crumb&) const = default;
};
// From the root to `path`; the root alone when `path` lies outside it.
std::vector<Crumb> crumbs(const std::string& root, const std::string& path, const std::string& name);
// One level up from `path`; none at the root. Outside the root it climbs on to "/".
std::optional<std::string> parent(const std::string& path, const std::string& root);

struct QuickRoot {
    std::string title;
    std::string symbol;
    std::string path; // empty for "Choose Folder…", which asks
    bool separatorBefore = false;
    bool operator==(const QuickRoot&) const = default;
};
std::vector<QuickRoot> quickRoots(const std::string& home, const std::string& dataHome,
                                  const std::optional<std::string>& volume);

// One list row per entry but the remainder; `grouped` writes a count in the locale's grouping.
// A row the protection rules refuse (`removable` false; none: all may go) offers no removal.
std::vector<FileRowData> rows(const std::vector<FolderEntry>& listing, const std::function<std::string(int64_t)>& grouped,
                              const std::function<bool(const std::string&)>& removable = {});
// Every entry of the listing whose path is chosen, hidden rows and the remainder included.
std::vector<Removable> chosenItems(const std::vector<FolderEntry>& listing, const std::set<std::string>& selection);
// What a tile's remove action hands to the model.
Removable removable(const FolderEntry& entry);

struct Summary {
    std::string header; // "1.2 GB in 70 items"
    bool empty = false;
    bool operator==(const Summary&) const = default;
};
Summary summary(const std::vector<FolderEntry>& listing);

// What an empty listing says: the folder's volume didn't answer, or it could not be asked, or
// kEmpty.
std::string emptyMessage(const std::optional<UnreachedVolume>& unreached, const std::string& home);

// The not-listed card: "Measuring ~/Projects…", with the whole-disk note under the root "/".
std::string measuring(const std::string& path, const std::string& home);
bool showsWholeDiskNote(const std::string& root);

} // namespace quillmere::ExplorerPresenter
