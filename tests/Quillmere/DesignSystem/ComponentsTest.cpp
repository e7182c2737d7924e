#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDBusVariant>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "DesignSystem/AnchoredPopup.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Bars.h"
#include "DesignSystem/Charts/Sparkline.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/IconChip.h"
#include "DesignSystem/Logo.h"
#include "DesignSystem/MetricTile.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

using namespace quillmere;

TEST(Components, OnlyTheExactWordUnavailableIsMuted) {
    const Theme& theme = Theme::shared();
    struct Case { const char* value; bool muted; };
    for (const auto& c : std::vector<Case>{{"Unavailable", true}, {"unavailable", false}, {"Unavailable.", false}, {"42%", false}}) {
        StatItem item(QStringLiteral("Power"), QString::fromUtf8(c.value));
        KeyValueRow row(QStringLiteral("Power"), QString::fromUtf8(c.value));
        const QColor expected = c.muted ? theme.secondary() : theme.primary();
        EXPECT_EQ(item.valueLabel()->currentColor(), expected) << c.value;
        EXPECT_EQ(row.valueLabel()->currentColor(), expected) << c.value;
    }
    // And the colour follows a change of value.
    StatItem item(QStringLiteral("Power"), QStringLiteral("12 W"));
    item.setValue(QStringLiteral("Unavailable"));
    EXPECT_EQ(item.valueLabel()->currentColor(), theme.secondary());
}

TEST(Components, UsageBarClampsItsFill) {
    EXPECT_EQ(UsageBar::fillWidth(1.7, 200), 200);
    EXPECT_EQ(UsageBar::fillWidth(-0.2, 200), 0);
    EXPECT_EQ(UsageBar::fillWidth(0.25, 200), 50);
    EXPECT_EQ(UsageBar::fillWidth(std::nan(""), 200), 0);
    UsageBar bar(0.456, Hue::blue);
    EXPECT_EQ(bar.accessibleDescription(), QStringLiteral("46%"));
}

TEST(Components, StackedBarSegmentsLeaveOnePixelGaps) {
    const std::vector<StackedBar::Segment> segments{{"App", 25, Hue::indigo}, {"Wired", 75, Hue::orange}, {"Tiny", 0.1, Hue::gray}};
    EXPECT_EQ(StackedBar::widths(segments, 100, 200), (std::vector<double>{49, 149, 0}));
    EXPECT_EQ(StackedBar::widths(segments, 0, 200), (std::vector<double>{0, 0, 0}));
}

TEST(Components, StatGridRowsAndAZeroColumnGrid) {
    std::vector<StatGrid::Item> items;
    for (int i = 0; i < 5; ++i) items.push_back({QString::number(i), QStringLiteral("1"), std::nullopt});
    StatGrid two(items, 2);
    EXPECT_EQ(two.cell(1), (std::pair{0, 1}));
    EXPECT_EQ(two.cell(4), (std::pair{2, 0})); // rows of 2, 2 and 1
    StatGrid none(items, 0); // lays out as one column rather than dividing by zero
    EXPECT_EQ(none.columns(), 1);
    EXPECT_EQ(none.cell(3), (std::pair{3, 0}));
    // A new value updates the item in place.
    StatItem* first = two.item(0);
    items[0].value = QStringLiteral("2");
    two.setItems(items);
    EXPECT_EQ(two.item(0), first);
    EXPECT_EQ(first->valueLabel()->text(), QStringLiteral("2"));
}

TEST(Components, Badges) {
    struct Case { MemoryPressure pressure; int percent; const char* label; HealthCategory::Status status; std::string_view symbol; };
    for (const auto& c : std::vector<Case>{
             {MemoryPressure::normal, 38, "Normal · 38%", HealthCategory::Status::good, "checkmark.circle.fill"},
             {MemoryPressure::warning, 72, "Elevated · 72%", HealthCategory::Status::elevated, "exclamationmark.triangle.fill"},
             {MemoryPressure::critical, 91, "Critical · 91%", HealthCategory::Status::high, "exclamationmark.octagon.fill"}}) {
        PressureBadge badge(c.pressure, c.percent);
        EXPECT_EQ(badge.label(), QString::fromUtf8(c.label));
        EXPECT_EQ(badge.status(), c.status);
        EXPECT_EQ(StatusStyle::look(badge.status()).symbol, c.symbol);
        EXPECT_EQ(badge.accessibleName(), QStringLiteral("Status: ") + QString::fromUtf8(c.label));
    }
    EXPECT_EQ(StatusStyle::look(HealthCategory::Status::unknown), (StatusStyle::Look{"questionmark.circle", Hue::secondary}));
}

