#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sessions/SessionSummary.h"

// One stored recording as its detail card shows it: nine figures, the applications that used the
// most processor time, and those launched and quit while it ran. Display text only.
namespace quillmere::SessionDetailPresenter {

inline constexpr std::string_view kSymbol = "doc.text.magnifyingglass";
inline constexpr std::string_view kTopApplications = "Top applications";
inline constexpr std::string_view kLaunched = "Launched: ";
inline constexpr std::string_view kQuit = "Quit: ";
inline constexpr size_t kTopShown = 10;
inline constexpr int kColumns = 3;
inline constexpr int kIconSize = 20;

struct Stat {
    std::string label;
    std::string value;
    bool operator==(const Stat&) const = default;
};

struct AppLine {
    std::string key; // the identity
    std::string name;
    std::string figure;
    bool operator==(const AppLine&) const = default;
};

struct View {
    std::string title;
    std::vector<Stat> stats;
    std::vector<AppLine> apps; // most processor seconds first
    std::optional<std::string> launched;
    std::optional<std::string> quit;
    bool operator==(const View&) const = default;
};

View present(const SessionSummary& summary);

} // namespace quillmere::SessionDetailPresenter
