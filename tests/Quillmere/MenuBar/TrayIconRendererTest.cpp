#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>

#include "DesignSystem/Theme.h"
#include "MenuBar/TrayIconRenderer.h"

using namespace quillmere;
using TrayFigures::Column;

namespace {

// How many pixels carry something, and the darkest alpha in a band of rows.
int inked(const QImage& image, int fromRow = 0, int toRow = -1) {
    int count = 0;
    if (toRow < 0) toRow = image.height();
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

int strongest(const QImage& image, int fromRow, int toRow) {
    int best = 0;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < image.width(); ++x) best = std::max(best, qAlpha(image.pixel(x, y)));
    return best;
}

} // namespace

TEST(TrayIconRenderer, ColumnWidthsReserveTheSampleAndAddGaps) {
    const Column cpu{"CPU", "7%", ""};
    const Column down{"↓ DOWN", "0 B/s", "888.8 MB/s"};
    const auto widths = TrayIconRenderer::columnWidths({cpu, down});
    ASSERT_EQ(widths.size(), 2u);
    // Whole pixels, each at least as wide as its widest text.
    EXPECT_EQ(widths[0], std::ceil(widths[0]));
    EXPECT_GE(widths[1], TrayIconRenderer::columnWidths({{"", "888.8 MB/s", ""}})[0]);
    // A rate that fits the sample does not change the width, so the icon does not jump.
    EXPECT_EQ(TrayIconRenderer::columnWidths({{"↓ DOWN", "125 MB/s", "888.8 MB/s"}})[0], widths[1]);
    EXPECT_EQ(TrayIconRenderer::width({cpu, down}), widths[0] + widths[1] + 9);
    EXPECT_EQ(TrayIconRenderer::width({}), 1);
}

TEST(TrayIconRenderer, ImagesAtTheScreensPixelRatio) {
    const std::vector<Column> columns{{"CPU", "100%", ""}, {"MEM", "62%", ""}};
    const QImage one = TrayIconRenderer::stacked(columns, Qt::black, 1);
    const QImage two = TrayIconRenderer::stacked(columns, Qt::black, 2);
    const double w = TrayIconRenderer::width(columns);
    EXPECT_EQ(one.size(), QSize(static_cast<int>(std::ceil(w)), 22));
    EXPECT_EQ(two.size(), QSize(static_cast<int>(std::ceil(w * 2)), 44));
    EXPECT_EQ(two.devicePixelRatio(), 2);
    EXPECT_EQ(TrayIconRenderer::stacked({}, Qt::black, 2).size(), QSize(2, 44));
    EXPECT_EQ(TrayIconRenderer::symbol(Qt::black, 2).size(), QSize(44, 44));
    EXPECT_GT(inked(TrayIconRenderer::symbol(Qt::black, 2)), 0);

    // Captions above, fainter than the figures below.
    EXPECT_GT(inked(two, 0, 14), 0);
    EXPECT_LT(strongest(two, 0, 12), strongest(two, 24, 44));
    EXPECT_EQ(strongest(two, 24, 44), 255);
}

TEST(TrayIconRenderer, DrawsInTheGivenForeground) {
    const QImage white = TrayIconRenderer::stacked({{"CPU", "8%", ""}}, Qt::white, 1);
    bool found = false;
    for (int y = 0; y < white.height() && !found; ++y)
        for (int x = 0; x < white.width() && !found; ++x)
            if (qAlpha(white.pixel(x, y)) == 255) {
                EXPECT_EQ(QColor(white.pixel(x, y)), QColor(Qt::white));
                found = true;
            }
    EXPECT_TRUE(found);
}

// The small captions stay fainter than the figures but still read at 4.5:1 as drawn, at the
// screen's own density, in dark ink on a light grey panel and light ink on a dark one.
TEST(TrayIconRenderer, CaptionsReadOnTheirPanel) {
    const struct {
        QColor panel, ink;
    } cases[] = {{QColor(0xdd, 0xdd, 0xdd), QColor(0x1a, 0x1a, 0x1a)}, {QColor(Qt::white), QColor(0x1a, 0x1a, 0x1a)},
                 {QColor(0x30, 0x30, 0x30), QColor(0xf5, 0xf5, 0xf5)}};
    for (const auto& c : cases) {
        for (const char* caption : {"CPU", "MEM", "↓ DOWN"}) {
            const QImage figures = TrayIconRenderer::stacked({{caption, "42%", ""}}, c.ink, 1);
            QImage shown(figures.size(), QImage::Format_RGB32);
            shown.fill(c.panel);
            QPainter(&shown).drawImage(0, 0, figures);
            double best = 1;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < shown.width(); ++x) best = std::max(best, Theme::contrast(shown.pixelColor(x, y), c.panel));
            EXPECT_GE(best, 4.5) << caption << " on " << c.panel.name().toStdString();
        }
    }
}
