#include <gtest/gtest.h>

#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

using namespace quillmere;

// Every text role reads on every surface of both schemes: primary and secondary at 4.5:1 or
// more (body text), tertiary at 3:1 (captions and chevrons). The table is computed from Theme.
TEST(Theme, EveryTextRoleHasItsContrastOnEverySurface) {
    struct Role {
        const char* name;
        QColor (*color)(bool dark);
        double minimum;
    };
    const Role roles[] = {{"primary", &Theme::primary, 4.5}, {"secondary", &Theme::secondary, 4.5},
                          {"tertiary", &Theme::tertiary, 3.0}};
    for (bool dark : {false, true}) {
        const auto surfaces = Theme::surfaces(dark);
        ASSERT_GE(surfaces.size(), 4u);
        for (const auto& surface : surfaces) {
            EXPECT_EQ(surface.color.alpha(), 255) << surface.name;
            for (const Role& role : roles) {
                const double ratio = Theme::contrast(role.color(dark), surface.color);
                EXPECT_GE(ratio, role.minimum) << (dark ? "dark " : "light ") << role.name << " on " << surface.name
                                               << ": " << ratio;
            }
        }
    }
}

TEST(Theme, ContrastOfKnownPairs) {
    EXPECT_NEAR(Theme::contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(Theme::contrast(Qt::white, Qt::white), 1.0, 1e-9);
    // #767676 on white is the classic 4.54:1.
    EXPECT_NEAR(Theme::contrast(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
    // A translucent text colour counts as what it shows over the surface.
    EXPECT_NEAR(Theme::contrast(QColor(0, 0, 0, 0), Qt::white), 1.0, 1e-9);
}

// Filled controls carry white text: the brand and the destructive red must hold it.
TEST(Theme, WhiteTextOnFilledControls) {
    EXPECT_GE(Theme::contrast(Qt::white, Theme::brand()), 4.5);
    EXPECT_GE(Theme::contrast(Qt::white, Theme::destructiveFill()), 4.5);
    for (bool dark : {false, true})
        EXPECT_GE(Theme::contrast(Theme::destructiveText(dark), Theme::surfaces(dark)[1].color), 4.5) << dark;
}
