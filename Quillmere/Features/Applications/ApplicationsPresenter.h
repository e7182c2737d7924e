#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/ApplicationSnapshot.h"

// The applications page's list without widgets: which applications show, in which order, and
// what each row's cells read.
namespace quillmere::ApplicationsPresenter {

inline constexpr std::string_view kSubtitle =
    "Every helper, renderer and background process rolled up under the app that owns it.";
inline constexpr std::string_view kIncludeSystem = "Linux & other users";
inline constexpr std::string_view kSortLabel = "Sort";
inline constexpr std::string_view kFilterPlaceholder = "Filter";
inline constexpr std::string_view kDefaultSort = "memory";
inline constexpr size_t kRowLimit = 200;

struct SortOption {
    std::string_view label;
    std::string_view key;
};
inline constexpr std::array<SortOption, 6> kSorts{{{"Memory", "memory"},
                                                   {"CPU", "cpu"},
                                                   {"Energy", "energy"},
                                                   {"Disk", "disk"},
                                                   {"Network", "network"},
                                                   {"Name", "name"}}};

// How the page compares names: the toolkit's locale-aware, case-insensitive rules, handed in so
// this stays free of the toolkit.
struct TextRules {
    std::function<bool(const std::string& text, const std::string& part)> contains;
    std::function<bool(const std::string& a, const std::string& b)> before;
};

struct Query {
    std::string search; // untrimmed; empty keeps every name
    std::string sort = std::string(kDefaultSort);
    bool includeSystem = false;
};

// The snapshot's applications, filtered and stably sorted (equal values keep the snapshot's
// order); an unknown sort key sorts by memory. Pointers into `applications`.
std::vector<const ApplicationSnapshot*> apps(const std::vector<ApplicationSnapshot>& applications, const Query& query,
                                             const TextRules& rules);

enum Column { application, cpu, memory, energy, diskWrite, netIn, columnCount };
std::string_view header(int column);
inline constexpr int kFigureWidth = 78;

struct Row {
    std::string key;
    std::string name;
    std::optional<std::string> badge; // the process count, from two processes on
    std::string cpu;
    std::string memory;
    std::string energy;
    std::string diskWrite;
    std::string netIn;
    size_t rank = 0; // position in the sorted list
    bool operator==(const Row&) const = default;
};

// One row for each of the first kRowLimit applications.
std::vector<Row> rows(const std::vector<const ApplicationSnapshot*>& apps);

// What a click on the row of `clicked` makes the selection: that key, or none when it was the one
// selected (a second click closes the detail).
std::optional<std::string> clicked(const std::optional<std::string>& selected, const std::string& clicked);

} // namespace quillmere::ApplicationsPresenter
