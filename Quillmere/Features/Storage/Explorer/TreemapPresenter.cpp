#include "Features/Storage/Explorer/TreemapPresenter.h"

#include "Utilities/Formatters.h"

namespace quillmere::TreemapPresenter {

std::vector<Tile> tiles(const std::vector<FolderEntry>& entries, double width, double height,
                        const std::function<std::string(int64_t)>& grouped) {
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
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return i;
    }
    return std::nullopt;
}

std::vector<MenuEntry> menu(const FolderEntry& entry, bool removable) {
    if (entry.isRemainder) return {};
    std::vector<MenuEntry> out;
    if (entry.isDirectory && !entry.isPackage) out.push_back({.action = MenuAction::open, .title = std::string(kOpenFolder)});
    out.push_back({.action = MenuAction::reveal, .title = std::string(kReveal)});
    if (removable)
        out.push_back({.action = MenuAction::remove, .title = std::string(kRemove), .separatorBefore = true, .destructive = true});
    return out;
}

std::optional<std::string> afterLeaving(const std::optional<std::string>& hovered, const std::string& left) {
    if (hovered == left) return std::nullopt;
    return hovered;
}

} // namespace quillmere::TreemapPresenter
