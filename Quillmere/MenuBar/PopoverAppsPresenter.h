#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "DesignSystem/Tone.h"
#include "Models/ApplicationSnapshot.h"

namespace quillmere::PopoverAppsPresenter {

inline constexpr size_t kRows = 6;
inline constexpr std::string_view kMemoryHeading = "Using the most memory";
inline constexpr std::string_view kCPUHeading = "Using the most CPU";
inline constexpr std::string_view kCollecting = "Collecting…";

// One application; a click opens it in the applications page.
struct AppRow {
    std::string key; // the identity
    std::string name;
    std::string value;
    double fraction = 0;
    Hue hue = Hue::blue;

    bool operator==(const AppRow&) const = default;
};

struct View {
    std::vector<AppRow> memory; // largest first; equals keep the snapshot's order
    std::vector<AppRow> cpu;
    bool collecting = false;    // no applications yet

    bool operator==(const View&) const = default;
};

View present(const std::vector<ApplicationSnapshot>& applications);

} // namespace quillmere::PopoverAppsPresenter
