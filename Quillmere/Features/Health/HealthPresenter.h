#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Page.h"
#include "Intelligence/HealthCategory.h"

// The health page's cards, without widgets: one per category, in the evaluator's order.
namespace quillmere::HealthPresenter {

inline constexpr std::string_view kSubtitle =
    "Plain-language status for each part of your computer, with the numbers behind it.";
inline constexpr std::string_view kEvaluating = "Evaluating\u2026";

struct Card {
    std::string id;
    std::string title;
    std::string symbol;
    std::string badge;
    HealthCategory::Status status = HealthCategory::Status::unknown;
    std::vector<std::string> lines;  // each evidence sentence behind a bullet
    std::optional<Page> destination; // none: the card opens nothing
    bool operator==(const Card&) const = default;
};

struct View {
    bool evaluating = true; // no categories yet
    std::vector<Card> cards;
    bool operator==(const View&) const = default;
};

View present(const std::vector<HealthCategory>& health);

} // namespace quillmere::HealthPresenter