TEST(Surface, GlassOpacitiesFollowSchemeAndHover) {
    EXPECT_EQ(Glass::fillOpacity(true, false), 0.07);
    EXPECT_EQ(Glass::fillOpacity(true, true), 0.10);
    EXPECT_EQ(Glass::fillOpacity(false, false), 0.90);
    EXPECT_EQ(Glass::fillOpacity(false, true), 0.95);
    EXPECT_EQ(Glass::borderOpacity(true), 0.12);
    EXPECT_EQ(Glass::borderOpacity(false), 0.09);

    // Only an interactive surface takes the hover state.
    GlassPanel plain(GlassShape::rounded(16), std::nullopt, false);
    GlassPanel interactive(GlassShape::pill(), std::nullopt, true);
    QEvent leave(QEvent::Leave);
    for (GlassPanel* panel : {&plain, &interactive}) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(panel, &enter);
    }
    EXPECT_FALSE(plain.isHovered());
    EXPECT_TRUE(interactive.isHovered());
    QApplication::sendEvent(&interactive, &leave);
    EXPECT_FALSE(interactive.isHovered());
}

// A panel is drawn from a small tile of its look, stretched in the middle; it must look the same
// as its outline drawn whole, at every size, shape, scheme and pixel ratio, and cost no bitmap
// of its own size.
TEST(Components, GlassPanelFromATileMatchesTheOutlineDrawnWhole) {
    struct Case { GlassShape shape; QSize size; std::optional<QColor> tint; bool dark; double dpr; };
    const std::vector<Case> cases{
        {GlassShape::rounded(16), {300, 120}, std::nullopt, false, 1},
        {GlassShape::rounded(16), {300, 120}, std::nullopt, true, 2},
        {GlassShape::rounded(12), {35, 27}, QColor(255, 59, 48), false, 1},
        {GlassShape::rounded(10.5), {90, 61}, QColor(52, 199, 89), true, 3},
        {GlassShape::pill(), {120, 28}, std::nullopt, false, 2},
        {GlassShape::pill(), {27, 27}, std::nullopt, true, 1},
        // Smaller than a tile (taken whole from one of its size), and a fractional ratio (drawn whole).
        {GlassShape::rounded(16), {20, 20}, std::nullopt, false, 1},
        {GlassShape::rounded(16), {200, 90}, std::nullopt, false, 1.25},
    };
    for (const Case& c : cases) {
        GlassPanel panel(c.shape, c.tint);
        Theme::setFixedScheme(&panel, c.dark);
        panel.resize(c.size);
        QImage drawn(c.size * c.dpr, QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(c.dpr);
        drawn.fill(Qt::transparent);
        panel.render(&drawn, {}, {}, QWidget::RenderFlags());
        QImage whole(drawn.size(), drawn.format());
        whole.setDevicePixelRatio(c.dpr);
        whole.fill(Qt::transparent);
        QPainter painter(&whole);
        Glass::paint(painter, QRectF(QPointF(), c.size), c.shape, c.tint, false, c.dark);
        painter.end();
        int worst = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = whole.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        EXPECT_LE(worst, 2) << c.size.width() << "x" << c.size.height() << " radius " << c.shape.radius << " at " << c.dpr;
    }
}

TEST(Logo, MarkGeometry) {
    EXPECT_DOUBLE_EQ(LogoMark::cornerRadius(20), 6.8);
    EXPECT_DOUBLE_EQ(LogoMark::strokeWidth(20), 1.5);
    EXPECT_DOUBLE_EQ(LogoMark::inset(20), 4);
    // The pulse spans the inner 12 × 12 of a size-20 mark, starting and ending at 55 % height.
    const QPainterPath pulse = LogoMark::pulse(QRectF(4, 4, 12, 12));
    EXPECT_EQ(pulse.elementCount(), 7);
    EXPECT_EQ(QPointF(pulse.elementAt(0)), QPointF(4, 10.6));
    EXPECT_EQ(QPointF(pulse.elementAt(6)), QPointF(16, 10.6));
    EXPECT_EQ(QPointF(pulse.elementAt(3)), QPointF(4 + 0.58 * 12, 4 + 0.95 * 12));
    // In a wide rectangle it stretches; the ends stay at 55 % of the height.
    const QPainterPath wide = LogoMark::pulse(QRectF(0, 0, 100, 10));
    EXPECT_EQ(QPointF(wide.elementAt(6)), QPointF(100, 5.5));
}

TEST(Theme, PortalAnimationsSwitch) {
    const auto wrapped = [](const QVariant& v) {
        return QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(v))));
    };
    EXPECT_EQ(Theme::animationsFromPortal(wrapped(true)), true);
    EXPECT_EQ(Theme::animationsFromPortal(wrapped(false)), false);
    // Only a Boolean counts: a number or text is no answer.
    EXPECT_EQ(Theme::animationsFromPortal(wrapped(QVariant::fromValue(0u))), std::nullopt);
    EXPECT_EQ(Theme::animationsFromPortal(QVariant(QStringLiteral("false"))), std::nullopt);
    EXPECT_EQ(Theme::animationsFromPortal(QVariant()), std::nullopt);
}

