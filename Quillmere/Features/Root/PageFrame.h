#pragma once

#include <string>
#include <vector>

#include "App/Page.h"
#include "DesignSystem/PageScaffold.h"

namespace quillmere {

// A page's header in its frame: its title, symbol and tile colour from the page table.
PageHeader pageHeader(Page page);
// The sampling keys the page's frame registers while the page is shown.
std::vector<std::string> samplingKeys(Page page);

} // namespace quillmere
