/*
 * Installs the built program into a temporary prefix and checks the files that land there, then
 * compares the packaged SVG with the mark the program paints, pixel by pixel. The install test
 * runs cmake and desktop-file-validate as child processes, so both must be found on the PATH.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>

#include "DesignSystem/Logo.h"
#include "Platform/Linux/DesktopEntries.h"
#include "Platform/Linux/WorkApart.h"
#include "support/TempDir.h"

using namespace quillmere;

// `cmake --install` into a prefix with a space: the program, its helper where the program looks
// for it, a desktop entry that names it there and that desktop-file-validate accepts, and the icon
// where the icon theme looks.
TEST(Install, TheDesktopEntryAndIconLandUnderThePrefix) {
    test::TempDir dir;
    const std::string prefix = dir / "my prefix";
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(QUILLMERE_BUILD_DIR),
                                          QStringLiteral("--prefix"), QString::fromStdString(prefix)});
    // False means the run did not start or took over two minutes; an exit code has a meaning only
    // after a finished run.
    ASSERT_TRUE(cmake.waitForFinished(120000));
    ASSERT_EQ(cmake.exitCode(), 0) << cmake.readAll().toStdString();

    const std::string entryPath = prefix + "/share/applications/quillmere.desktop";
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix + "/bin/quillmere"));
    EXPECT_EQ(::access(WorkApart::helperBeside(prefix + "/bin/quillmere").c_str(), X_OK), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix + "/share/icons/hicolor/scalable/apps/quillmere.svg"));
    const auto entry = DesktopEntryFile::read(entryPath);
    ASSERT_TRUE(entry && entry->exec);
    EXPECT_EQ(DesktopEntryFile::execProgram(*entry->exec), prefix + "/bin/quillmere");
    // A theme name, not a path: it has to match the base name of the quillmere.svg checked above.
    EXPECT_EQ(entry->icon, "quillmere");

    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {QString::fromStdString(entryPath)});
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0);
    // Both output channels are merged, so a hint or warning printed with exit code 0 still fails
    // the test.
    EXPECT_EQ(validate.readAll().toStdString(), "");
}

// The icon file is the mark the program paints: the two may not drift apart.
TEST(Install, TheIconIsTheLogoMark) {
    const int size = 128;
    QImage painted(size, size, QImage::Format_ARGB32_Premultiplied);
    QImage drawn(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the drawings blend with what is already there.
    painted.fill(Qt::transparent);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&painted);
        LogoMark::paint(p, QRectF(0, 0, size, size));
    }
    QSvgRenderer svg(QStringLiteral(QUILLMERE_SOURCE_DIR "/packaging/quillmere.svg"));
    ASSERT_TRUE(svg.isValid());
    {
        QPainter p(&drawn);
        svg.render(&p, QRectF(0, 0, size, size));
    }
    int differing = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const QColor a = painted.pixelColor(x, y), b = drawn.pixelColor(x, y);
            // The differences of the four channels are added up: 6 in each gives 24 and passes,
            // while 25 counts.
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) +
                    std::abs(a.alpha() - b.alpha()) > 24)
                ++differing;
        }
    // 128 * 128 / 200 is 81 in whole numbers, so at most 80 pixels may differ.
    EXPECT_LT(differing, size * size / 200) << "pixels that differ"; // edge antialiasing only
}
