/*
 * Runs AppScanner::installed against a made-up system root and home, so that the result does not
 * depend on what the machine has installed. The fixture puts applications that must be found
 * beside look-alikes that must be skipped. One test checks names, order and fields of the full
 * result, the other what comes back when the places are absent or the scan is cancelled.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "Storage/AppScanner.h"
#include "StorageTestSupport.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::test;
namespace fs = std::filesystem;

namespace {

// A system root with two Flatpak apps (one named by its exported entry) and /opt; a home with
// a user Flatpak app and AppImages.
struct Installed {
    // Members are initialised in the order they are declared: root and home are made inside dir,
    // and env is built from home, so this order must stay.
    TempDir dir;
    std::string root = dir.mkdir("root");
    std::string home = dir.mkdir("home");
    Env env = Env::make(home, home + "/.local/share");

    Installed() {
        allocate(root + "/var/lib/flatpak/app/org.example.Maps/x86_64/stable/abc/files/bin/maps", 3'000'000);
        // The plain Name key is the one expected in the result, not the German one. Nameless below
        // has no such entry and is listed by its id.
        dir.write("root/var/lib/flatpak/exports/share/applications/org.example.Maps.desktop",
                  "[Desktop Entry]\nName=Maps\nName[de]=Karten\nExec=maps\n");
        allocate(root + "/var/lib/flatpak/app/org.example.Nameless/files/app", 500'000);
        allocate(home + "/.local/share/flatpak/app/org.example.Notes/files/notes", 1'500'000);
        allocate(root + "/opt/tool/bin/tool", 2'000'000);
        // The 9,000,000-byte items are the ones to skip: a hidden folder, a loose file, a text
        // file and a folder with an AppImage suffix. They are larger than any application here, so
        // one let through would head the list.
        allocate(root + "/opt/.hidden/bin/x", 9'000'000);
        allocate(root + "/opt/loose-file", 9'000'000);
        allocate(home + "/Applications/Editor-1.2.AppImage", 4'000'000);
        // The suffix is matched in lower case too and cut from the name, while Editor-1.2 keeps
        // the dot in its version.
        allocate(home + "/Applications/viewer.appimage", 800'000);
        allocate(home + "/Applications/notes.txt", 9'000'000);
        allocate(home + "/Applications/Folder.AppImage/inner", 9'000'000);
    }
};

std::vector<std::string> names(const std::vector<FileEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.name);
    return out;
}

} // namespace

TEST(AppScanner, FindsFlatpaksAppImagesAndOptLargestFirst) {
    Installed fixture;
    const auto apps = AppScanner::installed({}, fixture.env, FsRoot{fixture.root});
    EXPECT_EQ(names(apps), (std::vector<std::string>{"Editor-1.2", "Maps", "tool", "org.example.Notes", "viewer",
                                                     "org.example.Nameless"}));
    ASSERT_EQ(apps.size(), 6u);
    const FileEntry& editor = apps[0];
    EXPECT_EQ(editor.path, fixture.home + "/Applications/Editor-1.2.AppImage");
    EXPECT_FALSE(editor.isDirectory);
    EXPECT_EQ(editor.bytes, allocated(editor.path));
    const FileEntry& maps = apps[1];
    EXPECT_EQ(maps.path, fixture.root + "/var/lib/flatpak/app/org.example.Maps");
    EXPECT_TRUE(maps.isDirectory);
    // The folder's size equals that of the one file in it, so the directories on the way down must
    // add nothing.
    EXPECT_EQ(maps.bytes, allocated(fixture.root + "/var/lib/flatpak/app/org.example.Maps/x86_64/stable/abc/files/bin/maps"));
    for (const auto& app : apps) {
        EXPECT_EQ(app.kind, StorageKind::applications) << app.name;
        // No record of use on Linux, and a folder's date says nothing about it.
        EXPECT_FALSE(app.accessed) << app.name;
        EXPECT_FALSE(app.modified) << app.name;
    }
}

TEST(AppScanner, MissingPlacesAndCancellation) {
    TempDir empty;
    const Env nowhere = Env::make(empty / "home");
    EXPECT_TRUE(AppScanner::installed({}, nowhere, FsRoot{empty / "root"}).empty());

    Installed fixture;
    EXPECT_TRUE(AppScanner::installed([] { return true; }, fixture.env, FsRoot{fixture.root}).empty());
    // Cancelled after some applications: those measured are kept, sorted.
    std::atomic<int> polls{0};
    // The callback answers false three times and true from the fourth poll on. How many polls one
    // application takes is left open, so only fewer than six rows are demanded.
    const auto partial = AppScanner::installed([&] { return ++polls > 3; }, fixture.env, FsRoot{fixture.root});
    EXPECT_LT(partial.size(), 6u);
    EXPECT_TRUE(std::is_sorted(partial.begin(), partial.end(),
                               [](const FileEntry& a, const FileEntry& b) { return a.bytes > b.bytes; }));
}
