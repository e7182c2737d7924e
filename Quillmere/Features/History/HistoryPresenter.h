#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DesignSystem/Confirmer.h"
#include "DesignSystem/Tone.h"
#include "Features/History/HistoryState.h"
#include "Utilities/Formatters.h"
#include "Utilities/TimedError.h"

// The history page without widgets: its subtitle, chart cards, applications card and empty state,
// and the names and heading of its exports.
namespace quillmere::HistoryPresenter {

inline constexpr std::string_view kSymbol = "clock.arrow.circlepath";
inline constexpr std::string_view kEmptyTitle = "Still collecting";
inline constexpr std::string_view kEmptyMessage =
    "Quillmere stores one-minute averages locally. Charts fill in as time passes.";
// The history can't be read or written: said in place of "Still collecting", or over the charts
// of what could still be read, with the reason the Data settings give and the way there.
inline constexpr std::string_view kProblemTitle = "History isn't being saved";
inline constexpr std::string_view kProblemSymbol = "exclamationmark.triangle";
inline constexpr std::string_view kProblemWay = "Settings \u2192 Data shows where the database is kept.";
inline constexpr std::string_view kOpenDataSettings = "Open Data Settings";
inline constexpr std::string_view kAppsSymbol = "app.badge";
inline constexpr std::string_view kNoApps = "No data yet.";
inline constexpr std::string_view kRange = "Range";
inline constexpr std::string_view kExport = "Export";
inline constexpr std::string_view kExportCSV = "CSV\u2026";
inline constexpr std::string_view kExportPNG = "PNG\u2026";
inline constexpr std::string_view kExportPDF = "PDF\u2026";
inline constexpr std::string_view kCSVFilter = "CSV files (*.csv)";
inline constexpr std::string_view kPNGFilter = "PNG images (*.png)";
inline constexpr std::string_view kPDFFilter = "PDF documents (*.pdf)";
inline constexpr std::string_view kNotDrawn = "The picture could not be drawn.";
inline constexpr int kChartHeight = 160;
inline constexpr size_t kAppsShown = 12;
inline constexpr int64_t kTopLimit = 25;

// How a chart's value axis is labelled.
enum class Axis { percent, bytes, wholePercent, networkRate, diskRate, temperature };

// The chart cards in their order; the identity of a card.
enum class ChartKind { cpu, memory, pressure, gpu, network, disk, temperature, battery };

struct Point {
    double date = 0; // Unix seconds
    double value = 0;
    bool operator==(const Point&) const = default;
};

struct Chart {
    ChartKind kind = ChartKind::cpu;
    std::string title;
    std::string symbol;
    Hue hue = Hue::blue;
    Axis axis = Axis::percent;
    RateUnit rateUnit = RateUnit::bytes; // for a network axis: the user's unit
    std::optional<double> yMax;          // absent: the chart scales to its points
    std::vector<Point> points;
    bool operator==(const Chart&) const = default;
};

struct AppLine {
    std::string key;
    std::string name;
    std::string value;
    double fraction = 0; // of the bar scale, 0…1
    bool operator==(const AppLine&) const = default;
};

struct Problem {
    std::string title;
    std::string message;
    bool operator==(const Problem&) const = default;
};

struct View {
    std::optional<std::string> subtitle;
    std::optional<Problem> problem;
    bool collecting = true; // at most one row and no problem: the empty state in place of the charts
    std::vector<Chart> charts;
    std::string appsTitle;
    std::vector<AppLine> apps;
    bool noApps = true; // "No data yet." under the (empty) list
    bool operator==(const View&) const = default;
};

struct Settings {
    int64_t retentionDays = 30;
    RateUnit rateUnit = RateUnit::bytes;
    // The first stored row's start as the user's locale writes a short date and time.
    std::function<std::string(Date)> date;
    // Why the history can't be opened or written, and when that began; absent while it works.
    std::optional<TimedError> historyError;
    Date now = 0;
};

View present(const HistoryState& state, const Settings& settings);

// The chart cards of these rows: every chart has a point per row that holds its figure; the GPU,
// temperature and battery cards only when some row holds theirs.
std::vector<Chart> charts(const std::vector<SystemRow>& rows, RateUnit rateUnit);
// Every card the page may show, in order, without points.
std::vector<Chart> blankCharts(RateUnit rateUnit);
std::string axisLabel(const Chart& chart, double value);
// Truncated toward zero: 57.9 → "57%"; "—" for a value that is not a number.
std::string wholePercent(double percent);

// The export image's heading: "Quillmere — 24 hours".
std::string heading(HistoryRange range);
// "Quillmere-24H.csv"; the images' names have no extension: "Quillmere-24H".
std::string csvName(HistoryRange range);
std::string imageName(HistoryRange range);
// A file that could not be written: its name, and the system's reason as it gave it.
AlertText exportFailed(const std::string& fileName, const std::string& reason);
// The file that would be written exists already, or a link has its name (`folder` is the name of
// the folder it is in).
ConfirmRequest replaceRequest(const std::string& fileName, const std::string& folder);

} // namespace quillmere::HistoryPresenter
