/*
 * Maps each health category to one card in the order given; an empty list means evaluation is
 * still under way.
 */
#include "Features/Health/HealthPresenter.h"

namespace quillmere::HealthPresenter {

View present(const std::vector<HealthCategory>& health) {
    View view{.evaluating = health.empty()};
    for (const auto& h : health) {
        Card card{.id = h.id, .title = h.name, .symbol = h.symbol, .badge = h.label, .status = h.status,
                  .destination = pageFromString(h.destination)};
        for (const auto& line : h.evidence) card.lines.push_back("\u2022 " + line);
        // The card is moved from, so its lines must be complete by now.
        view.cards.push_back(std::move(card));
    }
    return view;
}

} // namespace quillmere::HealthPresenter