TEST(Theme, PortalSchemeAndOverride) {
    EXPECT_EQ(Theme::schemeFromPortal(QVariant::fromValue(1u)), true);
    EXPECT_EQ(Theme::schemeFromPortal(QVariant::fromValue(2u)), false);
    EXPECT_EQ(Theme::schemeFromPortal(QVariant::fromValue(0u)), std::nullopt);
    // The portal's Read answers with the value wrapped in two variants.
    const QVariant nested = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)))));
    EXPECT_EQ(Theme::schemeFromPortal(nested), true);
    EXPECT_EQ(Theme::schemeFromPortal(QVariant(QStringLiteral("dark"))), std::nullopt);
    EXPECT_EQ(Theme::schemeFromPortal(QVariant()), std::nullopt);

    Theme& theme = Theme::shared();
    const bool platform = theme.isDark();
    int changes = 0;
    const auto connection = QObject::connect(&theme, &Theme::changed, [&] { ++changes; });
    theme.setDesktopScheme(!platform); // the desktop switches scheme live
    EXPECT_EQ(theme.isDark(), !platform);
    theme.setAppearance(platform ? Theme::Appearance::dark : Theme::Appearance::light); // the user overrides it
    EXPECT_EQ(theme.isDark(), platform);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).lightness() < 128, platform);
    theme.setAppearance(Theme::Appearance::system);
    EXPECT_EQ(theme.isDark(), !platform);
    theme.setDesktopScheme(std::nullopt);
    EXPECT_EQ(theme.isDark(), platform);
    EXPECT_EQ(changes, 4);
    QObject::disconnect(connection);
}

TEST(AnchoredPopup, OpensUnderItsAnchorAndStaysOnTheScreen) {
    const QRect screen(0, 0, 1240, 800);
    struct Case {
        QRect anchor;
        QPoint expected;
    };
    const std::vector<Case> cases{
        {QRect(500, 40, 100, 40), QPoint(360, 86)},  // centred under it, 6 px below
        {QRect(1140, 40, 90, 40), QPoint(860, 86)},  // pushed back from the right edge
        {QRect(10, 40, 40, 40), QPoint(0, 86)},      // and from the left
        {QRect(500, 700, 100, 40), QPoint(360, 394)}, // no room below: above it
    };
    for (const auto& c : cases) EXPECT_EQ(AnchoredPopup::place(c.anchor, QSize(380, 300), screen), c.expected) << c.anchor.x();

    // Inside its window from side to side: the status pill sits near the window's right edge.
    const QRect window(100, 0, 960, 620);
    EXPECT_EQ(AnchoredPopup::place(QRect(900, 40, 140, 40), QSize(380, 300), screen, 6, window), QPoint(672, 86));
    EXPECT_EQ(AnchoredPopup::place(QRect(120, 40, 40, 40), QSize(380, 300), screen, 6, window), QPoint(108, 86));
}

