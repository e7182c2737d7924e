#include <gtest/gtest.h>

#include <map>
#include <string_view>

#include <QImage>
#include <QPainter>

#include "DesignSystem/Badges.h"
#include "DesignSystem/Bars.h"
#include "DesignSystem/Charts/HistoryChart.h"
#include "DesignSystem/Charts/LiveChart.h"
#include "DesignSystem/Charts/Sparkline.h"
#include "DesignSystem/CheckBox.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/IconChip.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/Toggle.h"
#include "Features/Settings/IconTile.h"
#include "Features/Storage/Components/CapacityBar.h"
#include "Features/Storage/Components/FileRow.h"
#include "Features/Storage/Components/FileRowModel.h"
#include "Features/Storage/Components/KindChip.h"
#include "Features/Storage/Components/KindColor.h"
#include "Features/Storage/Components/Legend.h"
#include "Features/Storage/Components/SafetyBadge.h"
#include "Features/Storage/Explorer/TreemapView.h"
#include "Features/Storage/Overview/OverviewCharts.h"

using namespace quillmere;

// Every text role reads on every surface of both schemes at 4.5:1 or more, tertiary captions too;
// the edge of a control at rest or with the focus at 3:1. The table is computed from Theme.
TEST(Theme, EveryTextRoleHasItsContrastOnEverySurface) {
    struct Role {
        const char* name;
        QColor (*color)(bool dark);
        double minimum;
    };
    const Role roles[] = {{"primary", &Theme::primary, 4.5}, {"secondary", &Theme::secondary, 4.5},
                          {"tertiary", &Theme::tertiary, 4.5}, {"control edge", &Theme::controlEdge, 3.0},
                          {"switch or box that is on", &Theme::controlOn, 3.0}, {"focus edge", &Theme::focusEdge, 3.0}};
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

// Filled controls carry white text: the brand and the destructive red must hold it. A switch's
// white knob and a box's white tick are seen on the control, on or off.
TEST(Theme, WhiteTextOnFilledControls) {
    EXPECT_GE(Theme::contrast(Qt::white, Theme::brand()), 4.5);
    EXPECT_GE(Theme::contrast(Qt::white, Theme::destructiveFill()), 4.5);
    for (bool dark : {false, true}) {
        EXPECT_GE(Theme::contrast(Theme::destructiveText(dark), Theme::surfaces(dark)[1].color), 4.5) << dark;
        for (const auto& surface : Theme::surfaces(dark)) {
            EXPECT_GE(Theme::contrast(Qt::white, Theme::over(Theme::controlOn(dark), surface.color)), 3.0) << dark << surface.name;
            EXPECT_GE(Theme::contrast(Qt::white, Theme::over(Theme::controlEdge(dark), surface.color)), 3.0) << dark << surface.name;
        }
    }
}

// A destructive button's red title stands on the button's own faint fill ("Empty Trash…" on a
// card), which is lighter than the card in the dark scheme.
TEST(Theme, DestructiveTextReadsOnItsButton) {
    for (bool dark : {false, true})
        for (const auto& surface : Theme::surfaces(dark)) {
            const std::string_view name = surface.name;
            if (name != "backdrop" && name != "card") continue; // where buttons stand
            EXPECT_GE(Theme::contrast(Theme::destructiveText(dark), Theme::over(Theme::controlFill(dark), surface.color)), 4.5)
                << dark << " " << surface.name;
        }
}

namespace {

const Hue kHues[] = {Hue::brand, Hue::red,  Hue::orange, Hue::yellow, Hue::green, Hue::mint,  Hue::teal,
                     Hue::cyan,  Hue::blue, Hue::indigo, Hue::purple, Hue::pink,  Hue::brown, Hue::gray};
// The hues whose marks take a 3:1 shade; orange and yellow would turn brown and olive there.
const Hue kShadedHues[] = {Hue::brand, Hue::red,    Hue::green,  Hue::mint, Hue::teal,  Hue::cyan,
                           Hue::blue,  Hue::indigo, Hue::purple, Hue::pink, Hue::brown, Hue::gray};

} // namespace

// Coloured text reads on every surface and on a wash of its own hue (a badge, the chosen tab):
// 4.5:1 for text, 3:1 for large figures and symbols. A new hue or surface is checked here too.
TEST(Theme, EveryHueHasAReadableTextAndFigureShade) {
    for (bool dark : {false, true}) {
        for (Hue hue : kHues) {
            for (const auto& surface : Theme::surfaces(dark)) {
                const QColor washed = Theme::over(Theme::withAlpha(Theme::color(hue, dark), Theme::kWashOpacity), surface.color);
                for (const auto& [ground, what] : {std::pair{surface.color, "bare"}, std::pair{washed, "washed"}}) {
                    EXPECT_GE(Theme::contrast(Theme::text(hue, dark), ground), 4.5)
                        << (dark ? "dark " : "light ") << "text of hue " << int(hue) << " on " << what << ' ' << surface.name;
                    EXPECT_GE(Theme::contrast(Theme::figure(hue, dark), ground), 3.0)
                        << (dark ? "dark " : "light ") << "figure of hue " << int(hue) << " on " << what << ' ' << surface.name;
                }
            }
        }
    }
    // A hue that already reads keeps its own colour.
    EXPECT_EQ(Theme::figure(Hue::yellow, true), Theme::color(Hue::yellow, true));
}

// Chart lines, area edges, bars and legend dots stand at 3:1 from every surface and from a bar's
// track on it.
TEST(Theme, EveryHueHasAMarkShadeOnEveryCardAndTrack) {
    for (bool dark : {false, true}) {
        const auto grounds = Theme::markGrounds(dark);
        ASSERT_GT(grounds.size(), Theme::surfaces(dark).size());
        std::vector<std::pair<std::string, QColor>> marks;
        for (Hue hue : kShadedHues) marks.emplace_back("hue " + std::to_string(int(hue)), Theme::mark(hue, dark));
        for (const auto& [name, shade] : marks)
            for (const auto& ground : grounds)
                EXPECT_GE(Theme::contrast(shade, ground.color), 3.0)
                    << (dark ? "dark " : "light ") << "mark of " << name << " on " << ground.name;
        for (Hue hue : {Hue::orange, Hue::yellow})
            EXPECT_EQ(Theme::mark(hue, dark), Theme::color(hue, dark)) << "orange and yellow keep their named colour";
    }
    EXPECT_EQ(Theme::mark(Hue::teal, true), Theme::color(Hue::teal, true)) << "a hue that stands out keeps its colour";
    EXPECT_NE(Theme::mark(Hue::teal, false), Theme::color(Hue::teal, false)) << "a hue too light for a light card is deepened";
}

TEST(Theme, InkOnAFillIsBlackOrWhiteWhicheverReads) {
    EXPECT_EQ(Theme::inkOn(Qt::white), QColor(Qt::black));
    EXPECT_EQ(Theme::inkOn(QColor(0x20, 0x20, 0x60)), QColor(Qt::white));
    // Every colour has one of the two at 4.5:1 or better; mid-greys are the hardest.
    for (int level = 0; level <= 255; level += 5) {
        const QColor grey(level, level, level);
        EXPECT_GE(Theme::contrast(Theme::inkOn(grey), grey), 4.5) << level;
    }
    for (bool dark : {false, true})
        for (Hue hue : kHues) EXPECT_GE(Theme::contrast(Theme::inkOn(Theme::color(hue, dark)), Theme::color(hue, dark)), 4.5);
}

TEST(Theme, LargeTextIsTwentyFourPixelsOrNineteenBold) {
    EXPECT_TRUE(Theme::isLargeText(Theme::displayFont()));
    EXPECT_TRUE(Theme::isLargeText(Theme::systemFont(24)));
    EXPECT_TRUE(Theme::isLargeText(Theme::systemFont(19, QFont::Bold)));
    EXPECT_FALSE(Theme::isLargeText(Theme::systemFont(19, QFont::DemiBold)));
    EXPECT_FALSE(Theme::isLargeText(Theme::valueFont()));
}

namespace {

double luminanceRatio(QRgb a, QRgb b) { return Theme::contrast(QColor(a), QColor(b)); }

// What a widget shows over a surface: rendered at twice the pixel density (so thin strokes reach
// their full colour), the most common pixel taken as its ground and the pixel that stands out
// most from it as its ink.
struct Rendered {
    QRgb ground = 0, ink = 0;
    double contrast = 1;
};

Rendered render(QWidget& widget, bool dark, const QColor& surface) {
    Theme::setFixedScheme(&widget, dark);
    widget.ensurePolished();
    widget.resize(widget.sizeHint());
    QImage image(widget.size() * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2);
    image.fill(surface);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    Rendered out;
    int most = 0;
    for (const auto& [rgb, n] : counts)
        if (n > most) most = n, out.ground = rgb;
    for (const auto& [rgb, n] : counts)
        if (const double r = luminanceRatio(rgb, out.ground); r > out.contrast) out.contrast = r, out.ink = rgb;
    return out;
}

QColor card(bool dark) { return Theme::surfaces(dark)[1].color; }

// The strongest contrast of a pixel in `box` (device pixels) against `ground`.
double strongest(const QImage& image, const QRect& box, const QColor& ground) {
    double best = 1;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            best = std::max(best, luminanceRatio(image.pixel(x, y), ground.rgb()));
    return best;
}

QImage paintedOn(QWidget& widget, bool dark, const QColor& surface, QSize size, qreal ratio) {
    Theme::setFixedScheme(&widget, dark);
    widget.ensurePolished();
    widget.resize(size);
    QImage image(size * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(surface);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// The charts and bars as painted, in every hue on every surface: the line of a history chart, a
// live chart and a sparkline stands at 3:1 from the surface, a bar's fill from its track and from
// the surface around it, a legend dot from the surface.
TEST(Theme, ChartsAndBarsStandOutAsPainted) {
    const AxisChart::Format format = [](double v) { return std::to_string(v); };
    for (bool dark : {false, true}) {
        for (const auto& surface : Theme::surfaces(dark)) {
            for (Hue hue : kShadedHues) {
                const std::string what = std::string(dark ? "dark " : "light ") + surface.name + " hue " + std::to_string(int(hue));
                // A level line at half height: a column across the plot's middle meets it, the
                // wash under it and the grid, and no axis label.
                HistoryChart history({{0, 0.5}, {3600, 0.5}, {7200, 0.5}}, hue, format, 120, 1.0);
                const QImage h = paintedOn(history, dark, surface.color, {240, 120}, 2);
                EXPECT_GE(strongest(h, QRect(160, 20, 4, 160), surface.color), 3.0) << "history chart, " << what;
                LiveChart live({{.id = "a", .points = {{0, 0.5}, {60, 0.5}, {120, 0.5}}, .hue = hue}}, 1.0, format, 120, true);
                const QImage l = paintedOn(live, dark, surface.color, {240, 120}, 2);
                EXPECT_GE(strongest(l, QRect(160, 20, 4, 160), surface.color), 3.0) << "live chart, " << what;
                Sparkline spark(hue, 1.0, true, 1.5);
                const std::vector<double> level{0.5, 0.5, 0.5};
                spark.setValues(level);
                const QImage s = paintedOn(spark, dark, surface.color, {60, 24}, 2);
                EXPECT_GE(strongest(s, QRect(56, 0, 4, 48), surface.color), 3.0) << "sparkline, " << what;

                UsageBar bar(0.5, hue, 6);
                const QImage b = paintedOn(bar, dark, surface.color, {120, 6}, 2);
                const QColor fill = b.pixelColor(60, 6), track = b.pixelColor(180, 6);
                EXPECT_GE(Theme::contrast(fill, track), 3.0) << "usage bar on its track, " << what;
                EXPECT_GE(Theme::contrast(fill, surface.color), 3.0) << "usage bar, " << what;
                StackedBar stacked({{.label = "a", .value = 1, .hue = hue}}, 2);
                const QImage st = paintedOn(stacked, dark, surface.color, {120, 14}, 2);
                EXPECT_GE(Theme::contrast(st.pixelColor(60, 14), st.pixelColor(200, 14)), 3.0) << "stacked bar, " << what;
                ColorDot dot(hue, 9);
                const QImage d = paintedOn(dot, dark, surface.color, {9, 9}, 2);
                EXPECT_GE(Theme::contrast(d.pixelColor(9, 9), surface.color), 3.0) << "legend dot, " << what;
            }
        }
    }
}

// Every storage kind is painted in its own colour wherever a kind is drawn, in both schemes: a
// capacity bar's segment, a legend's and a chip's dot, a kinds chart's bar (its gradient starts from
// the colour, away from the ground), and a file row's size bar, faded to 0.85 over its track.
TEST(Theme, StorageKindsArePaintedInTheirOwnColours) {
    Theme& theme = Theme::shared();
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
    };
    const auto name = [](const QColor& c) { return c.name().toStdString(); };
    for (bool dark : {false, true}) {
        theme.setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light); // the file row reads it
        const QColor surface = Theme::cardColor(dark);
        for (StorageKind kind : allStorageKinds) {
            const QColor own = color(kind, dark);
            const std::string what = std::string(dark ? "dark " : "light ") + std::string(toString(kind)) + ", own " + name(own);

            CapacityBar capacity({{.id = "kind", .label = "kind", .bytes = 1, .color = swatch(kind)},
                                  {.id = "free", .label = "Available", .bytes = 1, .color = Swatch::primary(0.1)}},
                                 8);
            const QColor segment = paintedOn(capacity, dark, surface, {120, 8}, 2).pixelColor(60, 8);
            EXPECT_TRUE(near(segment, own)) << "capacity bar " << name(segment) << ", " << what;

            Legend legend;
            legend.setItems({{.id = "kind", .label = "Kind", .bytes = 1, .color = swatch(kind)}}, std::nullopt);
            const QImage l = paintedOn(legend, dark, surface, {200, legend.heightForWidth(200)}, 2);
            EXPECT_TRUE(near(l.pixelColor(9, l.height() / 2), own)) << "legend dot " << name(l.pixelColor(9, l.height() / 2)) << ", " << what;
            KindChip chip(kind);
            const QImage ch = paintedOn(chip, dark, surface, chip.sizeHint(), 2);
            EXPECT_TRUE(near(ch.pixelColor(6, ch.height() / 2), own)) << "kind chip " << name(ch.pixelColor(6, ch.height() / 2)) << ", " << what;

            KindsChart chart;
            chart.setCard({.rows = {{.kind = kind, .name = "Kind", .bytes = 100, .size = "100 B"}}, .domain = 100, .height = 32});
            const QImage k = paintedOn(chart, dark, surface, {300, 32}, 2);
            const QRectF bar = chart.barRect(0);
            const QColor start = k.pixelColor(int((dark ? bar.right() - 1 : bar.left() + 1) * 2), int(bar.center().y() * 2));
            EXPECT_TRUE(near(start, own)) << "kinds chart " << name(start) << ", " << what;

            // Half full, so the right half of the bar's row is track.
            FileRowModel model;
            model.setItems({{.row = {.path = "/home/u/a", .name = "a", .bytes = 50, .kind = kind}}});
            model.setMaxBytes(100);
            FileRow row;
            const QRect rect(0, 0, 400, FileRow::rowHeight(false));
            QImage r(rect.size() * 2, QImage::Format_RGB32);
            r.setDevicePixelRatio(2);
            r.fill(surface);
            {
                QPainter painter(&r);
                QStyleOptionViewItem option;
                option.rect = rect;
                row.paint(&painter, option, model.index(0));
            }
            const auto g = FileRow::geometry(*model.item(0), rect, 100, true);
            const int fillX = int((g.text.x + g.text.width / 4) * 2), trackX = int((g.text.x + g.text.width * 3 / 4) * 2);
            int barY = -1;
            for (int y = 0; y + 2 < r.height() && barY < 0; ++y)
                if (r.pixel(trackX, y) != surface.rgb() && r.pixel(trackX, y + 2) != surface.rgb()) barY = y + 1;
            ASSERT_GE(barY, 0) << "no track in the file row, " << what;
            const QColor track = Theme::over(Theme::withAlpha(Theme::primary(dark), Theme::kTrackOpacity * 0.85), surface);
            EXPECT_TRUE(near(r.pixelColor(trackX, barY), track)) << "file row's track " << name(r.pixelColor(trackX, barY)) << ", " << what;
            const QColor filled = Theme::over(Theme::withAlpha(own, 0.85), track);
            EXPECT_TRUE(near(r.pixelColor(fillX, barY), filled)) << "file row's bar " << name(r.pixelColor(fillX, barY)) << ", " << what;
        }
    }
    theme.setAppearance(Theme::Appearance::system);
}

// Badges as painted: the status word on its wash, in light and dark.
TEST(Theme, BadgesReadOnTheirWash) {
    for (bool dark : {false, true}) {
        for (auto status : {HealthCategory::Status::good, HealthCategory::Status::elevated, HealthCategory::Status::high,
                            HealthCategory::Status::unknown}) {
            StatusBadge badge(QStringLiteral("Elevated"), status);
            const Rendered r = render(badge, dark, card(dark));
            EXPECT_GE(r.contrast, 4.5) << (dark ? "dark " : "light ") << int(status);
        }
        for (Safety safety : {Safety::safe, Safety::caution, Safety::unsafe}) {
            SafetyBadge badge(safety);
            EXPECT_GE(render(badge, dark, card(dark)).contrast, 4.5) << (dark ? "dark " : "light ") << int(safety);
        }
    }
}

// Large coloured figures at 3:1, and the same hue as small text at 4.5:1.
TEST(Theme, ColouredFiguresAndLabelsRead) {
    for (bool dark : {false, true}) {
        for (Hue hue : kHues) {
            BigFigure figure(QStringLiteral("2.5 MB/s"), std::nullopt, std::nullopt, hue);
            EXPECT_GE(render(figure, dark, card(dark)).contrast, 3.0) << (dark ? "dark " : "light ") << int(hue);
            Label label(QStringLiteral("Will move"), Theme::font(TextStyle::callout), hue);
            Theme::setFixedScheme(&label, dark);
            EXPECT_GE(Theme::contrast(label.currentColor(), card(dark)), 4.5) << (dark ? "dark " : "light ") << int(hue);
            Label large(QStringLiteral("42%"), Theme::displayFont(), hue);
            Theme::setFixedScheme(&large, dark);
            EXPECT_GE(Theme::contrast(large.currentColor(), card(dark)), 3.0) << (dark ? "dark " : "light ") << int(hue);
        }
    }
}

// Symbols in a hue on their chip, and white symbols on a settings tile, at 3:1.
TEST(Theme, IconsReadOnTheirTiles) {
    for (bool dark : {false, true}) {
        for (Hue hue : kHues) {
            IconChip chip("cpu", hue, 30);
            EXPECT_GE(render(chip, dark, card(dark)).contrast, 3.0) << (dark ? "dark " : "light ") << int(hue);
            const QColor fill = IconTile::fill(hue, dark);
            EXPECT_GE(Theme::contrast(Qt::white, fill), 3.0) << (dark ? "dark " : "light ") << int(hue);
            EXPECT_GE(Theme::contrast(Qt::white, fill.darker(110)), 3.0) << (dark ? "dark " : "light ") << int(hue);
        }
    }
}

// A switch that is off and an unticked box are outlined well enough to be seen as controls.
TEST(Theme, ControlsAtRestAreSeen) {
    for (bool dark : {false, true}) {
        for (bool on : {false, true}) {
            Toggle toggle;
            toggle.setChecked(on);
            const Rendered r = render(toggle, dark, card(dark));
            EXPECT_GE(r.contrast, 3.0) << (dark ? "dark " : "light ") << (on ? "on" : "off");
        }
        for (auto state : {CheckBox::State::off, CheckBox::State::on, CheckBox::State::mixed}) {
            QImage image(QSize(40, 40), QImage::Format_RGB32);
            image.fill(card(dark));
            QPainter painter(&image);
            CheckBox::paint(painter, QRectF(4, 4, 32, 32), state, dark);
            painter.end();
            // The box's edge (at rest) or fill (ticked) against the card around it.
            const QRgb at = state == CheckBox::State::off ? image.pixel(4, 20) : image.pixel(10, 10);
            EXPECT_GE(luminanceRatio(at, image.pixel(1, 1)), 3.0) << (dark ? "dark " : "light ") << int(state);
        }
    }
}

// Treemap labels are black or white by the tile: every kind's tile, at rest and under the pointer,
// reads at 4.5:1 from the top of its gradient to the bottom. In dark mode no tile is a bright
// block: each lies below mid-grey, the kinds keeping their order of lightness.
TEST(Theme, TreemapLabelsReadOnEveryKindsTile) {
    const auto luminance = [](const QColor& c) { return (Theme::contrast(c, Qt::black) * 0.05) - 0.05; };
    EXPECT_LT(luminance(TreemapView::tileColor(swatch(StorageKind::trash), true)),
              luminance(TreemapView::tileColor(swatch(StorageKind::appData), true)));
    for (bool dark : {false, true}) {
        for (StorageKind kind : allStorageKinds) {
            if (dark) EXPECT_LT(luminance(TreemapView::tileColor(swatch(kind), true)), 0.25) << toString(kind);
            else EXPECT_EQ(TreemapView::tileColor(swatch(kind), false), color(kind, false)) << toString(kind);
            for (bool hovered : {false, true}) {
                QColor base = TreemapView::tileColor(swatch(kind), dark);
                if (hovered) base = base.lighter(112);
                const auto look = TreemapView::tileLook(base);
                EXPECT_TRUE(look.ink == QColor(Qt::black) || look.ink == QColor(Qt::white));
                EXPECT_GE(Theme::contrast(look.ink, look.top), 4.5) << (dark ? "dark " : "light ") << int(kind);
                EXPECT_GE(Theme::contrast(look.ink, look.bottom), 4.5) << (dark ? "dark " : "light ") << int(kind);
            }
        }
    }
}
