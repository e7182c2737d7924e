#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "History/HistoryRange.h"
#include "History/HistoryRows.h"
#include "Models/ApplicationSnapshot.h"
#include "Models/ProcessSnapshot.h"
#include "Utilities/Time.h"

// The application detail without widgets: its figures, its history charts for a range, its
// largest processes and which actions it offers.
namespace quillmere::AppDetailPresenter {

inline constexpr std::string_view kSymbol = "app.badge";
inline constexpr std::string_view kNoHistory = "History for this app builds up as Quillmere runs.";
inline constexpr std::string_view kProcessesHeading = "Processes";
inline constexpr std::string_view kReveal = "Reveal";
inline constexpr std::string_view kShow = "Show";
inline constexpr std::string_view kQuit = "Quit\u2026";
inline constexpr std::string_view kForceQuit = "Force Quit\u2026";
inline constexpr std::string_view kClose = "Close";
inline constexpr HistoryRange kDefaultRange = HistoryRange::hours24;
inline constexpr size_t kProcessLimit = 30;

struct Stat {
    std::string label;
    std::string value;
    bool operator==(const Stat&) const = default;
};

struct Point {
    double date = 0; // Unix seconds of the bucket
    double value = 0;
    bool operator==(const Point&) const = default;
};

// The two charts; absent below two rows, where the note stands instead.
struct History {
    std::vector<Point> memory; // bytes
    std::vector<Point> cpu;    // fraction of one core
    std::string memoryCaption;
    std::string cpuCaption;
    bool operator==(const History&) const = default;
};

struct ProcessLine {
    int32_t pid = 0;
    std::string name;
    std::string pidText; // "pid 123"
    std::string cpu;
    std::string memory;
    bool operator==(const ProcessLine&) const = default;
};

struct View {
    std::string title;
    std::vector<Stat> stats; // nine, in three columns
    std::optional<std::string> bundleLine;
    bool canReveal = false; // the application has a desktop entry
    bool canShow = false;   // runs as an application of the session
    std::optional<History> history;
    std::vector<ProcessLine> processes; // the largest by memory, at most kProcessLimit
    bool operator==(const View&) const = default;
};

// `processes`: the application's, largest memory first; `rows`: its history for `range`.
View present(const ApplicationSnapshot& app, const std::vector<ProcessSnapshot>& processes, HistoryRange range,
             const std::vector<AppRow>& rows, Date now);

// The range picker's segments, in order.
std::vector<std::string> rangeTitles();

// The instant a range's history starts at.
inline Date since(HistoryRange range, Date now) { return now - seconds(range); }

} // namespace quillmere::AppDetailPresenter
