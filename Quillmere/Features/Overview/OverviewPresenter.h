#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Page.h"
#include "DesignSystem/Tone.h"
#include "Intelligence/HealthCategory.h"
#include "Intelligence/Insight.h"
#include "Models/SystemSnapshot.h"

// Everything the overview page shows, computed without widgets: the tile grid's arithmetic, the
// tiles' texts, the top applications, the status pill and its detail, the insights bell and the
// device footer.
namespace quillmere::OverviewPresenter {

inline constexpr double kGap = 16;
inline constexpr double kFooterHeight = 104;

// The page's vertical split for a content area of width × height.
struct Layout {
    int tileCount = 0;
    int columns = 1;
    int rows = 1;
    double available = 0;  // height left for the tiles and the applications card
    double tileHeight = 0;
    bool compact = false;  // tiles below 150 take their smaller form
    double gridHeight = 0;
    double appsHeight = 0; // at least 120, even when the page then overflows
    std::vector<int> rowSizes; // tiles per row, top down
    bool operator==(const Layout&) const = default;
};

Layout layout(double width, double height, int tileCount, double gap = kGap, double footerHeight = kFooterHeight);

struct Tile {
    std::string title;
    std::string symbol;
    std::string value;
    std::optional<std::string> caption;
    std::optional<std::string> detail;
    Hue hue = Hue::blue;
    std::string series; // the live series drawn: a LiveKey's name
    std::optional<double> maxValue;
    Page page = Page::overview;
    std::optional<double> progress; // a usage bar instead of the sparkline
    bool tinted = false;
    // The machine has no source for this area: the caption alone says so, in its quiet style,
    // where the figure would be, and there is no chart.
    bool absent = false;
    bool operator==(const Tile&) const = default;
};

// Six tiles, seven with a battery, in display order.
std::vector<Tile> tiles(const SystemSnapshot& snapshot);

struct AppCell {
    std::string key;
    std::string name;
    std::string value;  // memory
    std::string detail; // CPU
    double fraction = 0; // of the largest memory
    bool operator==(const AppCell&) const = default;
};

struct Apps {
    bool collecting = false; // no applications yet
    std::vector<AppCell> cells; // largest memory first, at most the limit
    bool operator==(const Apps&) const = default;
};

// The applications by memory, largest first (equals keep the snapshot's order), cut to `limit`.
Apps apps(const SystemSnapshot& snapshot, size_t limit);

// How the applications card fills a content area of width × height.
struct AppGrid {
    int columns = 1;
    int rowsThatFit = 1;
    size_t capacity = 1; // columns × rows that fit
    bool operator==(const AppGrid&) const = default;
};
AppGrid appGrid(double width, double height);
// The height of each of the rows that `shown` cells use.
double appRowHeight(const AppGrid& grid, double height, size_t shown);

// The header's pill: the worst status of the health categories.
struct Status {
    std::string title;
    Hue hue = Hue::green;
    bool operator==(const Status&) const = default;
};
Status overallStatus(const std::vector<HealthCategory>& health);

struct DetailRow {
    std::string id;
    std::string symbol;
    Hue hue = Hue::orange;
    std::string name;
    std::string label;
    HealthCategory::Status status = HealthCategory::Status::elevated;
    std::vector<std::string> evidence;
    std::optional<Page> destination; // none: the row only closes the popup
    bool operator==(const DetailRow&) const = default;
};

struct StatusDetail {
    std::string heading;
    std::optional<std::string> note; // only when nothing needs attention
    std::vector<DetailRow> rows;     // high first, then elevated, each in the evaluator's order
    bool operator==(const StatusDetail&) const = default;
};
StatusDetail statusDetail(const std::vector<HealthCategory>& health);

struct InsightRow {
    std::string id;
    std::string symbol;
    Hue hue = Hue::secondary;
    std::string title;
    std::string evidence;
    bool operator==(const InsightRow&) const = default;
};

struct Bell {
    std::string symbol;
    Hue hue = Hue::secondary;
    std::string badge; // empty: no badge
    std::string accessibleLabel;
    std::optional<std::string> note; // only without insights
    std::vector<InsightRow> rows;
    bool operator==(const Bell&) const = default;
};
Bell bell(const std::vector<Insight>& insights);

// What the footer knows of the machine beyond the snapshot.
struct Machine {
    std::string osName;
    std::optional<std::string> logo; // the distribution's logo icon name
    bool portable = false;
};

struct Footer {
    std::string machineSymbol;
    std::optional<std::string> logo;
    std::string model;
    std::string detail; // processor, cores, memory
    std::string os;
    std::string uptime;
    bool operator==(const Footer&) const = default;
};
Footer footer(const SystemSnapshot& snapshot, const Machine& machine);

struct QuickAction {
    std::string_view title;
    std::string_view symbol;
    Page page;
};
inline constexpr QuickAction kQuickActions[] = {
    {"Quick Look", "eye", Page::health},
    {"Clean Up", "sparkles", Page::storage},
    {"Boost", "bolt.fill", Page::processes},
    {"Reports", "doc.text", Page::history},
};

// "Opens " + the title of the page.
std::string opensHelp(Page page);
// "Opens " + the tile's title + " details".
std::string tileHint(std::string_view title);

} // namespace quillmere::OverviewPresenter
