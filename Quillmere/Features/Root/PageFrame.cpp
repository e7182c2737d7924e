/*
 * Turns the page table's entries into the header and sampling keys that a page hands its scaffold.
 */
#include "Features/Root/PageFrame.h"

#include "DesignSystem/Text.h"

namespace quillmere {

PageHeader pageHeader(Page page) {
    return {.title = qs(title(page)), .symbol = std::string(symbol(page)), .tile = hueNamed(tileColor(page))};
}

std::vector<std::string> samplingKeys(Page page) { return {std::string(samplingKey(page))}; }

} // namespace quillmere
