/*
 * Checks the layout and painting of the grid of CPU cores. The number of columns follows from the
 * width, and cell positions and the total height follow from the columns and the number of cores.
 * Painting is tested by rendering into an image and counting the cells drawn.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "Features/CPU/CoreGrid.h"

using namespace quillmere;

namespace {

std::vector<CPUPresenter::Core> cores(int count) {
    std::vector<CPUPresenter::Core> out;
    // The first half of the cores ask for a sparkline, which matches the 64 histories given for
    // 128 cores in the painting test.
    for (int i = 0; i < count; ++i)
        out.push_back({.id = i, .label = "C" + std::to_string(i), .percent = "10%", .fraction = 0.1, .sparkline = i < count / 2});
    return out;
}

} // namespace

TEST(CoreGrid, ColumnsOfAtLeast130WithTwelveBetween) {
    struct Case {
        double width;
        int columns;
    };
    // n columns need 130n + 12(n - 1): 272 for two and 414 for three, so one pixel less drops a
    // column. 1000 holds seven (982) but not eight (1124), and a width below 130 still gives one.
    for (const auto& c : std::vector<Case>{{100, 1}, {271, 1}, {272, 2}, {413, 2}, {414, 3}, {1000, 7}})
        EXPECT_EQ(CoreGrid::columns(c.width), c.columns) << c.width;

    CoreGrid grid;
    grid.resize(414, 10);
    grid.setCores(cores(7), nullptr);
    EXPECT_EQ(grid.cellRect(0), QRectF(0, 0, 130, grid.cellHeight()));
    // With three columns, cell 4 is the second cell of the second row, hence x = 130 + 12 = 142.
    EXPECT_EQ(grid.cellRect(4), QRectF(142, grid.cellHeight() + 12, 130, grid.cellHeight()));
    // Seven cells in three columns take three rows with two gaps; at 1000 they fit in one row.
    EXPECT_EQ(grid.heightForWidth(414), static_cast<int>(std::ceil(3 * grid.cellHeight() + 2 * 12)));
    EXPECT_EQ(grid.heightForWidth(1000), static_cast<int>(std::ceil(grid.cellHeight())));
}

TEST(CoreGrid, PaintsOnlyTheCellsInTheExposedArea) {
    // Handed over by pointer, so it is declared before the grid and outlives it.
    const std::vector<std::vector<double>> histories(64, std::vector<double>(60, 0.5));
    CoreGrid grid;
    grid.resize(1000, 10);
    grid.setCores(cores(128), &histories);
    // The height depends on the number of cores, so this resize has to come after setCores().
    grid.resize(1000, grid.heightForWidth(1000));
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);

    // Two rows of seven on screen out of nineteen.
    const int rows = static_cast<int>(2 * (grid.cellHeight() + CoreGrid::kGap) - CoreGrid::kGap);
    grid.render(&image, {}, QRegion(0, 0, 1000, rows));
    EXPECT_EQ(grid.paintedCells(), 14u);

    grid.render(&image);
    EXPECT_EQ(grid.paintedCells(), 128u);
    EXPECT_TRUE(grid.findChildren<QWidget*>().isEmpty()) << "no widget per core";
}
