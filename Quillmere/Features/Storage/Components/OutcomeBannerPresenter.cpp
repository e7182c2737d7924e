#include "Features/Storage/Components/OutcomeBannerPresenter.h"

namespace quillmere::OutcomeBannerPresenter {

View present(const Outcome& outcome) {
    if (outcome.working) return {.hue = Hues::accent, .message = outcome.message, .working = true};
    // Something that stayed is as worth a look as a failure.
    const bool warns = outcome.isError || outcome.isWarning;
    return {.symbol = warns ? "exclamationmark.triangle.fill" : "checkmark.circle.fill",
            .hue = warns ? Hues::elevated : Hues::good,
            .message = outcome.message,
            .offersEmptyTrash = outcome.offersEmptyTrash};
}

} // namespace quillmere::OutcomeBannerPresenter
