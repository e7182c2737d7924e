#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QSignalSpy>

#include "MenuBar/PanelContrast.h"
#include "MenuBar/TrayPanel.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::PanelContrast;

namespace {

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(QUILLMERE_FIXTURES) + "/desktop/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string name(Figures f) { return f == Figures::light ? "light" : "dark"; }

} // namespace

TEST(PanelContrast, TheFiguresTakeTheColourThatStandsOutFromThePanel) {
    const auto light = kdeWindowLuminance(std::vector{fixture("kdeglobals-light")});
    const auto dark = kdeWindowLuminance(std::vector{fixture("kdeglobals-dark")});
    // The user's file without colours falls through to the system's.
    const auto fromSystem = kdeWindowLuminance(std::vector{fixture("kdeglobals-fonts-only"), fixture("kdeglobals-dark")});
    struct Case {
        const char* what;
        Panel panel;
        Figures expected;
    };
    for (const Case& c : std::vector<Case>{
             // XEmbed: what was read behind the item decides, whatever else is known.
             {"dark pixels behind", {.behind = luminance(0x202020)}, Figures::light},
             {"light pixels behind", {.behind = luminance(0xdddddd), .schemeDark = true}, Figures::dark},
             // Mid greys: whichever of the two colours has the higher contrast ratio.
             {"grey 0x888888 behind", {.behind = luminance(0x888888)}, Figures::dark},
             {"grey 0x666666 behind", {.behind = luminance(0x666666), .schemeDark = false}, Figures::light},
             {"a light panel on GNOME", {.behind = luminance(0xeeeeee), .currentDesktop = "GNOME"}, Figures::dark},
             // StatusNotifierItem hosts: no pixels to read.
             {"GNOME's top bar", {.currentDesktop = "GNOME"}, Figures::light},
             {"Ubuntu's GNOME", {.currentDesktop = "ubuntu:GNOME", .schemeDark = false}, Figures::light},
             {"Plasma, light scheme", {.currentDesktop = "KDE", .kdeWindow = light, .schemeDark = true}, Figures::dark},
             {"Plasma, dark scheme", {.currentDesktop = "KDE", .kdeWindow = dark}, Figures::light},
             {"Plasma, colours from the system file", {.currentDesktop = "KDE", .kdeWindow = fromSystem}, Figures::light},
             {"Plasma without kdeglobals", {.currentDesktop = "KDE", .schemeDark = true}, Figures::light},
             // Nothing known of the panel: the desktop's scheme.
             {"no information, light scheme", {}, Figures::dark},
             {"no information, dark scheme", {.schemeDark = true}, Figures::light},
             {"another desktop", {.currentDesktop = "XFCE", .kdeWindow = dark}, Figures::dark},
         })
        EXPECT_EQ(name(choose(c.panel)), name(c.expected)) << c.what;
}

TEST(PanelContrast, KdeglobalsGivesTheWindowBackgroundOnly) {
    EXPECT_NEAR(*kdeWindowLuminance(fixture("kdeglobals-light")), luminance(0xeff0f1), 1e-9);
    EXPECT_NEAR(*kdeWindowLuminance(fixture("kdeglobals-dark")), luminance(0x202326), 1e-9);
    EXPECT_FALSE(kdeWindowLuminance(std::vector{fixture("kdeglobals-fonts-only")}));
    for (const char* text : {"", "[Colors:Window]\n", "[Colors:Window]\nBackgroundNormal=12,34\n",
                             "[Colors:Window]\nBackgroundNormal=300,0,0\n", "[Colors:Window]\nBackgroundNormal=a,b,c\n",
                             "[Colors:View]\nBackgroundNormal=1,2,3\n[Colors:Window]\nForegroundNormal=1,2,3\n"})
        EXPECT_FALSE(kdeWindowLuminance(text)) << text;
}

TEST(PanelContrast, DesktopNamesAreElementsOfTheList) {
    EXPECT_TRUE(isDesktop("ubuntu:GNOME", "GNOME"));
    EXPECT_TRUE(isDesktop("GNOME-Flashback:GNOME", "GNOME"));
    EXPECT_TRUE(isDesktop("kde", "KDE"));
    EXPECT_FALSE(isDesktop("GNOME-Classic", "GNOME"));
    EXPECT_FALSE(isDesktop("", "KDE"));
}

// What the screen shows behind an item: mostly panel, with the figures on a part of it.
TEST(PanelContrast, TheBackgroundIsWhatMostPixelsShow) {
    std::vector<uint32_t> item(100, 0xff202020);
    std::fill(item.begin(), item.begin() + 40, 0xfff5f5f5); // heavy figures
    EXPECT_NEAR(*backgroundLuminance(item), luminance(0x202020), 1e-9);
    std::fill(item.begin(), item.end(), 0x00dddddd); // alpha is not looked at
    EXPECT_NEAR(*backgroundLuminance(item), luminance(0xdddddd), 1e-9);
    EXPECT_FALSE(backgroundLuminance({}));
}

// Plasma rewrites kdeglobals when the user picks another scheme: the figures follow.
TEST(TrayPanel, FollowsPlasmasColourSchemeAsItChanges) {
    test::TempDir dir;
    const std::string user = dir.write("config/kdeglobals", fixture("kdeglobals-light"));
    TrayPanel panel({.currentDesktop = "KDE", .kdeglobals = {user, dir / "etc/kdeglobals"}});
    EXPECT_EQ(panel.figureColor(nullptr), QColor::fromRgb(kDark));
    QSignalSpy changed(&panel, &TrayPanel::changed);

    // Written aside and renamed over the old file, as configuration writers do.
    dir.write("config/kdeglobals.new", fixture("kdeglobals-dark"));
    std::filesystem::rename(dir / "config/kdeglobals.new", user);
    ASSERT_TRUE(test::waitFor([&] { return changed.count() > 0; }));
    EXPECT_EQ(panel.figureColor(nullptr), QColor::fromRgb(kLight));
}
