#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Storage/StorageModels.h"

// The storage page header's analysis controls, without widgets: idle (analyse or rescan, with the
// age of the last analysis) or running (progress and Stop).
namespace quillmere::ScanControlsPresenter {

inline constexpr std::string_view kTooltip = "Reads file sizes in your home folder. Nothing is uploaded.";

enum class Action { analyze, stop };

struct View {
    bool scanning = false;      // the spinner and the progress text show
    std::string progress;       // while scanning: "Starting…" or "1,234 files · 56 MB"
    std::optional<std::string> analyzed; // idle with an analysis: "Analyzed " + its age
    std::string button;
    std::string symbol;         // empty: none
    bool prominent = false;     // the accent-filled button
    bool small = false;         // the small control size (Stop)
    Action action = Action::analyze;
    bool operator==(const View&) const = default;
};

// `grouped` writes a count with the locale's digit grouping (the widget hands in QLocale's).
View present(bool scanning, const std::optional<ScanProgress>& progress, std::optional<Date> finished, Date now,
             const std::function<std::string(int64_t)>& grouped);

} // namespace quillmere::ScanControlsPresenter
