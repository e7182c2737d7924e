#include "Features/Shared/MetricParts.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace quillmere::MetricParts {

Ranking top(const std::vector<ApplicationSnapshot>& apps, Measure measure, size_t limit, double floor,
            std::optional<double> above) {
    std::vector<std::pair<double, size_t>> ranked; // measure, position in the snapshot
    ranked.reserve(apps.size());
    for (size_t i = 0; i < apps.size(); ++i) {
        const auto m = measure(apps[i]);
        // A figure that is no number ranks nowhere; it would break the ordering.
        if (!m || !std::isfinite(*m)) continue;
        if (above && !(*m > *above)) continue;
        ranked.emplace_back(*m, i);
    }
    // Larger first; the position breaks ties, which makes the partial sort stable.
    const auto before = [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; };
    const size_t kept = std::min(limit, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept), ranked.end(), before);

    Ranking out;
    out.apps.reserve(kept);
    for (size_t i = 0; i < kept; ++i) out.apps.push_back(&apps[ranked[i].second]);
    out.scale = kept ? std::max(ranked.front().first, floor) : floor;
    return out;
}

int64_t whole(double value) { return std::isfinite(value) ? static_cast<int64_t>(std::clamp(value, -1e15, 1e15)) : 0; }

std::string wholePercent(double value) { return fmt::format("{}%", whole(value)); }

double wholeByteRate() { return 1; }

std::string processCount(const ApplicationSnapshot& app) { return fmt::format("{} proc", app.processCount()); }

} // namespace quillmere::MetricParts
