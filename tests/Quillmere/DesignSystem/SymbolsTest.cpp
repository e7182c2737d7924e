#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>

#include "DesignSystem/Symbols.h"

using namespace quillmere;

namespace {

// Opaque pixels in the image: a symbol that renders nothing would show as a blank square.
int inked(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 128;
    return n;
}

} // namespace

TEST(Symbols, EveryNameShowsAThemeIconThatExistsOrADrawnGlyph) {
    Symbols::ensureIconTheme();
    std::string previous;
    for (const auto& entry : Symbols::table()) {
        EXPECT_LT(previous, entry.name) << "names sorted and unique";
        previous = entry.name;
        if (!entry.themeIcon.empty()) {
            EXPECT_TRUE(QIcon::hasThemeIcon(QString::fromUtf8(entry.themeIcon.data(), entry.themeIcon.size())))
                << entry.name << " → " << entry.themeIcon << " is not in the installed icon theme";
        }
        const QPixmap pixmap = Symbols::pixmap(entry.name, Qt::black, 16, 2.0);
        EXPECT_EQ(pixmap.size(), QSize(32, 32)) << entry.name;
        EXPECT_EQ(pixmap.devicePixelRatio(), 2.0) << entry.name;
        EXPECT_GT(inked(pixmap), 12) << entry.name << " renders blank";
    }
}

TEST(Symbols, BatteryLevelsGoToTheNearestTen) {
    struct Case { const char* name; std::string icon; };
    for (const auto& c : std::vector<Case>{{"battery.0percent", "battery-level-0-symbolic"},
                                           {"battery.25percent", "battery-level-30-symbolic"},
                                           {"battery.75percent", "battery-level-80-symbolic"},
                                           {"battery.100percent", "battery-level-100-symbolic"},
                                           {"battery.100", "battery-level-100-symbolic"},
                                           {"battery.4", "battery-level-0-symbolic"},
                                           {"battery.101percent", ""},
                                           {"battery.-5", ""},
                                           {"battery.percent", ""}}) {
        const auto resolved = Symbols::resolve(c.name);
        EXPECT_EQ(resolved.themeIcon, c.icon) << c.name;
        EXPECT_EQ(resolved.known, !c.icon.empty()) << c.name;
    }
}

TEST(Symbols, UnknownNamesAndMissingThemesStillDrawSomething) {
    EXPECT_FALSE(Symbols::resolve("no.such.symbol").known);
    EXPECT_TRUE(Symbols::isDrawn("no.such.symbol"));
    EXPECT_GT(inked(Symbols::pixmap("no.such.symbol", Qt::red, 20, 1.0)), 12);
    EXPECT_TRUE(Symbols::isDrawn("cpu"));
    // Tinting keeps the shape and takes the colour.
    const QImage tinted = Symbols::pixmap("circle.fill", QColor(255, 0, 0), 16, 1.0).toImage();
    EXPECT_EQ(tinted.pixelColor(8, 8).rgb(), QColor(255, 0, 0).rgb());
    EXPECT_EQ(qAlpha(tinted.pixel(0, 0)), 0);
}

namespace {

// Of the pixels a symbol touches, the share only partly covered: a blurred outline is mostly
// such pixels, a crisp one mostly full ones.
double blurred(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    int touched = 0, partial = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(image.pixel(x, y));
            touched += a > 0;
            partial += a > 0 && a < 200;
        }
    return touched ? static_cast<double>(partial) / touched : 1.0;
}

} // namespace

// Drawn glyphs land on whole pixels at the sizes rows and buttons use: edges of straight lines are
// whole pixels (round caps, corners and curves still blend), where unsnapped about two thirds of the
// pixels a glyph touches are partly covered.
TEST(Symbols, SmallDrawnGlyphsArePixelSnapped) {
    double sum = 0;
    int count = 0;
    for (const char* name : {"cpu", "memorychip", "tray.2", "checklist", "chart.bar.xaxis", "square.grid.3x3.square"}) {
        ASSERT_TRUE(Symbols::isDrawn(name)) << name;
        for (int size : {13, 14, 15, 16}) {
            const double share = blurred(Symbols::pixmap(name, Qt::black, size, 1.0));
            sum += share;
            ++count;
            if (std::string_view(name) == "tray.2") {
                EXPECT_LT(share, 0.3) << "straight lines only, at " << size << " px";
            }
        }
    }
    EXPECT_LT(sum / count, 0.5);
}

// A symbolic theme icon (the system's gear) comes from the theme grey or black; it is shown in the
// foreground colour so it reads on a dark surface. A coloured icon keeps its colours.
TEST(Symbols, SymbolicThemeIconsTakeTheForeground) {
    Symbols::ensureIconTheme();
    const QIcon gear = QIcon::fromTheme(QStringLiteral("emblem-system-symbolic"));
    ASSERT_FALSE(gear.isNull());
    const QColor white(255, 255, 255);
    const QImage image = Symbols::themedIconPixmap(gear, 24, 1.0, white).toImage();
    int inkedPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 128) continue;
            ++inkedPixels;
            EXPECT_GT(c.lightness(), 240) << x << "," << y;
        }
    EXPECT_GT(inkedPixels, 20);

    QPixmap red(16, 16);
    red.fill(Qt::red);
    const QImage kept = Symbols::themedIconPixmap(QIcon(red), 16, 1.0, white).toImage();
    EXPECT_EQ(kept.pixelColor(8, 8).rgb(), QColor(Qt::red).rgb());
}
