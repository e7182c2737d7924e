/*
 * Turns a system snapshot, health categories, insights and a window size into plain structs of
 * text, colours and numbers, ready for widgets to draw. The functions keep no state of their own
 * between calls, and the returned structs compare with ==, so a caller can skip rebuilding what
 * has not changed. Sizes are worked out in steps: layout() splits the page and sets the
 * applications card's height, appGrid() tells how many cells fit an area, and appRowHeight() how
 * tall their rows become. Missing readings are turned into words, a dash or an empty optional
 * here, so that they don't pass for real figures.
 */
#include "Features/Overview/OverviewPresenter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "DesignSystem/StatusStyle.h"
#include "Utilities/Formatters.h"

namespace quillmere::OverviewPresenter {

namespace {

// The spaces belong to the separator, so callers join parts without adding their own.
constexpr std::string_view kBullet = "  \u2022  ";

// Integer conversion that truncates toward zero, with anything not finite as 0.
int truncated(double value) {
    // The clamp below does not help with NaN, so non-finite values leave first; converting one to
    // int would be undefined.
    if (!std::isfinite(value)) return 0;
    // Clamping to a range that int holds keeps the cast defined for huge inputs. 1899.7 gives 1899
    // and -0.5 gives 0.
    return static_cast<int>(std::clamp(value, -1e9, 1e9));
}

std::string withoutApple(std::string brand) {
    static constexpr std::string_view kApple = "Apple ";
    // The search resumes at the same index because the erase has moved the rest of the text there.
    // Matches anywhere in the brand go, not just a leading one, and a brand without a match comes
    // back as it was.
    for (size_t at = brand.find(kApple); at != std::string::npos; at = brand.find(kApple, at)) brand.erase(at, kApple.size());
    return brand;
}

// "8P + 4E" only where there are two kinds of core: "8P + 0E" on an ordinary processor reads as a fault.
std::string coresPart(const CPUSnapshot& cpu) {
    if (cpu.efficiencyCoreCount > 0) return fmt::format("{}P + {}E", cpu.performanceCoreCount, cpu.efficiencyCoreCount);
    // A logical count of 0 counts as unknown, and the performance core count stands in for it.
    const int64_t cores = cpu.logicalCoreCount > 0 ? cpu.logicalCoreCount : cpu.performanceCoreCount;
    return fmt::format("{} {}", cores, cores == 1 ? "core" : "cores");
}

// "State: Fair  •  Fan 1899 rpm": only what was measured. Without a thermal zone there is no
// state, and no fan reading says nothing about whether the machine has fans.
std::optional<std::string> thermalCaption(const ThermalSnapshot& thermal) {
    std::string caption;
    if (thermal.state) caption = "State: " + std::string(label(*thermal.state));
    // The first fan speaks for the rest, and the separator goes in only when a state precedes it,
    // so a fan alone reads "Fan 1899 rpm".
    if (!thermal.fans.empty())
        caption += fmt::format("{}Fan {} rpm", caption.empty() ? "" : kBullet, truncated(thermal.fans.front().rpm));
    // With neither state nor fan the result is nullopt, not an empty string, so the tile has no
    // caption at all.
    if (caption.empty()) return std::nullopt;
    return caption;
}

} // namespace

// Tiles aim at 55% of the free height and the applications card takes the remainder. At 900 × 700
// with seven tiles and the default gap and footer: 916 / 216 gives 4 columns, so 2 rows; 564 is
// available, each tile gets (310.2 - 16) / 2 = 147.1 and is compact, the grid takes 310.2 and the
// card 253.8.
Layout layout(double width, double height, int tileCount, double gap, double footerHeight) {
    Layout l;
    l.tileCount = std::max(tileCount, 0);
    // One gap is added to the width because n columns have only n - 1 gaps between them. A column
    // therefore needs 200 px plus its gap, and a very narrow page still gets one.
    l.columns = std::clamp(truncated((gap + width) / (gap + 200)), 1, 4);
    // Rounds up, so a partly filled row counts. Without tiles there is still one row, which keeps
    // the divisions by rows below valid.
    l.rows = std::max(1, (l.tileCount + l.columns - 1) / l.columns);
    l.available = height - footerHeight - 2 * gap;
    // The gaps between rows come off before the division. The limits can pull the tiles away from
    // the 55% share, which is why gridHeight is computed from the clamped height and not from the
    // share.
    l.tileHeight = std::clamp((l.available * 0.55 - gap * (l.rows - 1)) / l.rows, 96.0, 190.0);
    l.compact = l.tileHeight < 150;
    l.gridHeight = gap * (l.rows - 1) + l.tileHeight * l.rows;
    l.appsHeight = std::max(l.available - l.gridHeight, 120.0);
    // Rows are cut by ceil(tiles / rows), not by the column count, so they stay balanced.
    const int perRow = std::max(1, (l.tileCount + l.rows - 1) / l.rows);
    // Six tiles in four columns need two rows, so perRow is 3 and the rows are 3 and 3 instead of
    // 4 and 2. Seven tiles give 4 and 3. No tiles leave rowSizes empty.
    for (int left = l.tileCount; left > 0; left -= perRow) l.rowSizes.push_back(std::min(perRow, left));
    return l;
}

// Builds the tiles in display order, so moving a push_back moves a tile. The designated
// initializers must follow the order of Tile's fields, and a field left out keeps its default,
// which is how a tile goes without a caption, a progress bar or a chart maximum.
std::vector<Tile> tiles(const SystemSnapshot& s) {
    std::vector<Tile> out;
    // A reading that failed this tick shows as unavailable, never as 0.
    if (const auto& cpu = s.cpu) {
        out.push_back({.title = "CPU", .symbol = "cpu", .value = Formatters::percent(cpu->usage, 0),
                       .caption = withoutApple(cpu->brand) + std::string(kBullet) + coresPart(*cpu),
                       .detail = fmt::format("User {}{}System {}{}Load {:.2f}", Formatters::percent(cpu->user, 0), kBullet,
                                             Formatters::percent(cpu->system, 0), kBullet, cpu->loadAverage[0]),
                       .hue = Hues::cpu, .series = "cpu", .maxValue = 1.0, .page = Page::cpu});
    } else {
        // Series, hue, maximum and page match the branch above, so a failed reading changes the
        // texts but not what the tile draws or opens.
        out.push_back({.title = "CPU", .symbol = "cpu", .value = std::string(StatusStyle::kUnavailable), .hue = Hues::cpu, .series = "cpu",
                       .maxValue = 1.0, .page = Page::cpu});
    }

    if (const auto& memory = s.memory) {
        // The caption starts with "of" because it continues the value: the used amount, then the
        // total and the pressure label.
        out.push_back({.title = "Memory", .symbol = "memorychip", .value = Formatters::bytes(memory->used),
                       .caption = fmt::format("of {}{}{}", Formatters::bytes(memory->total), kBullet, label(memory->pressure)),
                       .hue = Hues::memory, .series = "memUsed", .page = Page::memory, .progress = memory->usedFraction()});
    } else {
        out.push_back({.title = "Memory", .symbol = "memorychip", .value = std::string(StatusStyle::kUnavailable), .hue = Hues::memory,
                       .series = "memUsed", .page = Page::memory});
    }

    // A whole area the machine lacks is said in the caption's quiet style, not as a figure.
    if (s.gpu.isAbsent()) {
        // The value stays empty here, since absent tells the tile to put the caption in its place.
        // This differs from a card that exists but reports no utilization, which keeps its name
        // and shows the value as unavailable.
        out.push_back({.title = "GPU", .symbol = "rectangle.3.group", .caption = "No graphics card found", .hue = Hues::gpu,
                       .series = "gpu", .maxValue = 1.0, .page = Page::gpu, .absent = true});
    } else {
        out.push_back({.title = "GPU", .symbol = "rectangle.3.group",
                       .value = s.gpu.utilization ? Formatters::percent(*s.gpu.utilization, 0) : std::string(StatusStyle::kUnavailable),
                       .caption = s.gpu.name, .hue = Hues::gpu, .series = "gpu", .maxValue = 1.0, .page = Page::gpu});
    }

    // Root may be missing; the value is then a dash while the read and write rates still show.
    // Otherwise the value is the free space, and the caption's leading "free" completes it.
    const auto root = s.disk.root();
    // Disk rates stay in bytes whatever unit the user chose for network rates.
    out.push_back({.title = "Disk", .symbol = "internaldrive",
                   .value = root ? Formatters::storage(root->available) : std::string("\u2014"),
                   .caption = fmt::format("free{}R: {}  W: {}", kBullet, Formatters::rate(s.disk.readBytesPerSec, RateUnit::bytes),
                                          Formatters::rate(s.disk.writeBytesPerSec, RateUnit::bytes)),
                   .hue = Hues::disk, .series = "diskWrite", .page = Page::disk, .tinted = true});

    out.push_back({.title = "Network", .symbol = "globe", .value = "\u2193 " + Formatters::rate(s.network.inRate),
                   .caption = "\u2191 " + Formatters::rate(s.network.outRate), .hue = Hues::networkIn, .series = "netIn",
                   .page = Page::network});

    if (s.thermal.isAbsent()) {
        out.push_back({.title = "Thermal", .symbol = "thermometer.medium", .caption = "No temperature sensors found",
                       .hue = Hues::thermal, .series = "cpuTemp", .page = Page::thermal, .absent = true});
    } else {
        out.push_back({.title = "Thermal", .symbol = "thermometer.medium",
                       .value = Formatters::temperature(s.thermal.cpuTemperature), .caption = thermalCaption(s.thermal),
                       .hue = Hues::thermal, .series = "cpuTemp", .page = Page::thermal});
    }

    const BatterySnapshot& battery = s.battery;
    // A machine without a battery gets no tile, unlike the GPU and thermal areas, which say that
    // they are absent. The tile count therefore varies, and layout() has to be given the actual
    // one.
    if (battery.isPresent) {
        std::string caption(toString(battery.state));
        if (battery.healthPercent) caption += fmt::format("{}health {}%", kBullet, *battery.healthPercent);
        // The cast comes before the division so that it is done in floating point: 80 percent
        // gives 0.8.
        out.push_back({.title = "Battery", .symbol = "battery.100percent", .value = fmt::format("{}%", battery.percent),
                       .caption = std::move(caption), .hue = Hues::battery, .series = "battery", .page = Page::battery,
                       .progress = static_cast<double>(battery.percent) / 100});
    }
    return out;
}

// Sorts indices instead of the snapshots, so no application record is moved or copied just to rank
// it.
Apps apps(const SystemSnapshot& s, size_t limit) {
    Apps out;
    const auto& list = s.applications;
    out.collecting = list.empty();
    std::vector<size_t> order(list.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // By memory, largest first; the index breaks ties, which keeps the sort stable.
    const auto before = [&](size_t a, size_t b) {
        return list[a].memory != list[b].memory ? list[a].memory > list[b].memory : a < b;
    };
    // Bounded by the list's size, because partial_sort must not be given a middle iterator beyond
    // the end.
    const size_t shown = std::min(limit, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(), before);
    // The front index is the largest application once at least one place has been sorted. With a
    // limit of 0 nothing is sorted, but the loop that uses this value does not run either.
    const double largest = list.empty() ? 1 : static_cast<double>(list[order.front()].memory);
    for (size_t i = 0; i < shown; ++i) {
        const ApplicationSnapshot& app = list[order[i]];
        // Bars are relative to the largest application, not to the machine's memory: 4 GB and 1 GB
        // give 1.0 and 0.25. The floor of 1 avoids 0 / 0 when every application reports no memory.
        out.cells.push_back({.key = app.key, .name = app.name, .value = Formatters::bytes(app.memory),
                             .detail = Formatters::cpu(app.cpu),
                             .fraction = static_cast<double>(app.memory) / std::max(largest, 1.0)});
    }
    return out;
}

// Counts columns at least 300 px wide and rows at least 52 px high, with 12 px between them; the
// extra 12 stands for the gap that the last one lacks. 800 × 300 gives 812 / 312 = 2 columns, 312
// / 64 = 4 rows and a capacity of 8. Both counts are at least 1, so the capacity is never 0.
AppGrid appGrid(double width, double height) {
    AppGrid g;
    g.columns = std::max(truncated((width + 12) / 312), 1);
    g.rowsThatFit = std::max(truncated((height + 12) / 64), 1);
    g.capacity = static_cast<size_t>(g.columns) * static_cast<size_t>(g.rowsThatFit);
    return g;
}

// Divides the height among the rows in use, not those that would fit, so few cells get taller
// rows, up to 72. With 2 columns and a height of 300, 7 cells use 4 rows of (300 - 36) / 4 = 66,
// while 5 cells use 3 rows and 92 is cut to 72. No cells count as one row.
double appRowHeight(const AppGrid& grid, double height, size_t shown) {
    const size_t columns = static_cast<size_t>(std::max(grid.columns, 1));
    const double used = static_cast<double>(std::max<size_t>((shown + columns - 1) / columns, 1));
    return std::min((height - 12 * (used - 1)) / used, 72.0);
}

Status overallStatus(const std::vector<HealthCategory>& health) {
    auto worst = HealthCategory::Status::unknown;
    // Relies on rawValue rising with severity. An empty list leaves worst at unknown, which ends
    // in the normal title below.
    for (const auto& h : health) worst = std::max(worst, h.status, [](auto a, auto b) { return rawValue(a) < rawValue(b); });
    if (worst == HealthCategory::Status::high) return {"Action Recommended", Hues::high};
    if (worst == HealthCategory::Status::elevated) return {"Attention Needed", Hues::elevated};
    return {"All Systems Normal", Hues::good};
}

StatusDetail statusDetail(const std::vector<HealthCategory>& health) {
    StatusDetail d;
    // One pass per level puts high before elevated and keeps the input order within a level:
    // elevated memory, high CPU, elevated storage becomes CPU, memory, storage. Categories at
    // other levels get no row.
    for (auto level : {HealthCategory::Status::high, HealthCategory::Status::elevated})
        for (const auto& h : health)
            if (h.status == level)
                d.rows.push_back({.id = h.id, .symbol = h.symbol,
                                  .hue = StatusStyle::look(level).hue,
                                  .name = h.name, .label = h.label, .status = h.status, .evidence = h.evidence,
                                  .destination = pageFromString(h.destination)});
    if (d.rows.empty()) {
        d.heading = "All systems normal";
        // Thermals are named only where something graded them.
        const bool thermals = std::any_of(health.begin(), health.end(), [](const HealthCategory& h) {
            return h.id == "thermal" && h.status != HealthCategory::Status::unknown;
        });
        d.note = thermals ? "CPU, memory, storage, thermals and background activity are all within normal range."
                          : "CPU, memory, storage and background activity are all within normal range.";
    } else {
        d.heading = "What needs attention";
    }
    return d;
}

// The number of insights decides the filled symbol, the accent hue, the badge and the note
// together, so they cannot disagree. Rows keep the order in which the insights came.
Bell bell(const std::vector<Insight>& insights) {
    Bell b;
    const size_t n = insights.size();
    b.symbol = n ? "bell.fill" : "bell";
    b.hue = n ? Hues::accent : Hue::secondary;
    b.badge = n ? fmt::format("{}", n) : std::string();
    b.accessibleLabel = fmt::format("Insights, {} notifications", n);
    if (!n) b.note = "Nothing notable right now.";
    for (const auto& i : insights)
        b.rows.push_back({.id = i.id, .symbol = i.symbol, .hue = StatusStyle::insightHue(i.level), .title = i.title, .evidence = i.evidence});
    return b;
}

// Parts whose reading failed are dropped: without a CPU reading the detail is the memory alone,
// with no leading separator, and the uptime is empty because it comes from the same reading.
Footer footer(const SystemSnapshot& s, const Machine& machine) {
    std::string detail;
    if (s.cpu) detail = fmt::format("{}{}{} cores", s.cpu->brand, kBullet, s.cpu->logicalCoreCount);
    if (s.memory) {
        if (!detail.empty()) detail += kBullet;
        detail += Formatters::bytes(static_cast<double>(s.memory->total));
    }
    return {.machineSymbol = machine.portable ? "laptopcomputer" : "desktopcomputer",
            .logo = machine.logo,
            .model = s.macModel,
            .detail = std::move(detail),
            .os = machine.osName,
            .uptime = s.cpu ? "Up " + Formatters::duration(s.cpu->uptime) : std::string()};
}

std::string opensHelp(Page page) { return "Opens " + std::string(title(page)); }

// The parameter hides the title(Page) function that opensHelp() calls, so the text is used as
// given.
std::string tileHint(std::string_view title) { return "Opens " + std::string(title) + " details"; }

} // namespace quillmere::OverviewPresenter
