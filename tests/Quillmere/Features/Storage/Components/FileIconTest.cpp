#include <gtest/gtest.h>

#include "Features/Storage/Components/FileIcon.h"
#include "Features/Storage/Components/KindColor.h"
#include "DesignSystem/Theme.h"

using namespace quillmere;

TEST(FileIcon, KeysShareOneEntryPerKindOfItem) {
    struct Case { const char* path; bool isDirectory, isPackage; const char* key; };
    for (const auto& c : std::vector<Case>{{"/home/u/a.PDF", false, false, "ext:pdf"},
                                           {"/home/u/b.pdf", false, false, "ext:pdf"},
                                           {"/home/u/Makefile", false, false, "ext:"},
                                           {"/home/u/.bashrc", false, false, "ext:"},
                                           {"/home/u/Music", true, false, "dir"},
                                           {"/home/u/Pictures", true, false, "dir"},
                                           {"/home/u/Tool.app", true, false, "/home/u/Tool.app"}, // named as an app
                                           {"/home/u/Old.APP", false, false, "/home/u/Old.APP"},
                                           {"/home/u/x.photoslibrary", true, true, "/home/u/x.photoslibrary"},
                                           {"/home/u/plain", true, true, "/home/u/plain"}})
        EXPECT_EQ(FileIcon::key(c.path, c.isDirectory, c.isPackage), c.key) << c.path;
}

TEST(FileIcon, LooksUpOnceAndAgainAfterTheCacheDropsIt) {
    FileIcon::forget();
    const uint64_t start = FileIcon::lookups();
    const QIcon upper = FileIcon::image("/home/u/report.PDF", false, false);
    const QIcon lower = FileIcon::image("/home/u/notes.pdf", false, false);
    EXPECT_EQ(FileIcon::lookups(), start + 1);
    EXPECT_EQ(upper.cacheKey(), lower.cacheKey());

    const QIcon a = FileIcon::image("/home/u/A", true, false);
    const QIcon b = FileIcon::image("/home/u/B", true, false);
    EXPECT_EQ(FileIcon::lookups(), start + 2);
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(a.name(), QStringLiteral("folder"));

    // Bundles are looked up one by one.
    FileIcon::image("/home/u/One.app", true, false);
    FileIcon::image("/home/u/Two.app", true, false);
    EXPECT_EQ(FileIcon::lookups(), start + 4);

    FileIcon::forget();
    FileIcon::image("/home/u/notes.pdf", false, false);
    EXPECT_EQ(FileIcon::lookups(), start + 5);
}

TEST(FileIcon, NeverNullAndGenericForUnknownTypes) {
    FileIcon::forget();
    for (const char* path : {"/home/u/a.pdf", "/home/u/archive.zip", "/home/u/Makefile", "/home/u/x.qqqqzz", "/home/u/Tool.app"}) {
        const QIcon icon = FileIcon::image(path, false, false);
        EXPECT_FALSE(icon.isNull()) << path;
        EXPECT_FALSE(icon.pixmap(26, 26).isNull()) << path;
    }
    EXPECT_EQ(FileIcon::image("/home/u/x.qqqqzz", false, false).name(), QStringLiteral("text-x-generic"));
    // A known type whose icon the theme lacks, with no generic icon of its own.
    EXPECT_EQ(FileIcon::image("/home/u/debian.iso", false, false).name(), QStringLiteral("text-x-generic"));
    EXPECT_NE(FileIcon::image("/home/u/a.pdf", false, false).name(), QStringLiteral("text-x-generic"));
}

TEST(KindColor, PaletteKindsFollowTheSchemeGreysStayFixed) {
    for (StorageKind kind : allStorageKinds) {
        const QColor light = color(kind, false), dark = color(kind, true);
        EXPECT_EQ(light.alpha(), 255) << toString(kind);
        if (swatch(kind).source == Swatch::Source::grey) {
            EXPECT_EQ(light, dark) << toString(kind);
            EXPECT_EQ(light.red(), light.blue());
        } else {
            EXPECT_EQ(light, Theme::color(swatch(kind).hue, false)) << toString(kind);
            EXPECT_EQ(dark, Theme::color(swatch(kind).hue, true)) << toString(kind);
        }
    }
    EXPECT_GT(color(StorageKind::appData, false).lightnessF(), color(StorageKind::trash, false).lightnessF());
    EXPECT_GT(color(StorageKind::trash, false).lightnessF(), color(StorageKind::system, false).lightnessF());
    EXPECT_EQ(color(Swatch::primary(0.1), true), Theme::withAlpha(Theme::primary(true), 0.1));
}

// A kind's bars and dots match its hue's charts. Its greys are shaded together, so they stay
// greys in their order instead of meeting at one shade; the free space stays a track.
TEST(KindColor, MarksMatchTheHuesAndKeepTheGreysApart) {
    for (bool dark : {false, true}) {
        for (StorageKind kind : allStorageKinds)
            if (swatch(kind).source == Swatch::Source::hue)
                EXPECT_EQ(mark(kind, dark), Theme::mark(swatch(kind).hue, dark)) << toString(kind);
        const QColor appData = mark(StorageKind::appData, dark), trash = mark(StorageKind::trash, dark),
                     system = mark(StorageKind::system, dark);
        for (const QColor& grey : {appData, trash, system})
            EXPECT_TRUE(grey.red() == grey.green() && grey.green() == grey.blue()) << grey.name().toStdString();
        EXPECT_GT(appData.red(), trash.red()) << (dark ? "dark" : "light");
        EXPECT_GT(trash.red(), system.red()) << (dark ? "dark" : "light");
        EXPECT_EQ(mark(Swatch::grey(0.38), dark), system) << "the overview's system segment is the system kind's grey";
        EXPECT_EQ(mark(Swatch::primary(0.1), dark), color(Swatch::primary(0.1), dark));
    }
    // A grey beyond the kinds' (near white in light mode, near black in dark) is shaded on its own.
    EXPECT_GE(Theme::contrast(mark(Swatch::grey(0.95), false), Theme::cardColor(false)), 3.0);
    EXPECT_GE(Theme::contrast(mark(Swatch::grey(0.05), true), Theme::cardColor(true)), 3.0);
}
