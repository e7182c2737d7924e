#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Features/Storage/Components/Swatch.h"
#include "Storage/StorageModels.h"
#include "Storage/Treemap.h"

// The space map without widgets: which entries become tiles, where they lie, what each shows and
// what a click or its menu does. TreemapView paints and hit-tests from this.
namespace quillmere::TreemapPresenter {

inline constexpr size_t kMaxTiles = 48;
inline constexpr double kInset = 1.5;         // on every side, so neighbours stand 3 apart
inline constexpr double kMinimumTile = 2;     // smaller tiles leave their space empty
inline constexpr double kLabelWidth = 64;     // labels on tiles wider than this…
inline constexpr double kLabelHeight = 34;    // …and taller than this
inline constexpr double kTwoLineHeight = 60;  // the name may take two lines above this
inline constexpr double kLabelInset = 6;
inline constexpr double kCornerRadius = 6;
inline constexpr double kHoverBrightness = 0.08;
inline constexpr double kRemainderGrey = 0.45;
inline constexpr std::string_view kAccessibleName = "Space map";
inline constexpr std::string_view kOpenFolder = "Open Folder";
inline constexpr std::string_view kReveal = "Show in Files";
inline constexpr std::string_view kRemove = "Remove…";

enum class Click { open, reveal, none };

struct Tile {
    size_t entry = 0; // index into the entries given
    Rect rect;        // already inset
    Swatch color;
    bool labels = false;
    int nameLines = 1;
    bool chevron = false;
    std::string size;
    std::string tooltip;
    std::string accessibleText;
    Click click = Click::none;
    bool operator==(const Tile&) const = default;
};

// Tiles of the first 48 entries with a positive size, laid out over width × height; `grouped`
// writes a file count in the locale's grouping.
std::vector<Tile> tiles(const std::vector<FolderEntry>& entries, double width, double height,
                        const std::function<std::string(int64_t)>& grouped);
// The tile under a point, by index into `tiles`.
std::optional<size_t> tileAt(const std::vector<Tile>& tiles, double x, double y);

enum class MenuAction { open, reveal, remove };
struct MenuEntry {
    MenuAction action = MenuAction::reveal;
    std::string title;
    bool separatorBefore = false;
    bool destructive = false;
    bool operator==(const MenuEntry&) const = default;
};
// Empty for the remainder tile; "Remove…" only when the protection rules let the entry go.
std::vector<MenuEntry> menu(const FolderEntry& entry, bool removable = true);

enum class Direction { left, right, up, down };
// Where an arrow key goes from the tile at `from`: the nearest tile past that edge, those beside
// it across the direction first, so Right from a tall tile reaches the tiles to its right in turn
// of their nearness. Absent at the map's edge.
std::optional<size_t> neighbour(const std::vector<Tile>& tiles, size_t from, Direction direction);

// Hover hand-over: leaving a tile clears the hovered path only while it is still that tile's.
std::optional<std::string> afterLeaving(const std::optional<std::string>& hovered, const std::string& left);

} // namespace quillmere::TreemapPresenter
