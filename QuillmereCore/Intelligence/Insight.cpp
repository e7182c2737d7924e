/*
 * Checks that a raw number names a level before casting it.
 */
#include "Intelligence/Insight.h"

namespace quillmere {

std::optional<Insight::Level> insightLevelFromRaw(int64_t raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<Insight::Level>(raw);
}

} // namespace quillmere
