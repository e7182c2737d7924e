/*
 * Hashes an alert over the same fields its equality compares, so equal alerts hash alike.
 */
#include "Alerts/Alert.h"

namespace {
// The shifted seed makes the order of the calls matter.
size_t combine(size_t seed, size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }
} // namespace

size_t std::hash<quillmere::Alert>::operator()(const quillmere::Alert& a) const noexcept {
    size_t h = std::hash<quillmere::UUID>{}(a.id);
    h = combine(h, std::hash<double>{}(a.date));
    h = combine(h, static_cast<size_t>(a.kind));
    h = combine(h, static_cast<size_t>(a.severity));
    h = combine(h, std::hash<std::string>{}(a.title));
    h = combine(h, std::hash<std::string>{}(a.body));
    // An absent subject contributes a fixed constant.
    h = combine(h, a.subject ? std::hash<std::string>{}(*a.subject) : size_t{0x51});
    h = combine(h, a.notify ? 1u : 0u);
    return h;
}
