/*
 * Pins how storage kinds are spelled, ordered and assigned. A kind can come from a file's
 * extension through classify, or from an exact folder path through directoryKind; pathExtension
 * supplies the text that classify looks up. The two lookups fail differently: an unknown extension
 * falls back to other, while an unknown folder gives no value.
 */
#include <gtest/gtest.h>

#include <set>

#include "Storage/StorageKind.h"

using namespace quillmere;

TEST(StorageKind, RawValuesNamesAndOrder) {
    EXPECT_EQ(toString(allStorageKinds.front()), "applications");
    EXPECT_EQ(toString(allStorageKinds.back()), "other");
    // Round trip over the whole list: two kinds sharing one raw string would fail here, because
    // parsing can give back just one of them.
    for (auto kind : allStorageKinds) EXPECT_EQ(storageKindFromString(toString(kind)), kind);
    EXPECT_EQ(storageKindFromString("appData"), StorageKind::appData);
    EXPECT_FALSE(storageKindFromString("AppData")) << "raw values are case-sensitive";
    EXPECT_FALSE(storageKindFromString(""));
    EXPECT_EQ(name(StorageKind::images), "Photos & Images");
    EXPECT_EQ(name(StorageKind::installers), "Installers & Disk Images");
    EXPECT_EQ(name(StorageKind::other), "Other Files");
    EXPECT_EQ(symbol(StorageKind::appData), "folder.badge.gearshape");
}

TEST(StorageKind, ClassifiesExtensionsInAnyCase) {
    struct Case { std::string extension; StorageKind kind; };
    // Case folding goes beyond ASCII: the three-byte Kelvin sign followed by EY becomes "key" and
    // lands in documents, while "pé" matches nothing and becomes other. The literal is split
    // before EY because a hex escape takes in the hex digits that follow it, and E is one.
    for (const auto& c : std::vector<Case>{
             {"jpg", StorageKind::images}, {"JPG", StorageKind::images}, {"jPg", StorageKind::images},
             {"", StorageKind::other}, {"unheardof", StorageKind::other}, {"Z", StorageKind::archives},
             {"log", StorageKind::developer}, {"db", StorageKind::developer}, {"sqlite", StorageKind::developer},
             {"sql", StorageKind::developer}, {"json", StorageKind::documents}, {"xml", StorageKind::documents},
             {"html", StorageKind::documents}, {"svg", StorageKind::images}, {"icns", StorageKind::images},
             {"APP", StorageKind::applications}, {"qcow2", StorageKind::installers}, {"Mkv", StorageKind::video},
             {"deb", StorageKind::installers}, {"rpm", StorageKind::installers},
             {"AppImage", StorageKind::installers}, {"flatpakref", StorageKind::installers},
             {"flatpak", StorageKind::installers}, {"snap", StorageKind::installers},
             {"\xE2\x84\xAA" "EY", StorageKind::documents}, // Kelvin sign lower-cases to "k"
             {"p\xC3\xA9", StorageKind::other}})
        EXPECT_EQ(StorageKinds::classify(c.extension), c.kind) << c.extension;

    // No extension is listed twice, so every one of them keeps its row's kind.
    EXPECT_EQ(StorageKinds::byExtension().size(), 139u);
    // Equal kinds collapse in the set, so its size is the number of distinct kinds an extension
    // can lead to.
    std::set<StorageKind> withExtensions;
    for (const auto& [extension, kind] : StorageKinds::byExtension()) withExtensions.insert(kind);
    EXPECT_EQ(withExtensions.size(), 8u);
}

TEST(StorageKind, PathExtension) {
    struct Case { std::string path; std::string extension; };
    // The extension follows the last dot of the last path component and keeps its case, which
    // classify then folds. A dot that starts the name begins no extension, so .bashrc gives
    // nothing while .config.json gives json. A trailing slash is ignored.
    for (const auto& c : std::vector<Case>{{"/a/b/photo.JPG", "JPG"},
                                           {"archive.tar.gz", "gz"},
                                           {"/home/u/.bashrc", ""},
                                           {"/home/u/.config.json", "json"},
                                           {"/x/Tool.app/", "app"},
                                           {"/x.d/noext", ""},
                                           {"trailing.", ""},
                                           {"/", ""}})
        EXPECT_EQ(StorageKinds::pathExtension(c.path), c.extension) << c.path;
}

TEST(StorageKind, FolderKindsMatchWholePathsOnly) {
    const std::string home = "/home/ada";
    struct Case { std::string path; std::optional<StorageKind> kind; };
    // Matches are exact, so a trailing slash or one more component is enough to miss: Trash has a
    // kind, Trash/files has none. The last two rows share the letters of home but not the folder,
    // which a plain prefix test would get wrong.
    for (const auto& c : std::vector<Case>{
             {home + "/.local/share/Trash", StorageKind::trash},
             {home + "/.local/share/Trash/", std::nullopt},
             {home + "/.local/share/Trash/files", std::nullopt},
             {home + "/.cargo", StorageKind::developer},
             {home + "/.local", std::nullopt},
             {"/usr/local", StorageKind::developer},
             {"/home/linuxbrew/.linuxbrew", StorageKind::developer},
             {"/usr", StorageKind::system},
             {"/usr/lib", std::nullopt},
             {home + "/.cache", StorageKind::caches},
             {home + "/Library/Logs", StorageKind::caches},
             {"/var/cache", StorageKind::caches},
             {"/var", StorageKind::system},
             {"/Library/Caches", StorageKind::caches},
             {"/Library", StorageKind::appData},
             {home + "/Library/Application Support", std::nullopt},
             {home + "/.local/share", StorageKind::appData},
             {home + "/.config", StorageKind::appData},
             {home + "/.local/share/flatpak", StorageKind::applications},
             {"/opt", StorageKind::applications},
             {"/opt/homebrew", StorageKind::developer},
             {"/Applications", StorageKind::applications},
             {home + "/Applications", StorageKind::applications},
             {"/etc", StorageKind::system},
             {"/home/adam/.cache", std::nullopt},
             {"/home/ada.cache", std::nullopt}})
        EXPECT_EQ(StorageKinds::directoryKind(c.path, home), c.kind) << c.path;
}

TEST(StorageKind, ArtifactFoldersAndBundles) {
    const auto& notes = StorageKinds::artifactFolders();
    EXPECT_EQ(notes.size(), 15u);
    EXPECT_EQ(notes.at("node_modules"), "npm/yarn/pnpm dependencies; `npm install` restores them.");
    EXPECT_EQ(notes.at("venv"), notes.at(".venv"));
    // Folder names are looked up case-sensitively, unlike extensions.
    EXPECT_FALSE(notes.contains("Node_Modules"));
    EXPECT_TRUE(StorageKinds::isBundleExtension("xcodeproj"));
    EXPECT_FALSE(StorageKinds::isBundleExtension("zip"));
}
