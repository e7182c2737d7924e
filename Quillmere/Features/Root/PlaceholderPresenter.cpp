/*
 * Fills a page's placeholder note from its title and symbol, without reading the snapshot.
 */
#include "Features/Root/PlaceholderPresenter.h"

namespace quillmere::PlaceholderPresenter {

Empty emptyState(Page page, const SystemSnapshot&) {
    return {std::string(title(page)), std::string(symbol(page)), "This page is not available yet."};
}

} // namespace quillmere::PlaceholderPresenter