// Opened from the keyboard, a popup of text takes the focus and is heard as one element saying
// all it shows (a screen reader finds no popup the focus does not enter); Escape closes it and
// gives the focus back to its anchor. A control inside takes the focus instead, ringed, when the
// keyboard opened it; after a click the content holds it, so no control shows a ring.
TEST(AnchoredPopup, TakesTheFocusSoAScreenReaderReadsIt) {
    QWidget window;
    auto* anchor = new Button(QStringLiteral("Attention Needed"), Button::Role::secondary, &window);
    auto* other = new Button(QStringLiteral("Other"), Button::Role::secondary, &window);
    other->move(0, 60);
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    anchor->setFocus(Qt::TabFocusReason);

    AnchoredPopup popup(anchor);
    const auto text = [] {
        auto* view = new QWidget;
        view->setFixedWidth(200);
        auto* column = new QVBoxLayout(view);
        column->addWidget(new Label(QStringLiteral("What needs attention"), QFont(), Foreground::primary, view));
        column->addWidget(new Label(QStringLiteral("Background Activity"), QFont(), Foreground::primary, view));
        return view;
    };
    popup.toggle(text);
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), popup.content());
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(popup.content());
    EXPECT_EQ(heard->role(), QAccessible::Dialog);
    EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("What needs attention, Background Activity"));
    EXPECT_EQ(heard->childCount(), 0);

    QTest::keyClick(popup.content(), Qt::Key_Escape);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), anchor);

    const auto withButton = [&] {
        QWidget* view = text();
        view->layout()->addWidget(new Button(QStringLiteral("Open Processes"), Button::Role::link, view));
        return view;
    };
    for (const bool keyboard : {true, false}) {
        SCOPED_TRACE(keyboard ? "from the keyboard" : "with a click");
        QTest::qWait(300); // past the moment a click that closed it would not reopen it
        QApplication::setActiveWindow(&window); // the offscreen platform leaves none after a popup
        (keyboard ? anchor : other)->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(anchor->hasFocus(), keyboard);
        popup.toggle(withButton);
        auto* inside = qobject_cast<Button*>(QApplication::focusWidget());
        ASSERT_EQ(inside != nullptr, keyboard);
        if (keyboard) EXPECT_EQ(inside->text(), QStringLiteral("Open Processes"));
        else EXPECT_EQ(QApplication::focusWidget(), popup.content());
        popup.close();
    }
}

TEST(Sparkline, ChangingTheHueRepaintsTheSameLineInTheNewColour) {
    Sparkline line(Hue::blue, 1.0, false, 4, nullptr);
    line.resize(60, 20);
    const std::vector<double> values{0.5, 0.5, 0.5};
    line.setValues(values);
    const auto centre = [&line] {
        const QPixmap shot = line.grab();
        return shot.toImage().pixelColor(QPoint(30, 10) * shot.devicePixelRatio()).rgb();
    };
    EXPECT_EQ(centre(), Theme::shared().mark(Hue::blue).rgb());
    line.setHue(Hue::red);
    EXPECT_EQ(centre(), Theme::shared().mark(Hue::red).rgb());
    EXPECT_EQ(line.values(), values);
}

namespace {

// Every shown child lies inside the tile.
void expectInside(const MetricTile& tile, const std::string& name) {
    for (QWidget* child : tile.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isHidden()) {
            EXPECT_TRUE(tile.rect().contains(child->geometry())) << name << " " << child->metaObject()->className();
        }
}

} // namespace

