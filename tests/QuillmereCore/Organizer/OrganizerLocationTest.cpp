#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Organizer/FileOrganizer.h"
#include "Organizer/OrganizerLocation.h"
#include "Storage/StorageCleaner.h"
#include "Utilities/HomePath.h"
#include "Utilities/PathComponents.h"
#include "support/PrivateMounts.h"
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

    // The first rule that matches wins: a project under a system root (/tmp, for a home elsewhere)
    // is a system folder.
    const std::string elsewhere = "/home/nobody-here";
    EXPECT_EQ(OrganizerLocation::refusalReason(
                  project, {.home = elsewhere, .systemRoots = OrganizerLocation::systemRoots(elsewhere)}),
              kSystem);
}

// A folder on a volume that may not answer is judged on the window's thread by its path alone: what
// the path says still refuses it (home, a volume's own mount point, a package), while what only a
// look would find (its links, a project's marker) is not looked for.
TEST(OrganizerLocation, WithoutALookOnlyThePathIsJudged) {
    test::TempDir tmp;
    const std::string home = tmp.mkdir("real-home");
    std::filesystem::create_directory_symlink(home, tmp / "home-link");
    const std::string project = tmp.mkdir("real-home/app");
    tmp.write("real-home/app/package.json", "{}");
    const OrganizerLocation::Surroundings s{.home = home, .mountPoints = {"/", home + "/share"}, .look = false};
    struct Case {
        std::string path;
        std::optional<std::string> expected;
    };
    for (const Case& c : std::vector<Case>{{home + "/Downloads/..", kHome},
                                           {home + "/share/", "Pick a folder inside the volume, not the volume itself."},
                                           {home + "/share/Photos.app", "This is a package, not a plain folder."},
                                           {project, std::nullopt},
                                           {tmp / "home-link", std::nullopt}})
        EXPECT_EQ(OrganizerLocation::refusalReason(c.path, s), c.expected) << c.path;
}

// Image-based systems ship /home as a link to var/home, so home really lies under /var. A folder in
// home, written either way, is judged by home's rules: /var, which only leads to it, refuses
// nothing in it, while home's own settings and caches stay refused however they are reached, and
// what lies beside home under /var, or is reached from home by a link, is still a system folder.
TEST(OrganizerLocation, AHomeUnderASystemRootIsHome) {
    test::TempDir tmp;
    const std::string base = std::filesystem::canonical(tmp.path()).string();
    const std::string real = tmp.mkdir("var/home/u");
    for (const char* folder : {"Downloads", ".config/app", ".local/share", ".cache/thumbnails", "links"})
        tmp.mkdir(std::string("var/home/u/") + folder);
    tmp.mkdir("var/lib/db");
    std::filesystem::create_directory_symlink("var/home", base + "/home");
    std::filesystem::create_directory_symlink(base + "/var/lib", real + "/links/lib");
    const std::string given = base + "/home/u";
    // The machine's roots, and /var as the fixture's own. The fixture lies in /tmp, itself a system
    // root: here it stands for "/".
    std::vector<std::string> roots = OrganizerLocation::systemRoots(given);
    std::erase_if(roots, [&](const std::string& root) { return atOrBelow(base, root); });
    roots.push_back(base + "/var");
    const OrganizerLocation::Surroundings s{.home = given, .systemRoots = roots};

    struct Case { std::string path; std::optional<std::string> expected; };
    std::vector<Case> cases{{base + "/var/home", kSystem}, {base + "/var/lib/db", kSystem}, {base + "/var", kSystem}};
    for (const auto& form : {given, real})
        for (const auto& c : std::vector<Case>{{"", kHome},
                                               {"/", kHome},
                                               {"/Downloads", std::nullopt},
                                               {"/.config/app", kSystem},
                                               {"/.local/share", kSystem},
                                               {"/.cache/thumbnails", kSystem},
                                               {"/links/lib/db", kSystem}})
            cases.push_back({form + c.path, c.expected});
    for (const auto& c : cases) EXPECT_EQ(OrganizerLocation::refusalReason(c.path, s), c.expected) << c.path;
}

// HOME a link to /srv/v/u, or /srv/v/u itself, in a namespace of our own: the page's and the
// tool's refusal, and the planner, take its folders as home's.
TEST(OrganizerLocation, AHomeUnderSrvCanBeOrganized) {
    test::TempDir tmp;
    const int status = test::withPrivateMounts([&] {
        if (!test::mountVolume("/srv")) return 10;
        const std::string real = "/srv/v/u";
        std::filesystem::create_directories(real + "/Downloads");
        std::filesystem::create_directories(real + "/.ssh");
        std::filesystem::create_directories(real + "/.local/share");
        std::filesystem::create_directories("/srv/v/other");
        std::ofstream(real + "/Downloads/a.pdf") << "a";
        std::filesystem::create_directory_symlink(real, tmp / "u");
        int failed = 0;
        for (const std::string& home : {tmp / "u", real}) {
            const Env env = Env::make(home);
            for (const auto& [path, expected] : std::vector<std::pair<std::string, std::optional<std::string>>>{
                     {home + "/Downloads", std::nullopt},
                     {real + "/Downloads", std::nullopt},
                     {real, kHome},
                     {home + "/.ssh", "Linux or another app needs this location."},
                     {real + "/.local/share", kSystem},
                     {"/srv/v", kSystem},
                     {"/srv/v/other", kSystem}})
                if (const auto reason = OrganizerLocation::refusalReason(path, env); reason != expected) {
                    std::fprintf(stderr, "HOME=%s %s: %s\n", home.c_str(), path.c_str(), reason.value_or("none").c_str());
                    ++failed;
                }
            const auto plan = FileOrganizer::plan(home + "/Downloads", OrganizeGrouping::kind, 0, Clock::now() + 60,
                                                  TextOrder::standard, env);
            if (plan.refused || plan.moves.size() != 1) ++failed;
        }
        return failed == 0 ? 0 : 11;
    });
    if (status == test::kNoPrivateMounts) GTEST_SKIP() << test::noPrivateMountsReason();
    if (status == 10) GTEST_SKIP() << "no volume could be mounted at /srv here";
    EXPECT_EQ(status, 0);
}

