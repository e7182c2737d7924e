/*
 * Checks how file icons are keyed, cached and replaced by a generic one, and which colour each
 * storage kind is painted in. An icon request is reduced to a key, and requests with the same key
 * share a single lookup. The cache and its lookup counter are static and outlive a test, so the
 * icon tests begin by emptying the cache, and counts are measured from a starting value, not from
 * zero. The colour test compares the kind colours with the theme's in both the light and the dark
 * scheme.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "Features/Storage/Components/FileIcon.h"
#include "Features/Storage/Components/KindColor.h"
#include "DesignSystem/Theme.h"

using namespace quillmere;

TEST(FileIcon, KeysShareOneEntryPerKindOfItem) {
    struct Case { const char* path; bool isDirectory, isPackage; const char* key; };
    // Extensions are lower-cased, and a name without one, or with only a leading dot, gives an
    // empty extension. An item named .app in any case, or flagged as a package, is keyed by its
    // full path, even when it is also a directory; other directories share one key.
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
    // Emptying the cache does not reset the counter: the last check expects start + 5 after a
    // second forget().
    const uint64_t start = FileIcon::lookups();
    const QIcon upper = FileIcon::image("/home/u/report.PDF", false, false);
    const QIcon lower = FileIcon::image("/home/u/notes.pdf", false, false);
    EXPECT_EQ(FileIcon::lookups(), start + 1);
    // Equal cache keys mean that both requests got the same icon, not two that merely look alike.
    EXPECT_EQ(upper.cacheKey(), lower.cacheKey());

    const QIcon a = FileIcon::image("/home/u/A", true, false);
    const QIcon b = FileIcon::image("/home/u/B", true, false);
    EXPECT_EQ(FileIcon::lookups(), start + 2);
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(a.name(), QStringLiteral("folder"));

    // Bundles are looked up one by one.
    FileIcon::image("/home/u/One.app", true, false);
    FileIcon::image("/home/u/Two.app", true, false);
    // Two bundles add two lookups to the earlier two, since each path is its own key.
    EXPECT_EQ(FileIcon::lookups(), start + 4);

    FileIcon::forget();
    FileIcon::image("/home/u/notes.pdf", false, false);
    // The same pdf request cost nothing while cached; after forget() it costs one more lookup.
    EXPECT_EQ(FileIcon::lookups(), start + 5);
}

TEST(FileIcon, NeverNullAndGenericForUnknownTypes) {
    FileIcon::forget();
    for (const char* path : {"/home/u/a.pdf", "/home/u/archive.zip", "/home/u/Makefile", "/home/u/x.qqqqzz", "/home/u/Tool.app"}) {
        const QIcon icon = FileIcon::image(path, false, false);
        EXPECT_FALSE(icon.isNull()) << path;
        // An icon can be non-null and still have nothing to draw at a given size, so a pixmap is
        // rendered as well.
        EXPECT_FALSE(icon.pixmap(26, 26).isNull()) << path;
    }
    EXPECT_EQ(FileIcon::image("/home/u/x.qqqqzz", false, false).name(), QStringLiteral("text-x-generic"));
    // A known type whose icon the theme lacks, with no generic icon of its own.
    EXPECT_EQ(FileIcon::image("/home/u/debian.iso", false, false).name(), QStringLiteral("text-x-generic"));
    // Guards against the fallback being given to everything: a type with an icon in the theme must
    // keep it.
    EXPECT_NE(FileIcon::image("/home/u/a.pdf", false, false).name(), QStringLiteral("text-x-generic"));
}

// Each kind in the colour it is known by, in bars and dots too: the palette's named colour of the
// scheme (never the deeper shade charts take), or a fixed grey, the same in both schemes.
TEST(KindColor, EachKindHasItsNamedColourOrFixedGrey) {
    // Without a hue the kind is a fixed grey at the given level; with one, the level is not read.
    struct Own { std::optional<Hue> hue; double grey = 0; };
    const std::map<StorageKind, Own> table{{StorageKind::applications, {Hue::blue}},  {StorageKind::developer, {Hue::orange}},
                                           {StorageKind::documents, {Hue::teal}},     {StorageKind::images, {Hue::green}},
                                           {StorageKind::video, {Hue::pink}},         {StorageKind::audio, {Hue::purple}},
                                           {StorageKind::archives, {Hue::brown}},     {StorageKind::installers, {Hue::indigo}},
                                           {StorageKind::appData, {std::nullopt, 0.55}}, {StorageKind::caches, {Hue::yellow}},
                                           {StorageKind::trash, {std::nullopt, 0.42}},   {StorageKind::system, {std::nullopt, 0.38}},
                                           {StorageKind::other, {Hue::mint}}};
    for (bool dark : {false, true}) {
        for (StorageKind kind : allStorageKinds) {
            // A kind missing from the table stops the test with its name, before at() could throw.
            ASSERT_TRUE(table.contains(kind)) << toString(kind);
            const Own& own = table.at(kind);
            // Only the hue depends on the scheme; the grey is built without looking at dark.
            const QColor expected = own.hue ? Theme::color(*own.hue, dark) : QColor::fromRgbF(own.grey, own.grey, own.grey);
            EXPECT_EQ(color(kind, dark), expected) << toString(kind) << (dark ? " dark" : " light");
            // For a kind, the mark must equal the plain colour, so the swatch has to reach mark()
            // as a named hue and not as an ordinary palette one.
            EXPECT_EQ(mark(swatch(kind), dark), expected) << toString(kind) << (dark ? " dark" : " light");
        }
        // What is not a kind: a palette hue in a bar takes the charts' mark shade, a fixed grey keeps
        // its level, the free space stays a track.
        EXPECT_EQ(mark(Swatch::of(Hues::disk), dark), Theme::mark(Hues::disk, dark));
        EXPECT_EQ(mark(Swatch::grey(0.38), dark), QColor::fromRgbF(0.38f, 0.38f, 0.38f));
        // The track is the scheme's primary colour at an opacity of 0.1, so unlike the greys it
        // differs between light and dark.
        EXPECT_EQ(mark(Swatch::primary(0.1), dark), Theme::withAlpha(Theme::primary(dark), 0.1));
    }
}