// The compact tile reads from its top leading corner: header, the figure with its caption and the
// sparkline beside them, and the usage bar across the whole width below; the full tile keeps its
// detail line down to its smallest height, the chart or bar at the bottom.
TEST(MetricTile, GeometryOfBothFormsAtTheGridsSizes) {
    MetricTile::Data data{.title = QStringLiteral("CPU"), .symbol = "cpu", .value = QStringLiteral("37%"),
                          .caption = QStringLiteral("Intel Core i7  \u2022  12 cores"), .detail = QStringLiteral("User 24%"),
                          .hue = Hues::cpu, .maxValue = 1.0};
    MetricTile::Data memory = data;
    memory.title = QStringLiteral("Memory");
    memory.detail.reset();
    memory.progress = 0.56;
    for (int height : {96, 120, 149}) {
        for (const MetricTile::Data& d : {data, memory}) {
            const std::string name = d.title.toStdString() + " compact " + std::to_string(height);
            MetricTile tile(d, true);
            tile.resize(230, height);
            tile.show();
            expectInside(tile, name);
            const QRect chip = tile.findChild<IconChip*>()->geometry();
            const QRect value = tile.valueLabel()->geometry();
            const QRect caption = tile.captionLabel()->geometry();
            const int pad = chip.left();
            EXPECT_EQ(chip.top(), pad) << name;
            EXPECT_LE(pad, 12) << name;
            if (height >= 120) { // room enough: the content starts at the corner
                EXPECT_EQ(pad, 12) << name;
            }
            EXPECT_EQ(value.left(), pad) << name;
            EXPECT_GE(value.top(), chip.bottom()) << name;
            EXPECT_EQ(caption.top(), value.bottom() + 2) << name;
            EXPECT_FALSE(tile.showsDetail()) << name;
            if (d.progress) {
                const QRect bar = tile.findChild<UsageBar*>()->geometry();
                EXPECT_EQ(bar.left(), pad) << name;
                EXPECT_EQ(bar.width(), tile.width() - 2 * pad) << name;
                EXPECT_GT(bar.top(), caption.bottom()) << name;
            } else {
                const QRect chart = tile.findChild<Sparkline*>()->geometry();
                // 8 px after the texts, 40 to 90 px wide, wherever that leaves the tile's edge.
                EXPECT_EQ(chart.left(), value.right() + 1 + 8) << name;
                EXPECT_EQ(caption.right(), value.right()) << name;
                EXPECT_LE(chart.right(), tile.width() - pad - 1) << name;
                EXPECT_GE(chart.width(), 40) << name;
                EXPECT_LE(chart.width(), 90) << name;
                EXPECT_EQ(chart.bottom(), caption.bottom()) << name;
                EXPECT_GE(chart.height(), 28) << name;
            }
        }
    }
    {
        // A short caption in a wide tile: the chart stays beside the figure, not at the far edge.
        MetricTile::Data network = data;
        network.caption = QStringLiteral("↑ 0 B/s");
        MetricTile tile(network, true);
        tile.resize(330, 96);
        tile.show();
        const QRect chart = tile.findChild<Sparkline*>()->geometry();
        EXPECT_EQ(chart.left(), tile.valueLabel()->geometry().right() + 1 + 8);
        EXPECT_EQ(chart.width(), 90);
        EXPECT_LT(chart.right(), tile.width() - 12 - 1);
    }
    for (int height : {150, 170, 190}) {
        for (const MetricTile::Data& d : {data, memory}) {
            const std::string name = d.title.toStdString() + " full " + std::to_string(height);
            MetricTile tile(d, false);
            tile.resize(300, height);
            tile.show();
            expectInside(tile, name);
            const int pad = tile.findChild<IconChip*>()->geometry().left();
            EXPECT_EQ(tile.showsDetail(), d.detail.has_value()) << name;
            const QRect below = d.detail ? tile.detailLabel()->geometry() : tile.captionLabel()->geometry();
            if (d.progress) {
                const QRect bar = tile.findChild<UsageBar*>()->geometry();
                EXPECT_EQ(bar.bottom(), height - pad - 8 - 1) << name;
                EXPECT_EQ(bar.width(), tile.width() - 2 * pad) << name;
                EXPECT_GT(bar.top(), below.bottom()) << name;
            } else {
                const QRect chart = tile.findChild<Sparkline*>()->geometry();
                EXPECT_EQ(chart.bottom(), height - pad - 1) << name;
                EXPECT_EQ(chart.width(), tile.width() - 2 * pad) << name;
                EXPECT_GE(chart.height(), 14) << name;
                EXPECT_GT(chart.top(), below.bottom()) << name;
            }
        }
    }
}

