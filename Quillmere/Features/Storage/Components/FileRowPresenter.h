#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Features/Storage/Components/FileRowData.h"
#include "Features/Storage/Components/Swatch.h"

// What a file row shows, where its parts lie and what a click on each does, without widgets.
// The FileRow delegate paints from this and hit-tests with it. Lengths in logical pixels.
namespace quillmere::FileRowPresenter {

inline constexpr double kPaddingX = 6;
inline constexpr double kPaddingY = 7;
inline constexpr double kSpacing = 10;   // between the row's elements
inline constexpr double kTick = 16;      // the tick box's symbol
inline constexpr double kIcon = 26;
inline constexpr double kButton = 22;    // an action button's square
inline constexpr double kButtonSymbol = 16;
inline constexpr double kButtonSpacing = 2;
inline constexpr double kMinimumGap = 8; // before the size column
inline constexpr double kChipGap = 8;    // between the name and its kind chip
inline constexpr double kLineSpacing = 3;  // name, subtitle and bar
inline constexpr double kBarHeight = 3;
inline constexpr double kRestingOpacity = 0.55; // the buttons while the pointer is elsewhere
inline constexpr double kBarOpacity = 0.85;
inline constexpr double kCornerRadius = 8;
inline constexpr double kTintOpacity = 0.06; // the background while hovered or selected

struct Texts {
    std::string name;
    std::optional<std::string> subtitle;
    std::string size;
    std::optional<std::string> dateLine; // the host's label, a space and how long ago
    std::optional<StorageKind> chip;     // the kind chip beside the name
    double fraction = 0;                 // of the size bar, 0…1
    Swatch barColor;
    std::optional<std::string> tickSymbol; // absent: no tick box
    std::string tickLabel;                 // "Select …" or "Deselect …", for assistive technology
    bool operator==(const Texts&) const = default;
};

// `maxBytes` fills the bar; `showKind` allows the chip (never for `other` or no kind).
Texts present(const FileRowItem& item, uint64_t maxBytes, bool showKind, Date now);
inline constexpr double kNameMinimum = 72;
// Whether the kind chip keeps its place beside a name `nameWidth` wide in a column `columnWidth`
// wide: it gives way when it would leave the name less than kNameMinimum (or less than the name
// needs, when shorter), since a name cut to nothing says less than the chip.
bool chipFits(double nameWidth, double chipWidth, double columnWidth);
// The tinted background: while hovered, or whenever the row is selected.
bool tinted(const FileRowItem& item, bool hovered);

enum class Part { none, tick, reveal, remove, open };

std::string_view tooltip(Part part);
std::string_view symbol(Part part);
// The action buttons, left to right: Show in Files always, then Remove… and Open folder when the
// host offers them.
std::vector<Part> buttons(const FileRowItem& item);

struct Box {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
    bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

struct Geometry {
    double height = 0; // the row's
    std::optional<Box> tick;
    Box icon;
    Box text; // the name column: name and chip, subtitle, bar
    Box size; // the size column, its texts right-aligned
    std::vector<std::pair<Part, Box>> buttons;
    bool operator==(const Geometry&) const = default;
};

// The parts of a row `width` × `height` whose size column needs `sizeWidth`.
Geometry layout(const FileRowItem& item, double width, double height, double sizeWidth);
// The clickable part under a point: the tick box and each button take the row's whole height
// in their column, so a click a little above or below still lands.
Part hit(const Geometry& geometry, double x, double y);

// A double click anywhere: open the folder when the host can, else show the item in Files.
Part doubleClick(const FileRowItem& item);

enum class MenuAction { reveal, open, copyPath, openFolder, remove };
struct MenuEntry {
    MenuAction action = MenuAction::reveal;
    std::string title;
    bool separatorBefore = false;
    bool destructive = false;
    bool operator==(const MenuEntry&) const = default;
};
std::vector<MenuEntry> menu(const FileRowItem& item);

// One line for assistive technology: name, size and the date line.
std::string accessibleText(const Texts& texts);

} // namespace quillmere::FileRowPresenter
