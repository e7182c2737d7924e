#pragma once

#include <string>

#include "App/Page.h"
#include "Models/SystemSnapshot.h"

// What a page shows before its own content exists: a plain note under its title and symbol.
namespace quillmere::PlaceholderPresenter {

struct Empty {
    std::string title;
    std::string symbol;
    std::string message;
    bool operator==(const Empty&) const = default;
};

Empty emptyState(Page page, const SystemSnapshot& snapshot);

} // namespace quillmere::PlaceholderPresenter