// An area the machine lacks: its caption stands where the figure would, alone, in both forms;
// the header and the other tiles' lines stay where they are.
TEST(MetricTile, AnAbsentAreaShowsItsCaptionInsteadOfAFigure) {
    const MetricTile::Data gpu{.title = QStringLiteral("GPU"), .symbol = "rectangle.3.group",
                               .caption = QStringLiteral("No graphics card found"), .hue = Hues::gpu, .maxValue = 1.0,
                               .absent = true};
    for (const bool compact : {true, false}) {
        MetricTile tile(gpu, compact);
        tile.resize(240, compact ? 110 : 170);
        tile.show();
        MetricTile present({.title = QStringLiteral("CPU"), .symbol = "cpu", .value = QStringLiteral("37%"),
                            .caption = QStringLiteral("8 cores")},
                           compact);
        present.resize(tile.size());
        present.show();
        EXPECT_TRUE(tile.valueLabel()->isHidden()) << compact;
        EXPECT_FALSE(tile.showsSparkline()) << compact;
        EXPECT_FALSE(tile.showsUsageBar()) << compact;
        EXPECT_TRUE(tile.findChild<Sparkline*>()->isHidden()) << compact;
        EXPECT_EQ(tile.captionLabel()->text(), QStringLiteral("No graphics card found"));
        EXPECT_EQ(tile.captionLabel()->geometry().top(), present.valueLabel()->geometry().top()) << compact;
        EXPECT_EQ(tile.captionLabel()->font(), present.captionLabel()->font()) << "the caption's quiet style";
        EXPECT_EQ(tile.accessibleName(), QStringLiteral("GPU, No graphics card found"));
        expectInside(tile, compact ? "compact" : "full");
    }
}

TEST(MetricTile, UnavailableFigureIsMuted) {
    MetricTile tile({.title = QStringLiteral("GPU"), .symbol = "rectangle.3.group", .value = QStringLiteral("Unavailable")}, true);
    EXPECT_EQ(tile.valueLabel()->currentColor(), Theme::shared().secondary());
    tile.setData({.title = QStringLiteral("GPU"), .symbol = "rectangle.3.group", .value = QStringLiteral("12%")});
    EXPECT_EQ(tile.valueLabel()->currentColor(), Theme::shared().primary());
}

TEST(MetricTile, FormsShowTheSameFiguresAndChooseBarOrChart) {
    MetricTile::Data data{.title = QStringLiteral("CPU"), .symbol = "cpu", .value = QStringLiteral("37%"),
                          .detail = QStringLiteral("User 24%"), .hue = Hues::cpu, .maxValue = 1.0,
                          .hint = QStringLiteral("Opens CPU details")};
    MetricTile tile(data, true);
    tile.resize(240, 96);
    tile.show();
    // No caption still keeps its line, so neighbouring tiles line up.
    EXPECT_EQ(tile.captionLabel()->text(), QStringLiteral(" "));
    EXPECT_FALSE(tile.showsDetail()); // never in the compact form
    EXPECT_TRUE(tile.showsSparkline());
    EXPECT_TRUE(tile.toolTip().contains(QStringLiteral("Opens CPU details")));

    tile.setCompact(false);
    tile.resize(240, 190);
    EXPECT_EQ(tile.valueLabel()->text(), QStringLiteral("37%"));
    EXPECT_TRUE(tile.showsDetail());
    tile.resize(240, 150); // the shortest full tile still shows its detail; the chart gives way
    EXPECT_TRUE(tile.showsDetail());

    data.progress = 0.4;
    tile.setData(data);
    EXPECT_TRUE(tile.showsUsageBar());
    EXPECT_FALSE(tile.showsSparkline());

    int clicks = 0;
    QObject::connect(&tile, &SurfaceButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&tile, Qt::LeftButton, {}, tile.rect().center());
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(1, 1)); // outside the rounded corner
    EXPECT_EQ(clicks, 1);
}
