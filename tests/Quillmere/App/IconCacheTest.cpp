/*
 * Checks that an application's icon is read from its desktop entry once and then reused for the
 * same key, with theme icons standing in where no icon file is found.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "App/IconCache.h"
#include "support/TempDir.h"

using namespace quillmere;

TEST(IconCache, IconsComeFromDesktopEntriesAndAreMadeOncePerKey) {
    test::TempDir dir;
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const std::string png = dir / "editor.png";
    ASSERT_TRUE(red.save(QString::fromStdString(png)));
    const std::string withFile =
        dir.write("applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nIcon=" + png + "\n");
    const std::string withMissingFile = dir.write("applications/gone.desktop", "[Desktop Entry]\nName=Gone\nIcon=" +
                                                                                    (dir / "nothing.png") + "\n");

    const QIcon icon = IconCache::icon(withFile);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::red));
    // The same image again, without reading the entry: a removed file changes nothing.
    std::filesystem::remove(withFile);
    // Equal cache keys mean the same shared icon data, not merely a similar picture; a second read
    // would find no entry and could not give this key.
    EXPECT_EQ(IconCache::icon(withFile).cacheKey(), icon.cacheKey());

    // An entry whose icon is missing, a command-line program and the system fall back to the theme.
    const QIcon executable = IconCache::icon("exe:make");
    // The fallback is held to the same rule: two calls for one entry must return the same icon
    // data.
    EXPECT_EQ(IconCache::icon(withMissingFile).cacheKey(), IconCache::icon(withMissingFile).cacheKey());
    EXPECT_EQ(executable.name(), QIcon::fromTheme(QStringLiteral("application-x-executable")).name());
    EXPECT_EQ(IconCache::icon(withMissingFile).name(), executable.name());
    EXPECT_EQ(IconCache::icon("system").name(), QIcon::fromTheme(QStringLiteral("emblem-system-symbolic")).name());
}
