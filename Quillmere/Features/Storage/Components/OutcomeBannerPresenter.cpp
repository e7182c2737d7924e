#include "Features/Storage/Components/OutcomeBannerPresenter.h"

namespace quillmere::OutcomeBannerPresenter {

View present(const Outcome& outcome) {
    return {.symbol = outcome.isError ? "exclamationmark.triangle.fill" : "checkmark.circle.fill",
            .hue = outcome.isError ? Hues::elevated : Hues::good,
            .message = outcome.message,
            .offersEmptyTrash = outcome.offersEmptyTrash};
}

} // namespace quillmere::OutcomeBannerPresenter
