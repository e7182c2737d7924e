/*
 * Turns a selection's count and byte total into display texts for the bar and hands the action
 * title through unchanged.
 */
#include "Features/Storage/Components/SelectionBarPresenter.h"

#include "Utilities/Formatters.h"

namespace quillmere::SelectionBarPresenter {

View present(int64_t count, uint64_t bytes, std::string actionTitle) {
    return {.count = std::to_string(count) + " selected", .size = Formatters::storage(bytes),
            .actionTitle = std::move(actionTitle)};
}

} // namespace quillmere::SelectionBarPresenter
