/*
 * Maps core kinds to text and back through one table of names.
 */
#include "Models/CPUSnapshot.h"

namespace quillmere {

std::string_view toString(CoreLoad::Kind kind) {
    switch (kind) {
    case CoreLoad::Kind::performance: return "performance";
    case CoreLoad::Kind::efficiency: return "efficiency";
    case CoreLoad::Kind::unknown: return "unknown";
    }
    return "unknown";
}

std::optional<CoreLoad::Kind> coreKindFromString(std::string_view text) {
    // Lists every kind by hand; one left out could be written but not read. Unrecognised text
    // gives nullopt, not unknown.
    for (auto kind : {CoreLoad::Kind::performance, CoreLoad::Kind::efficiency, CoreLoad::Kind::unknown})
        if (toString(kind) == text) return kind;
    return std::nullopt;
}

} // namespace quillmere
