/*
 * Checks the picture and the PDF that HistoryImage makes from the history charts. The first test
 * inspects the widget's layout and then the pixels rendered from it, and the second writes a PDF
 * and lets pdfinfo read it. Both use a made-up day of rows passed through HistoryPresenter, so no
 * database is needed. The first test also changes the process-wide theme and has to set it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "DesignSystem/Charts/HistoryChart.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/History/HistoryChartCard.h"
#include "Features/History/HistoryImage.h"
#include "support/TempDir.h"

using namespace quillmere;
namespace P = HistoryPresenter;

namespace {

// 96 rows of 900 seconds cover 86,400 seconds, one day. The wave stays between 0 and 1, and the
// gpu flag decides whether there is one more figure to chart.
std::vector<SystemRow> dayOfRows(bool gpu) {
    std::vector<SystemRow> rows;
    for (int i = 0; i < 96; ++i) {
        const double wave = 0.5 + 0.5 * std::sin(i / 8.0);
        SystemRow r{.bucket = 1'700'000'000 + i * 900, .res = 900, .cpu = 0.1 + 0.6 * wave, .memUsed = 6e9 + 4e9 * wave,
                    .pressure = 20 + 30 * wave, .diskWrite = 9e6 * wave, .netIn = 4e7 * wave};
        if (gpu) r.gpu = 0.3 * wave;
        rows.push_back(r);
    }
    return rows;
}

// Runs a reader over a file and gives what it printed; empty when it could not run.
QString readerSays(const QString& program, const QStringList& arguments) {
    QProcess reader;
    reader.start(program, arguments);
    // A program that cannot start, takes over 20 seconds or exits with an error gives an empty
    // text, which then fails the caller's checks.
    if (!reader.waitForFinished(20'000) || reader.exitCode() != 0) return {};
    return QString::fromUtf8(reader.readAllStandardOutput());
}

} // namespace

TEST(HistoryImage, ChartCardsStackedUnderTheHeadingInTheLightScheme) {
    // The theme is shared by the whole process, so the scheme found here is remembered for the end
    // of the test.
    const bool wasDark = Theme::shared().isDark();
    Theme::shared().setAppearance(Theme::Appearance::dark);
    const auto charts = P::charts(dayOfRows(true), RateUnit::bytes);
    HistoryImage image(P::heading(HistoryRange::hours24), charts);
    EXPECT_EQ(image.width(), 800);

    const auto cards = image.findChildren<HistoryChartCard*>();
    ASSERT_EQ(cards.size(), 6);
    // Holds the first pixel row on which the next card may start.
    int top = 0;
    for (const auto* card : cards) {
        EXPECT_EQ(card->x(), 20);
        EXPECT_EQ(card->width(), 760);
        EXPECT_GE(card->y(), top) << "stacked, one under another";
        top = card->geometry().bottom() + 12;
    }
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the card's edge
    // before the margin of 20.
    EXPECT_EQ(image.height(), cards.last()->geometry().bottom() + 1 + 20);
    const auto labels = image.findChildren<Label*>();
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.first()->text(), QStringLiteral("Quillmere \u2014 24 hours"));
    // Dark text on white although the desktop is dark.
    EXPECT_EQ(labels.first()->currentColor(), Theme::primary(false));

    const QImage png = image.image();
    ASSERT_FALSE(png.isNull());
    // The picture has two pixels for each widget unit: 800 wide becomes 1600, and the height
    // doubles as well.
    EXPECT_EQ(png.width(), 1600);
    EXPECT_EQ(png.height(), image.height() * 2);
    EXPECT_EQ(png.pixelColor(4, 4), QColor(Qt::white));
    // Inside a card's panel, away from its chart: the light glass over white, not a dark one.
    const QPoint inPanel = cards.first()->mapTo(&image, QPoint(6, cards.first()->height() - 6)) * 2;
    // The point was mapped in widget units and doubled to match the picture's pixels. A lightness
    // above 230 leaves room for the panel's slight tint over white.
    EXPECT_GT(png.pixelColor(inPanel).lightness(), 230);

    // With the variable set, the picture is also saved in that folder so that it can be looked at.
    if (const char* keep = std::getenv("QUILLMERE_KEEP_EXPORTS")) png.save(QString::fromUtf8(keep) + "/history-image.png");
    // Leaving the shared theme dark would carry over into whichever test runs next in the process.
    Theme::shared().setAppearance(wasDark ? Theme::Appearance::dark : Theme::Appearance::light);
    Theme::shared().setAppearance(Theme::Appearance::system);
}

TEST(HistoryImage, OnePagePDFOfThePicturesSizeInPoints) {
    // These rows have no GPU figure, so this image holds fewer charts, and the page height is
    // taken from the image instead of a constant.
    HistoryImage image(P::heading(HistoryRange::days30), P::charts(dayOfRows(false), RateUnit::bytes));
    test::TempDir dir;
    const QString path = QString::fromStdString(dir / "history.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.writePDF(&file));
    // Closing flushes the buffered bytes, so that the copy below and pdfinfo see the complete
    // file.
    file.close();
    if (const char* keep = std::getenv("QUILLMERE_KEEP_EXPORTS")) QFile::copy(path, QString::fromUtf8(keep) + "/history.pdf");

    // The skip comes after the writing checks, so a machine without the tool still tests that a
    // PDF is written.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    const QString info = readerSays(QStringLiteral("pdfinfo"), {path});
    // The line break in the pattern matters: without it a count of 10 or more would pass as 1.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+800 x %1 pts").arg(image.height()))))
        << info.toStdString();
}
