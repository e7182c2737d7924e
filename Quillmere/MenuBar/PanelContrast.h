#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Which colour the tray figures take: the one that stands out from the panel they sit on. Tray
// images are drawn in colour on Linux (no template tinting), and the panel often differs from
// the desktop's scheme: GNOME's top bar is dark under a light desktop, some light panels carry
// dark applications. Qt-free.
namespace quillmere::PanelContrast {

enum class Figures { light, dark }; // near-white or near-black

// The figures' two colours, 0xRRGGBB.
inline constexpr uint32_t kLight = 0xf5f5f5;
inline constexpr uint32_t kDark = 0x1a1a1a;

// What is known of the panel.
struct Panel {
    // XEmbed: the luminance of the pixels behind the item, read from the screen.
    std::optional<double> behind;
    std::string currentDesktop; // $XDG_CURRENT_DESKTOP, e.g. "ubuntu:GNOME" or "KDE"
    // KDE Plasma's window background from kdeglobals (see kdeWindowLuminance).
    std::optional<double> kdeWindow;
    bool schemeDark = false; // the desktop's colour scheme, as the application follows it
};

// The pixels behind the item when known; else GNOME's always dark bar; else on KDE Plasma the
// window background of its colour scheme; else the desktop's scheme.
Figures choose(const Panel& panel);
uint32_t color(Figures figures);

// Relative luminance (0 black … 1 white) of an sRGB colour.
double luminance(uint32_t rgb);
// Whether the light figures stand out more than the dark ones on a background this bright.
bool prefersLight(double background);
// What most of these pixels (0xAARRGGBB, alpha ignored) show: the panel rather than the
// figures drawn over a small part of it. Absent for no pixels.
std::optional<double> backgroundLuminance(std::span<const uint32_t> pixels);
// `BackgroundNormal=r,g,b` of `[Colors:Window]` in a kdeglobals text, as luminance.
std::optional<double> kdeWindowLuminance(std::string_view kdeglobals);
// The same from the first of several kdeglobals texts that has it, most important first
// ($XDG_CONFIG_HOME's, then those of $XDG_CONFIG_DIRS).
std::optional<double> kdeWindowLuminance(const std::vector<std::string>& kdeglobals);
// Whether a colon-separated $XDG_CURRENT_DESKTOP names this desktop (case-insensitive).
bool isDesktop(std::string_view currentDesktop, std::string_view name);

} // namespace quillmere::PanelContrast
