/*
 * Filters and sorts storage rows and turns ticked rows into removal items. apply drops rows by
 * search text and kind, then orders the rest with stable sorts, leaving text matching and name
 * order to the LocaleRules it is given. plainRules supplies a version of those rules that needs no
 * toolkit. selectedRemovables works on whatever rows it receives, so passing it the result of
 * apply limits removal to rows that passed the filter.
 */
#include "Features/Storage/Files/ListFilter.h"

#include <algorithm>
#include <numeric>

#include "Utilities/Ascii.h"
#include "Utilities/TextOrder.h"

namespace quillmere {

std::string_view toString(SortKey key) {
    switch (key) {
    case SortKey::size: return "Size";
    case SortKey::oldest: return "Last Opened";
    case SortKey::name: return "Name";
    }
    return "Size";
}

// Compares against toString, so the two directions cannot drift apart. "size" in lower case gives
// no key.
std::optional<SortKey> sortKeyFromString(std::string_view text) {
    for (SortKey key : allSortKeys)
        if (toString(key) == text) return key;
    return std::nullopt;
}

const LocaleRules& plainRules() {
    static const LocaleRules rules{
        .contains = [](std::string_view text, std::string_view part) {
            return Ascii::lowercased(text).find(Ascii::lowercased(part)) != std::string::npos;
        },
        .ranks = [](const std::vector<std::string_view>& names) {
            std::vector<size_t> order(names.size());
            std::iota(order.begin(), order.end(), size_t{0});
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t b) { return TextOrder::standard(names[a], names[b]) < 0; });
            // Walks the sorted order and raises the rank only where neighbours differ. For "b",
            // "a", "b" the order is 1, 0, 2 and the ranks are 1, 0, 1.
            std::vector<int> ranks(names.size());
            int rank = 0;
            for (size_t i = 0; i < order.size(); ++i) {
                if (i > 0 && TextOrder::standard(names[order[i - 1]], names[order[i]]) != 0) ++rank;
                ranks[order[i]] = rank;
            }
            return ranks;
        },
        .grouped = [](int64_t count) {
            std::string digits = std::to_string(count < 0 ? -count : count);
            // Works from the right so that earlier positions stay valid after an insertion:
            // 1234567 gets a comma at 4, then at 1, giving 1,234,567.
            for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
            return count < 0 ? "-" + digits : digits;
        }};
    return rules;
}

std::vector<FileRowData> ListFilter::apply(const std::vector<FileRowData>& rows, const LocaleRules& rules) const {
    std::vector<FileRowData> kept;
    kept.reserve(rows.size());
    for (const auto& row : rows) {
        if (!search.empty() && !rules.contains(row.name, search) && !rules.contains(row.subtitle.value_or(""), search))
            continue;
        // An empty optional is unequal to one with a value, which is how rows without a kind fail
        // a kind filter.
        if (kind && row.kind != kind) continue;
        kept.push_back(row);
    }
    switch (sort) {
    case SortKey::size:
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
        break;
    case SortKey::oldest:
        // An undated row sorts as the farthest future, after every dated one.
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
            // Two undated rows compare as neither before the other, which std::stable_sort
            // requires and which keeps their incoming order.
            if (!a.date || !b.date) return a.date.has_value() && !b.date.has_value();
            return *a.date < *b.date;
        });
        break;
    case SortKey::name: {
        // The views point into the rows' own strings, so no row may be moved until the ranks are
        // computed.
        std::vector<std::string_view> names;
        names.reserve(kept.size());
        for (const auto& row : kept) names.push_back(row.name);
        const std::vector<int> ranks = rules.ranks(names);
        std::vector<size_t> order(kept.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ranks[a] < ranks[b]; });
        std::vector<FileRowData> sorted;
        sorted.reserve(kept.size());
        // Each index occurs once in order, so no row is moved from twice.
        for (size_t i : order) sorted.push_back(std::move(kept[i]));
        return sorted;
    }
    }
    return kept;
}

std::vector<StorageKind> kindOptions(const std::vector<FileRowData>& rows) {
    std::vector<StorageKind> kinds;
    for (const auto& row : rows)
        if (row.kind && std::find(kinds.begin(), kinds.end(), *row.kind) == kinds.end()) kinds.push_back(*row.kind);
    std::sort(kinds.begin(), kinds.end(), [](StorageKind a, StorageKind b) { return name(a) < name(b); });
    return kinds;
}

// A row without an identity gets one made from its directory flag alone.
Removable removable(const FileRowData& row) {
    return Removable{.path = row.path, .name = row.name, .bytes = row.bytes, .safe = row.safe, .detail = std::nullopt,
                     .chosen = row.identity.value_or(ItemIdentity::ofType(row.isDirectory))};
}

// The row order decides the order of the items, not the sorted order of the path set.
std::vector<Removable> selectedRemovables(const std::vector<FileRowData>& rows, const std::set<std::string>& selection) {
    std::vector<Removable> items;
    if (selection.empty()) return items;
    for (const auto& row : rows)
        if (row.removable && selection.contains(row.path)) items.push_back(removable(row));
    return items;
}

} // namespace quillmere
