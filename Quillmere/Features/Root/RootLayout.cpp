/*
 * Works out the sidebar's width from measured titles and the window's width.
 */
#include "Features/Root/RootLayout.h"

#include <algorithm>
#include <cmath>

namespace quillmere::RootLayout {

double contentWidth(std::span<const double> titleWidths) {
    double widest = 80;
    for (double w : titleWidths) widest = std::max(widest, w);
    return std::ceil(widest) + 104;
}

double sidebarWidth(double windowWidth, double contentWidth) {
    // In a 1000 px window, content of 250 is cut to 220, giving 209.
    return 0.95 * std::min(0.22 * windowWidth, std::max(0.16 * windowWidth, contentWidth));
}

} // namespace quillmere::RootLayout
