/*
 * Maps a safety level to the words, symbol and hue its badge shows.
 */
#include "Features/Storage/Components/SafetyBadgePresenter.h"

namespace quillmere::SafetyBadgePresenter {

Look look(Safety safety) {
    switch (safety) {
    case Safety::safe: return {toString(safety), "checkmark.circle.fill", Hues::good};
    case Safety::caution: return {toString(safety), "exclamationmark.triangle.fill", Hues::elevated};
    case Safety::unsafe: return {toString(safety), "hand.raised.fill", Hues::high};
    }
    // Reached by a value that is none of the enumerators; it gets the strictest look.
    return {toString(Safety::unsafe), "hand.raised.fill", Hues::high};
}

} // namespace quillmere::SafetyBadgePresenter
