#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "DesignSystem/Tone.h"

// The first-run welcome: what Quillmere does and does not do with the user's data.
namespace quillmere::WelcomePresenter {

inline constexpr int kWidth = 520;
inline constexpr std::string_view kTitle = "Welcome to Quillmere";
inline constexpr std::string_view kSubtitle =
    "A native, private monitor for your computer. Everything stays on this computer.";
inline constexpr std::string_view kNotifications = "Show alert notifications";
inline constexpr std::string_view kPrivacyDetails = "Privacy details";
inline constexpr std::string_view kGetStarted = "Get Started";

struct Point {
    std::string symbol;
    Hue hue = Hue::gray;
    std::string title;
    std::string text;

    bool operator==(const Point&) const = default;
};

// The privacy stance in three points.
std::vector<Point> points();

} // namespace quillmere::WelcomePresenter
