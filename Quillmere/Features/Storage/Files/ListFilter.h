#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "App/Storage/StorageTypes.h"
#include "Features/Storage/Components/FileRowData.h"
#include "Storage/StorageKind.h"

namespace quillmere {

// The orders a storage file list can be sorted in; the raw value is the sort menu's text.
enum class SortKey { size, oldest, name };

inline constexpr std::array allSortKeys{SortKey::size, SortKey::oldest, SortKey::name};

std::string_view toString(SortKey key);
// Exact raw values only.
std::optional<SortKey> sortKeyFromString(std::string_view text);

// What the user's locale decides about text, handed in so the lists' presenters stay free of the
// toolkit. The widgets pass the toolkit's (FileListLocale::rules()); tests pass plainRules().
struct LocaleRules {
    // Whether `text` holds `part`, upper and lower case equal, accents significant.
    std::function<bool(std::string_view text, std::string_view part)> contains;
    // A rank per name in the Finder-like order (case ignored, digit runs by value); equal names
    // get equal ranks. Ranking all names at once lets the toolkit build each sort key once.
    std::function<std::vector<int>(const std::vector<std::string_view>& names)> ranks;
    // A count with the locale's digit grouping ("1,500").
    std::function<std::string(int64_t)> grouped;
};

// ASCII case folding, TextOrder::standard and "," every three digits: the rules of the tests.
const LocaleRules& plainRules();

// Which rows of a storage file list show, and in which order. Every screen starts from the
// default value.
struct ListFilter {
    std::string search; // untrimmed: a blank searches for a blank
    SortKey sort = SortKey::size;
    std::optional<StorageKind> kind; // rows without a kind never pass a kind filter

    bool operator==(const ListFilter&) const = default;

    // The rows whose name or subtitle holds `search` and whose kind is `kind`, stably sorted:
    // equal rows keep the incoming order, and undated rows come last under `oldest`.
    std::vector<FileRowData> apply(const std::vector<FileRowData>& rows, const LocaleRules& rules = plainRules()) const;
};

// The distinct kinds of `rows` (rows without one ignored), by name in plain character order,
// as the kind menu offers them.
std::vector<StorageKind> kindOptions(const std::vector<FileRowData>& rows);

// One item per row whose path is selected, in the rows' order. Selected paths that match no row
// (hidden by a filter, of another mode, already removed) count for nothing.
std::vector<Removable> selectedRemovables(const std::vector<FileRowData>& rows, const std::set<std::string>& selection);
// The item that removes one row.
Removable removable(const FileRowData& row);

} // namespace quillmere
