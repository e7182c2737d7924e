#pragma once

#include <span>

// The root view's arithmetic, without widgets.
namespace quillmere::RootLayout {

// The sidebar rows' title size, in logical pixels.
inline constexpr double kTitleSize = 13.5;

// What the sidebar's content asks for: the widest page title (at least 80), rounded up, plus the
// row's chip, spacing and padding.
double contentWidth(std::span<const double> titleWidths);

// The content width, but at least 16 % and at most 22 % of the window, then 95 % of that.
double sidebarWidth(double windowWidth, double contentWidth);

} // namespace quillmere::RootLayout
