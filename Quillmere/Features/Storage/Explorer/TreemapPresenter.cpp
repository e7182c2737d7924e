/*
 * Turns a folder's entries into tile rectangles with their texts and click actions, and answers
 * hit tests, menus and arrow keys, keeping no state between calls. tiles() filters the entries,
 * has Treemap::layout() place their sizes and shrinks the results. tileAt() and neighbour() take
 * that vector and return positions in it, which differ from positions in the entries once one is
 * skipped; Tile::entry leads back.
 */
#include "Features/Storage/Explorer/TreemapPresenter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Utilities/Formatters.h"

namespace quillmere::TreemapPresenter {

std::vector<Tile> tiles(const std::vector<FolderEntry>& entries, double width, double height,
                        const std::function<std::string(int64_t)>& grouped) {
    // kept[k] is the entry behind values[k] and rects[k]: sizes 50, 0, 30 give kept {0, 2}.
    // Skipped zeros do not use up the tile limit.
    std::vector<size_t> kept;
    std::vector<double> values;
    for (size_t i = 0; i < entries.size() && kept.size() < kMaxTiles; ++i) {
        if (entries[i].bytes == 0) continue;
        kept.push_back(i);
        values.push_back(static_cast<double>(entries[i].bytes));
    }
    const auto rects = Treemap::layout(values, {.x = 0, .y = 0, .width = width, .height = height});
    std::vector<Tile> out;
    for (size_t k = 0; k < kept.size(); ++k) {
        const Rect& r = rects[k];
        // A 10 × 4 rectangle shrinks to 7 × 1 and is dropped below, as 1 is not above
        // kMinimumTile.
        const Rect shrunk{.x = r.x + kInset, .y = r.y + kInset, .width = r.width - 2 * kInset, .height = r.height - 2 * kInset};
        if (!(shrunk.width > kMinimumTile && shrunk.height > kMinimumTile)) continue;
        const FolderEntry& entry = entries[kept[k]];
        const std::string size = Formatters::storage(entry.bytes);
        std::string tooltip = entry.name + " — " + size;
        if (entry.isDirectory)
            tooltip += " · " + (grouped ? grouped(entry.fileCount) : std::to_string(entry.fileCount)) + " files";
        out.push_back({.entry = kept[k],
                       .rect = shrunk,
                       .color = entry.isRemainder ? Swatch::grey(kRemainderGrey) : swatch(entry.kind),
                       .labels = shrunk.width > kLabelWidth && shrunk.height > kLabelHeight,
                       .nameLines = shrunk.height > kTwoLineHeight ? 2 : 1,
                       .chevron = entry.isBrowsable(),
                       .size = size,
                       .tooltip = std::move(tooltip),
                       .accessibleText = entry.name + ", " + size,
                       .click = entry.isBrowsable() ? Click::open : entry.isRemainder ? Click::none : Click::reveal});
    }
    return out;
}

std::optional<size_t> tileAt(const std::vector<Tile>& tiles, double x, double y) {
    for (size_t i = 0; i < tiles.size(); ++i) {
        const Rect& r = tiles[i].rect;
        // Left and top edges belong to the tile, right and bottom do not. A point in the gap
        // between tiles finds none.
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return i;
    }
    return std::nullopt;
}

std::vector<MenuEntry> menu(const FolderEntry& entry, bool removable) {
    if (entry.isRemainder) return {};
    std::vector<MenuEntry> out;
    // A package is a directory too, but gets no entry for opening it.
    if (entry.isDirectory && !entry.isPackage) out.push_back({.action = MenuAction::open, .title = std::string(kOpenFolder)});
    out.push_back({.action = MenuAction::reveal, .title = std::string(kReveal)});
    if (removable)
        out.push_back({.action = MenuAction::remove, .title = std::string(kRemove), .separatorBefore = true, .destructive = true});
    return out;
}

std::optional<size_t> neighbour(const std::vector<Tile>& tiles, size_t from, Direction direction) {
    if (from >= tiles.size()) return std::nullopt;
    const Rect& a = tiles[from].rect;
    const bool across = direction == Direction::left || direction == Direction::right;
    // How far past the edge a tile lies (the gap between tiles is 2 × kInset), and how much of
    // it lies beside this one.
    const auto distance = [&](const Rect& b) {
        switch (direction) {
        case Direction::right: return b.x - (a.x + a.width);
        case Direction::left: return a.x - (b.x + b.width);
        case Direction::down: return b.y - (a.y + a.height);
        case Direction::up: return a.y - (b.y + b.height);
        }
        return -1.0;
    };
    const auto overlap = [&](const Rect& b) {
        // Positive is the length shared, negative the gap: spans 0–40 and 50–90 give -10.
        return across ? std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y)
                      : std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    };
    const auto offset = [&](const Rect& b) {
        return across ? std::abs((b.y + b.height / 2) - (a.y + a.height / 2)) : std::abs((b.x + b.width / 2) - (a.x + a.width / 2));
    };
    constexpr double kSlack = 0.5;
    std::optional<size_t> best;
    double bestScore = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (i == from) continue;
        const double d = distance(tiles[i].rect);
        // Skips tiles behind the edge, with half a unit of tolerance for rounding.
        if (d < -kSlack) continue;
        // A tile beside this one beats any that is not, nearer first, then the one most in line.
        const double o = overlap(tiles[i].rect);
        // A tile beside this one, 3 away and 20 off centre, scores 3020; one not beside it starts
        // at 1e9. On a tie the earlier tile stays.
        const double score = (o > 0 ? 0 : 1e9 - o * 1e3) + d * 1e3 + offset(tiles[i].rect);
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

std::optional<std::string> afterLeaving(const std::optional<std::string>& hovered, const std::string& left) {
    // If the next tile was entered before this one was left, hovered already names the next and is
    // kept.
    if (hovered == left) return std::nullopt;
    return hovered;
}

} // namespace quillmere::TreemapPresenter
