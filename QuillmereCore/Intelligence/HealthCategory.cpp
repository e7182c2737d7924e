/*
 * Checks that a raw number names a status before casting it.
 */
#include "Intelligence/HealthCategory.h"

namespace quillmere {

std::optional<HealthCategory::Status> healthStatusFromRaw(int64_t raw) {
    if (raw < -1 || raw > 2) return std::nullopt;
    return static_cast<HealthCategory::Status>(raw);
}

} // namespace quillmere