// A home that is "/" or one of the system's own folders (HOME=/etc, or a link to it) makes
// nothing in it home: the organizer refuses its folders as system folders and the storage rules
// take them as outside home. A home below one (/var/home/u, /srv/v/u) is home as ever.
TEST(OrganizerLocation, AHomeThatIsASystemFolderMakesNothingInItHome) {
    const std::string kTopLevel = "This is a top-level folder.";
    const std::string kOutside = "Files outside your home folder aren't touched.";
    const std::string kNeeded = "Linux or another app needs this location.";
    test::TempDir tmp;
    std::filesystem::create_directory_symlink("/etc", tmp / "etc-link");
    struct Case {
        std::string home;
        std::string path;
        std::optional<std::string> organizer; // the refusal; none: may be organized
        std::optional<std::string> storage;   // the verdict's refusal; none: may be removed
    };
    for (const auto& c : std::vector<Case>{
             {"/", "/", kHome, kTopLevel},
             {"/", "/etc/ssl", kSystem, kOutside},
             {"/", "/usr/bin", kSystem, kOutside},
             {"/usr", "/usr", kSystem, kTopLevel},
             {"/usr", "/usr/bin", kSystem, kOutside},
             {"/usr", "/usr/share/doc/Documents", kSystem, kOutside},
             {"/var", "/var/log", kSystem, kOutside},
             {"/var", "/var/log/dpkg.log", kSystem, kOutside},
             {"/var", "/var/home/u/Downloads", kSystem, kOutside},
             {"/etc", "/etc/ssl", kSystem, kOutside},
             {"/etc", "/etc/passwd", kSystem, kOutside},
             {"/etc", "/etc/Documents/report.pdf", kSystem, kOutside},
             {tmp / "etc-link", tmp / "etc-link/ssl", kSystem, kOutside},
             {tmp / "etc-link", "/etc/passwd", kSystem, kOutside},
             {"/var/home/u", "/var/home/u", kHome, kTopLevel},
             {"/var/home/u", "/var/home/u/Downloads/a.pdf", std::nullopt, std::nullopt},
             {"/var/home/u", "/var/home/u/.config/app", kNeeded, kNeeded},
             {"/var/home/u", "/var/home/other", kSystem, kOutside},
             {"/var/home/u", "/var/log", kSystem, kOutside},
             {"/srv/v/u", "/srv/v/u/Downloads/a.pdf", std::nullopt, std::nullopt},
             {"/srv/v/u", "/srv/v/other", kSystem, kOutside},
         }) {
        const Env env = Env::make(c.home);
        EXPECT_EQ(OrganizerLocation::refusalReason(c.path, env), c.organizer) << "HOME=" << c.home << " " << c.path;
        const auto verdict = StorageCleaner::verdict(c.path, env);
        EXPECT_EQ(verdict.allowed ? std::nullopt : std::optional(verdict.reason), c.storage)
            << "HOME=" << c.home << " " << c.path;
    }
}

// HOME written with a trailing or doubled slash is the same home: its settings and caches are
// refused as ever, its own folders may be organized and removed, and it shows as "~".
TEST(OrganizerLocation, AHomeWrittenWithATrailingSlashIsTheSameHome) {
    const std::string kTopLevel = "This is a top-level folder.";
    const std::string kNeeded = "Linux or another app needs this location.";
    struct Case {
        std::string path;
        std::optional<std::string> organizer;
        std::optional<std::string> storage;
    };
    const std::vector<Case> cases{
        {"/home/u", kHome, kTopLevel},
        {"/home/u/.cache/thumbnails", kSystem, std::nullopt},
        {"/home/u/.local/share/app", kSystem, std::nullopt},
        {"/home/u/.config/app", kNeeded, kNeeded},
        {"/home/u/Downloads", std::nullopt, "\u201CDownloads\u201D is a standard Linux folder."},
        {"/home/u/Downloads/inbox", std::nullopt, std::nullopt},
    };
    for (const std::string home : {"/home/u", "/home/u/", "/home/u//", "/home//u/./"}) {
        const Env env = Env::make(home);
        EXPECT_EQ(env.home, "/home/u") << home;
        EXPECT_EQ(env.cacheHome, "/home/u/.cache") << home;
        EXPECT_EQ(env.userDirs.download, "/home/u/Downloads") << home;
        EXPECT_EQ(HomePath::abbreviated("/home/u/Downloads", env.home), "~/Downloads") << home;
        for (const auto& c : cases) {
            EXPECT_EQ(OrganizerLocation::refusalReason(c.path, env), c.organizer) << "HOME=" << home << " " << c.path;
            const auto verdict = StorageCleaner::verdict(c.path, env);
            EXPECT_EQ(verdict.allowed ? std::nullopt : std::optional(verdict.reason), c.storage)
                << "HOME=" << home << " " << c.path;
        }
    }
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
