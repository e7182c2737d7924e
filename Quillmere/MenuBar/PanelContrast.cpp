/*
 * Picks light or dark tray figures by comparing contrast ratios against a background luminance.
 * That luminance comes from sampled screen pixels or from the window colour in KDE's settings
 * text; choose takes the best source present and falls back to desktop rules. All functions work
 * on their arguments alone, apart from one constant lookup table.
 */
#include "MenuBar/PanelContrast.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "Utilities/TextNumbers.h"

namespace quillmere::PanelContrast {

namespace {

// Undoes the sRGB encoding of one channel. The mask lets callers pass a shifted colour with higher
// bits still set, which also drops any alpha. Values up to 10 take the straight segment, as 10/255
// is about 0.039.
double linear(uint32_t channel) {
    const double c = static_cast<double>(channel & 0xff) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

bool equalFolded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

double luminance(uint32_t rgb) {
    return 0.2126 * linear(rgb >> 16) + 0.7152 * linear(rgb >> 8) + 0.0722 * linear(rgb);
}

bool prefersLight(double background) {
    // Contrast ratios as the accessibility guidelines count them, against our own two colours.
    const double light = (luminance(kLight) + 0.05) / (background + 0.05);
    // The two ratios meet at a background luminance of about 0.19. Mid-grey 0x808080, about 0.216,
    // gives roughly 3.6 for light and 4.4 for dark, so dark figures win.
    const double dark = (background + 0.05) / (luminance(kDark) + 0.05);
    return light >= dark;
}

std::optional<double> backgroundLuminance(std::span<const uint32_t> pixels) {
    if (pixels.empty()) return std::nullopt;
    // The median: figures cover well under half of an item, so it is a panel pixel.
    static const auto table = [] {
        // One entry per channel value, computed on the first call, spares a power function for
        // each channel of each pixel.
        std::array<double, 256> grey{};
        for (uint32_t i = 0; i < 256; ++i) grey[i] = linear(i);
        return grey;
    }();
    std::vector<double> values;
    values.reserve(pixels.size());
    for (uint32_t p : pixels)
        values.push_back(0.2126 * table[(p >> 16) & 0xff] + 0.7152 * table[(p >> 8) & 0xff] + 0.0722 * table[p & 0xff]);
    // The early return guarantees a middle element. With an even count this is the upper of the
    // two middle values: index 2 of 4.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::optional<double> kdeWindowLuminance(std::string_view text) {
    bool inWindow = false;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = Text::trim(text.substr(0, end));
        // The clamp matters on a last line without a newline, where end + 1 would exceed what is
        // left.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.starts_with('[')) {
            // Any other header ends the section, so a BackgroundNormal of another colour set is
            // not picked up.
            inWindow = line == "[Colors:Window]";
            continue;
        }
        const size_t eq = line.find('=');
        if (!inWindow || eq == std::string_view::npos || Text::trim(line.substr(0, eq)) != "BackgroundNormal") continue;
        // "r,g,b", sometimes with an alpha after them.
        std::array<uint32_t, 3> rgb{};
        std::string_view rest = line.substr(eq + 1);
        for (size_t i = 0; i < 3; ++i) {
            const size_t comma = std::min(rest.find(','), rest.size());
            const auto value = Text::parseWhole<uint32_t>(Text::trim(rest.substr(0, comma)));
            // One bad or missing number rejects the whole text instead of searching on. Only the
            // first two numbers need a comma after them, so "239,240,241" passes and becomes
            // 0xEFF0F1.
            if (!value || *value > 255 || (i < 2 && comma == rest.size())) return std::nullopt;
            rgb[i] = *value;
            rest.remove_prefix(std::min(comma + 1, rest.size()));
        }
        return luminance(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
    }
    return std::nullopt;
}

std::optional<double> kdeWindowLuminance(const std::vector<std::string>& kdeglobals) {
    for (const auto& text : kdeglobals)
        if (auto window = kdeWindowLuminance(std::string_view(text))) return window;
    return std::nullopt;
}

bool isDesktop(std::string_view currentDesktop, std::string_view name) {
    while (!currentDesktop.empty()) {
        const size_t colon = std::min(currentDesktop.find(':'), currentDesktop.size());
        // Entries are compared whole: "ubuntu:GNOME" names GNOME, while "GNOME-Classic" by itself
        // does not.
        if (equalFolded(currentDesktop.substr(0, colon), name)) return true;
        currentDesktop.remove_prefix(std::min(colon + 1, currentDesktop.size()));
    }
    return false;
}

Figures choose(const Panel& panel) {
    auto on = [](double background) { return prefersLight(background) ? Figures::light : Figures::dark; };
    if (panel.behind) return on(*panel.behind);
    if (isDesktop(panel.currentDesktop, "GNOME")) return Figures::light;
    // The KDE colour counts only under KDE, because a kdeglobals file can exist while another
    // desktop is running.
    if (panel.kdeWindow && isDesktop(panel.currentDesktop, "KDE")) return on(*panel.kdeWindow);
    return panel.schemeDark ? Figures::light : Figures::dark;
}

uint32_t color(Figures figures) { return figures == Figures::light ? kLight : kDark; }

} // namespace quillmere::PanelContrast
