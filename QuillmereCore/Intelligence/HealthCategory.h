#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

// One graded row of the health report.
struct HealthCategory {
    // Ordered by raw value, so the largest status of a list is its worst (unknown is the least).
    enum class Status : int { good = 0, elevated = 1, high = 2, unknown = -1 };

    std::string id; // "cpu", "memory", "storage", "battery", "thermal", "background"
    std::string name;
    std::string symbol;
    Status status = Status::unknown;
    std::string label;
    std::vector<std::string> evidence; // whole sentences, in display order
    std::string destination;           // page key of the page that explains the category

    bool operator==(const HealthCategory&) const = default;
};

inline int rawValue(HealthCategory::Status status) { return static_cast<int>(status); }
// Accepts -1, 0, 1 and 2 only.
std::optional<HealthCategory::Status> healthStatusFromRaw(int64_t raw);

} // namespace quillmere
