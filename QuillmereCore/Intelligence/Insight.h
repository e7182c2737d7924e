#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillmere {

// One plain-language observation about the machine.
struct Insight {
    // Ordered by raw value: info < notice < warning.
    enum class Level : int { info = 0, notice = 1, warning = 2 };

    std::string id; // fixed per rule, or built from the rule's subject
    Level level = Level::info;
    std::string symbol;
    std::string title;    // one line, no final period
    std::string evidence; // one or two sentences; a folder's path for folder growth
    std::optional<std::string> appKey;
    std::optional<std::string> destination; // page key

    bool operator==(const Insight&) const = default;
};

inline int rawValue(Insight::Level level) { return static_cast<int>(level); }
// Accepts 0, 1 and 2 only.
std::optional<Insight::Level> insightLevelFromRaw(int64_t raw);

} // namespace quillmere
