#include <gtest/gtest.h>

#include <filesystem>

#include "Organizer/OrganizerLocation.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

const std::string kHome = "Organizing your whole home folder would scatter apps and settings. Pick a specific folder.";
const std::string kSystem = "This is a system or application folder.";
const std::string kVolume = "Pick a folder inside the volume, not the volume itself.";
const std::string kProject = "This looks like a software project. Moving its files would break it.";
const std::string kPackage = "This is a package, not a plain folder.";

} // namespace

TEST(OrganizerLocation, RefusalRulesByPath) {
    // None of these paths exists below /home/ann, so each resolves to itself.
    OrganizerLocation::Surroundings s{.home = "/home/ann",
                                      .userName = "ann",
                                      .mountPoints = {"/", "/mnt/backup", "/home/ann/Shared disk"},
                                      .systemRoots = OrganizerLocation::systemRoots("/home/ann")};
    struct Case { std::string path; std::optional<std::string> expected; };
    for (const auto& c : std::vector<Case>{
             {"/", kHome},
             {"/home/ann", kHome},
             {"/home/ann/", kHome},
             {"/home/ann/Library", kSystem},
             {"/home/ann/Library/Caches", kSystem},
             {"/Library/Fonts", kSystem},
             {"/Applications/Utilities", kSystem},
             {"/Systemic", std::nullopt},
             {"/usr/share/doc", kSystem},
             {"/tmp/incoming", kSystem},
             {"/home/ann/.config/app", kSystem},
             {"/home/ann/.local", kSystem},
             {"/home/ann/.cache", kSystem},
             {"/home/ann/.configs", std::nullopt},
             {"/home/ann/Downloads/../.config", kSystem},
             {"/mnt", kVolume},
             {"/mnt/backup", kVolume},
             {"/mnt/backup/", kVolume},
             {"/mnt/backup/Photos", std::nullopt},
             {"/media", kVolume},
             {"/media/ann", kVolume},
             {"/media/ann/USB/Photos", std::nullopt},
             {"/run/media/ann", kSystem}, // /run is a system root, and that rule comes first
             {"/home/ann/Shared disk", kVolume},
             {"/home/ann/Trip.photoslibrary", kPackage},
             {"/home/ann/Tool.APP", kPackage},
             {"/home/ann/Downloads", std::nullopt},
         })
        EXPECT_EQ(OrganizerLocation::refusalReason(c.path, s), c.expected) << c.path;
}

// The places the storage rules keep whole are asked first: their sentence is the one shown, also
// where an own rule of the organizer's (which --force passes) would refuse the folder too.
TEST(OrganizerLocation, PlacesTheStorageRulesProtectComeFirst) {
    const std::string kNeeded = "Linux or another app needs this location.";
    OrganizerLocation::Surroundings s{.home = "/home/ann",
                                      .systemRoots = OrganizerLocation::systemRoots("/home/ann"),
                                      .protectedAreas = StorageCleaner::ProtectedAreas(Env::make("/home/ann"))};
    struct Case { std::string path; std::optional<std::string> expected; };
    for (const auto& c : std::vector<Case>{
             {"/home/ann/.mozilla/firefox/abc.default", kNeeded},
             {"/home/ann/.ssh", kNeeded},
             {"/home/ann/.aws", kNeeded},
             {"/home/ann/.var/app/org.mozilla.firefox/config", kNeeded},
             {"/home/ann/.config/app", kNeeded},
             {"/home/ann/.local/share/Trash/files", "The Trash needs this location."},
             {"/home/ann", kHome},
             {"/home/ann/.local/share/app", kSystem},
             {"/home/ann/Downloads", std::nullopt},
         })
        EXPECT_EQ(OrganizerLocation::refusalReason(c.path, s), c.expected) << c.path;
}

TEST(OrganizerLocation, ResolvesLinksAndMarkers) {
    test::TempDir tmp;
    std::string home = tmp.mkdir("real-home");
    std::filesystem::create_directory_symlink(home, tmp / "home-link");
    std::filesystem::create_directory_symlink("/usr/share", tmp / "share-link");
    std::string project = tmp.mkdir("real-home/app");
    tmp.write("real-home/app/package.json", "{}");
    std::string plain = tmp.mkdir("real-home/Downloads");

    // The test folder lies in /tmp, itself a system root, so the other rules are shown with
    // an empty root list.
    OrganizerLocation::Surroundings s{.home = home};
    EXPECT_EQ(OrganizerLocation::refusalReason(tmp / "home-link", s), kHome);
    EXPECT_EQ(OrganizerLocation::refusalReason(tmp / "home-link/Downloads/..", s), kHome);
    EXPECT_EQ(OrganizerLocation::refusalReason(project, s), kProject);
    EXPECT_EQ(OrganizerLocation::refusalReason(plain, s), std::nullopt);
    EXPECT_EQ(OrganizerLocation::refusalReason(
                  tmp / "share-link", {.systemRoots = OrganizerLocation::systemRoots("/home/nobody-here")}),
              kSystem);

    // Home handed over as a link: its real folder is the same home.
    OrganizerLocation::Surroundings linked{.home = tmp / "home-link"};
    EXPECT_EQ(OrganizerLocation::refusalReason(home, linked), kHome);

    // The first rule that matches wins: a project under a system root is a system folder.
    s.systemRoots = OrganizerLocation::systemRoots(home);
    EXPECT_EQ(OrganizerLocation::refusalReason(project, s), kSystem);
}

TEST(OrganizerLocation, ThisMachine) {
    const Env env = Env::make("/home/nobody-here");
    auto s = OrganizerLocation::Surroundings::current(env);
    EXPECT_FALSE(s.userName.empty());
    EXPECT_EQ(OrganizerLocation::refusalReason("/proc", env), kSystem);
    EXPECT_EQ(OrganizerLocation::refusalReason("/home/nobody-here", env), kHome);
    EXPECT_NE(std::find(s.mountPoints.begin(), s.mountPoints.end(), "/proc"), s.mountPoints.end());
    // In a chroot whose root is a plain folder, no mount point reads "/".
    if (std::find(s.mountPoints.begin(), s.mountPoints.end(), "/") == s.mountPoints.end())
        GTEST_SKIP() << "/ is not a mount point here";
}

TEST(OrganizerLocation, CommonFolders) {
    test::TempDir tmp;
    UserDirs dirs{.desktop = tmp / "Desktop",
                  .download = tmp.mkdir("Downloads"),
                  .documents = tmp.mkdir("Documents"),
                  .music = tmp / "Music",
                  .pictures = tmp.mkdir("Pictures"),
                  .videos = tmp.mkdir("Videos")};
    tmp.mkdir("Pictures/Screenshots");
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& row : OrganizerLocation::common(dirs)) {
        rows.emplace_back(row.name, row.path);
        EXPECT_FALSE(row.protectedByTCC);
        EXPECT_FALSE(row.isCustom);
    }
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"Downloads", tmp / "Downloads"},
                                                                      {"Screenshots folder", tmp / "Pictures/Screenshots"},
                                                                      {"Documents", tmp / "Documents"},
                                                                      {"Pictures", tmp / "Pictures"},
                                                                      {"Movies", tmp / "Videos"}}));

    // Screenshots saved straight to a listed folder get no row of their own.
    dirs.desktop = tmp / "Pictures/Screenshots";
    auto common = OrganizerLocation::common(dirs);
    EXPECT_EQ(std::count_if(common.begin(), common.end(), [](const auto& r) { return r.name == "Screenshots folder"; }), 0);
    EXPECT_EQ(common[1].name, "Desktop");
}
