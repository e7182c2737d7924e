/*
 * Works out what a file row says, where its parts lie and which part a point falls on, from plain
 * values and without drawing anything. A row's item is turned into texts on one path and into
 * boxes on another; the boxes then serve to find the part under the pointer. The button list feeds
 * the layout, so a button the host does not offer gets no box and cannot be hit. Nothing is kept
 * between calls, so the caller must lay out again when the item, the row's size or the width of
 * the size text changes.
 */
#include "Features/Storage/Components/FileRowPresenter.h"

#include <algorithm>
#include <cmath>

#include "Features/Storage/Components/StorageFormat.h"
#include "Utilities/Formatters.h"

namespace quillmere::FileRowPresenter {

Texts present(const FileRowItem& item, uint64_t maxBytes, bool showKind, Date now) {
    const FileRowData& row = item.row;
    Texts t{.name = row.name, .subtitle = row.subtitle, .size = Formatters::storage(row.bytes)};
    // An absent date gives no line at all, never the dash `ago` writes for it.
    if (row.date) t.dateLine = row.dateLabel + " " + StorageFormat::ago(row.date, now);
    if (showKind && row.kind && *row.kind != StorageKind::other) t.chip = row.kind;
    // Both counts become doubles first, as whole-number division would give 0 for each row below
    // the largest. 50 of 200 bytes gives 0.25, 300 of 200 is held at 1, and a largest size of 0
    // leaves the bar empty.
    t.fraction = maxBytes == 0 ? 0 : std::min(1.0, static_cast<double>(row.bytes) / static_cast<double>(maxBytes));
    t.barColor = swatch(row.kind.value_or(StorageKind::other));
    // The box needs both a tick state and a host that handles toggling; either alone gives no
    // symbol.
    if (item.selected && item.toggles) {
        t.tickSymbol = *item.selected ? "checkmark.circle.fill" : "circle";
        t.tickLabel = (*item.selected ? "Deselect " : "Select ") + row.name;
    }
    return t;
}

bool chipFits(double nameWidth, double chipWidth, double columnWidth) {
    // In a column 150 wide, a chip of 60 and the gap of 8 leave 82, enough for a long name's
    // minimum of 72. At 130 only 62 is left, so the chip goes, unless the name itself needs 62 or
    // less.
    return columnWidth - chipWidth - kChipGap >= std::min(nameWidth, kNameMinimum);
}

bool tinted(const FileRowItem& item, bool hovered) { return hovered || item.selected.value_or(false); }

std::string_view tooltip(Part part) {
    switch (part) {
    case Part::reveal: return "Show in Files";
    case Part::remove: return "Remove\u2026";
    case Part::open: return "Open folder";
    case Part::tick:
    case Part::none: break;
    }
    return {};
}

std::string_view symbol(Part part) {
    switch (part) {
    case Part::reveal: return "magnifyingglass.circle";
    case Part::remove: return "trash";
    case Part::open: return "chevron.right";
    case Part::tick:
    case Part::none: break;
    }
    return {};
}

std::vector<Part> buttons(const FileRowItem& item) {
    std::vector<Part> parts{Part::reveal};
    if (item.removes) parts.push_back(Part::remove);
    if (item.opens) parts.push_back(Part::open);
    return parts;
}

// Fixed parts are placed inwards from both edges and the text column gets what is left. Take width
// 400 and a size text of 60 on a ticked row that can be removed but not opened: tick at 6, icon at
// 32, text from 68; the buttons stand at 348 and 372, the size column runs from 278 to 338, and
// the text ends at 270.
Geometry layout(const FileRowItem& item, double width, double height, double sizeWidth) {
    Geometry g{.height = height};
    const auto centred = [height](double x, double side) { return Box{x, (height - side) / 2, side, side}; };
    double left = kPaddingX;
    if (item.toggles) {
        // A row that cannot be ticked keeps the box's place, so its icon and name stand in line
        // with those of the rows beside it that can.
        if (item.selected) g.tick = centred(left, kTick);
        left += kTick + kSpacing;
    }
    g.icon = centred(left, kIcon);
    left += kIcon + kSpacing;

    double right = width - kPaddingX;
    // Likewise a row the list could not let go keeps the remove button's place (Part::none), so
    // sizes and bars end level with those of the rows beside it.
    std::vector<Part> places = buttons(item);
    // buttons always puts reveal first, so position 1 exists and is where remove would stand.
    if (item.toggles && !item.removes) places.insert(places.begin() + 1, Part::none);
    // The list is never empty, so taking 1 from its unsigned size cannot wrap round.
    const double group = static_cast<double>(places.size()) * kButton + static_cast<double>(places.size() - 1) * kButtonSpacing;
    double x = right - group;
    for (Part part : places) {
        if (part != Part::none) g.buttons.push_back({part, centred(x, kButton)});
        x += kButton + kButtonSpacing;
    }
    right -= group + kSpacing;
    // Rounding up keeps a fractional text width from being cut short, and a negative one counts as
    // 0.
    sizeWidth = std::max(0.0, std::ceil(sizeWidth));
    g.size = {right - sizeWidth, 0, sizeWidth, height};
    right -= sizeWidth + kMinimumGap;
    g.text = {left, 0, std::max(0.0, right - left), height};
    return g;
}

Part hit(const Geometry& geometry, double x, double y) {
    const auto column = [&](const Box& box, double slack) {
        // The right edge is exclusive, so a point belongs to one button at most. With the tick at
        // 6 to 22 and a slack of 4, x from 2 up to but not including 26 ticks the row; the 2
        // pixels between buttons hit nothing.
        return x >= box.x - slack && x < box.x + box.width + slack && y >= 0 && y < geometry.height;
    };
    if (geometry.tick && column(*geometry.tick, 4)) return Part::tick;
    for (const auto& [part, box] : geometry.buttons)
        if (column(box, 0)) return part;
    return Part::none;
}

Part doubleClick(const FileRowItem& item) { return item.opens ? Part::open : Part::reveal; }

std::vector<MenuEntry> menu(const FileRowItem& item) {
    std::vector<MenuEntry> entries{{.action = MenuAction::reveal, .title = "Show in Files"},
                                   {.action = MenuAction::open, .title = "Open"},
                                   {.action = MenuAction::copyPath, .title = "Copy Path"}};
    if (item.opens) entries.push_back({.action = MenuAction::openFolder, .title = "Open Folder", .separatorBefore = true});
    if (item.removes)
        entries.push_back({.action = MenuAction::remove, .title = "Remove\u2026", .separatorBefore = true, .destructive = true});
    return entries;
}

std::string accessibleText(const Texts& texts) {
    std::string text = texts.name + ", " + texts.size;
    if (texts.dateLine) text += ", " + *texts.dateLine;
    return text;
}

} // namespace quillmere::FileRowPresenter
