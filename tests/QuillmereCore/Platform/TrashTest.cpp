/*
 * Tests how files are moved to a Trash, how a path is judged to lie in one and how a Trash is
 * emptied. Naming and path rules are checked on tables of plain strings, while the moves work on
 * real files beneath a temporary folder. There moveAt puts the item below files and its record
 * below info, under the data folder given to Env::make, and emptying clears both. The volume
 * checks run under private mounts and report through a status number.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include <fcntl.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/Trash.h"
#include "Platform/Linux/UniqueFd.h"
#include "Utilities/PercentEncoding.h"
#include "support/PrivateMounts.h"
#include "support/TempDir.h"

using namespace quillmere;
namespace fs = std::filesystem;

TEST(Trash, StoredNamesTakeANumberBeforeTheExtensionAndFitBesideTheirInfo) {
    const std::string long246(242, 'n');     // with ".pdf": 246 bytes, one too many for its info file
    const std::string accented(240, 'e');     // then two-byte characters: the cut must not split one
    struct Case {
        std::string name;
        int number;
        std::string expected;
    };
    // A stored name has 245 bytes at most: the usual limit of 255 for a file name, less the 10 of
    // ".trashinfo". With number 12 the stem is cut to 238, as 238 + 3 for " 12" + 4 for ".pdf"
    // makes 245. The accented stem could keep 241 bytes, but that would split the first two-byte
    // character, so it stops at 240. A leading or a trailing dot starts no extension, and one too
    // long to fit is cut like the rest of the name.
    for (const auto& c : std::vector<Case>{{"report.pdf", 1, "report.pdf"},
                                           {"report.pdf", 2, "report 2.pdf"},
                                           {"archive.tar.gz", 3, "archive.tar 3.gz"},
                                           {"Makefile", 2, "Makefile 2"},
                                           {".bashrc", 2, ".bashrc 2"},
                                           {"dotted.", 2, "dotted. 2"},
                                           {long246 + ".pdf", 1, long246.substr(0, 241) + ".pdf"},
                                           {long246 + ".pdf", 12, long246.substr(0, 238) + " 12.pdf"},
                                           {accented + "\u00E9\u00E9.txt", 1, accented + ".txt"},
                                           {std::string(255, 'x'), 1, std::string(245, 'x')},
                                           {"a." + std::string(253, 'x'), 1, ("a." + std::string(253, 'x')).substr(0, 245)}})
        EXPECT_EQ(Trash::storedName(c.name, c.number), c.expected) << c.name << " " << c.number;
    // The slash stays as separator, while a character outside ASCII becomes one escape for each of
    // its UTF-8 bytes.
    EXPECT_EQ(PercentEncoding::encode("/home/u/a b/\u00FC%#?.txt"), "/home/u/a%20b/%C3%BC%25%23%3F.txt");
}

// Eight threads each move a file called same.txt from a folder of their own into one home Trash.
// The content of each file is its thread's number, so an item paired with another's record is
// noticed.
TEST(Trash, ItemsTrashedAtOnceNeverShareAName) {
    test::TempDir dir;
    const std::string home = fs::canonical(dir.path()).string();
    const Env env = Env::make(home, home + "/data");
    constexpr int kThreads = 8;
    std::vector<std::string> folders;
    for (int i = 0; i < kThreads; ++i) {
        folders.push_back(home + "/from" + std::to_string(i));
        dir.write("from" + std::to_string(i) + "/same.txt", std::to_string(i));
    }
    // Sized before the threads start: each writes only its own element, so no lock is needed, and
    // the results are read only after every join.
    std::vector<Trash::Result> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            UniqueFd parent(::open(folders[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            results[i] = Trash::moveAt(parent.get(), folders[i], "same.txt", env, 1'700'000'000);
        });
    for (auto& thread : threads) thread.join();

    std::set<std::string> places;
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_TRUE(results[i].ok()) << results[i].error;
        // The set folds equal locations together, so a size of eight at the end proves them
        // distinct.
        places.insert(results[i].location);
        // Each info file names the folder its own file came from.
        const auto name = fs::path(results[i].location).filename().string();
        const auto info = FileRead::file(home + "/data/Trash/info/" + name + ".trashinfo").value_or("");
        EXPECT_EQ(FileRead::file(results[i].location), std::to_string(i));
        EXPECT_NE(info.find("Path=" + folders[i] + "/same.txt\n"), std::string::npos) << info;
        // Only the start of the year is compared; the time passed to moveAt falls in November
        // 2023.
        EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos) << info;
    }
    EXPECT_EQ(places.size(), static_cast<size_t>(kThreads));
    // The mask drops the set-id and sticky bits, leaving the nine permission bits to equal 0700.
    EXPECT_EQ(fs::status(home + "/data/Trash").permissions() & fs::perms::all, fs::perms::owner_all);
}

// Only the user's own Trashes are Trashes: the home Trash, and a volume's at the top of its
// mount. A folder merely named like one, inside a backup or a copied stick, is an ordinary folder.
TEST(Trash, OnlyTheUsersOwnTrashesAreTrashes) {
    const Trash::Trashes trashes("/home/u/.local/share/Trash", {"/", "/media/u/stick", "/home/u/mnt"}, 1000);
    struct Case {
        std::string path;
        std::optional<std::string> trash; // absent: in no Trash
        // True only for something below the files folder, not for that folder itself or a record
        // in info.
        bool item = false;
    };
    // Names are matched by whole path components, so Trash-old is not Trash. A volume's folder
    // counts only directly at a mount point from the list, and only with uid 1000. Under .Trash,
    // another user's 1001 still lies in the shared folder but holds no item of this user's.
    for (const auto& c : std::vector<Case>{
             {"/home/u/.local/share/Trash/files/a.pdf", "/home/u/.local/share/Trash", true},
             {"/home/u/.local/share/Trash/info/a.pdf.trashinfo", "/home/u/.local/share/Trash", false},
             {"/home/u/.local/share/Trash", "/home/u/.local/share/Trash", false},
             {"/home/u/.local/share/Trash-old/files/a.pdf", std::nullopt},
             {"/home/u/Backups/old-usb-stick/.Trash-1000/files/wedding.mov", std::nullopt},
             {"/home/u/Backups/old-usb-stick/.Trash/1000/files/wedding.mov", std::nullopt},
             {"/media/u/stick/.Trash-1000/files/wedding.mov", "/media/u/stick/.Trash-1000", true},
             {"/media/u/stick/.Trash-1000/files", "/media/u/stick/.Trash-1000", false},
             {"/media/u/stick/.Trash/1000/files/wedding.mov", "/media/u/stick/.Trash/1000", true},
             {"/media/u/stick/.Trash/1001/files/wedding.mov", "/media/u/stick/.Trash", false},
             {"/media/u/stick/.Trash/files/wedding.mov", "/media/u/stick/.Trash", false},
             {"/media/u/stick/.Trash-1001/files/wedding.mov", std::nullopt},
             {"/media/u/stick/sub/.Trash-1000/files/wedding.mov", std::nullopt},
             {"/home/u/mnt/.Trash-1000/files/a", "/home/u/mnt/.Trash-1000", true},
             {"/.Trash-1000/files/a", "/.Trash-1000", true},
         }) {
        const auto located = trashes.locate(c.path);
        EXPECT_EQ(located ? std::optional(located->trash) : std::nullopt, c.trash) << c.path;
        EXPECT_EQ(trashes.holdsTrashedItem(c.path), c.item) << c.path;
    }
}

// A Trash folder is filled and emptied by one rule: the home Trash may be a link to a folder of
// the user's (kept on another disk), a volume's never.
TEST(Trash, ALinkedTrashIsFilledAndEmptiedByOneRule) {
    test::TempDir dir;
    const std::string base = fs::canonical(dir.path()).string();
    const std::string home = base + "/home";
    fs::create_directories(home + "/data");
    fs::create_directories(base + "/elsewhere/Trash");
    // The same owner-only mode that the test of simultaneous moves expects of a home Trash.
    fs::permissions(base + "/elsewhere/Trash", fs::perms::owner_all);
    fs::create_directory_symlink(base + "/elsewhere/Trash", home + "/data/Trash");
    const Env env = Env::make(home, home + "/data");
    dir.write("home/old.txt", "old");
    UniqueFd parent(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto moved = Trash::moveAt(parent.get(), home, "old.txt", env);
    ASSERT_TRUE(moved.ok()) << moved.error;
    EXPECT_TRUE(fs::exists(base + "/elsewhere/Trash/files/old.txt"));
    // The Trash is reported by the path of the link, not by the folder it leads to.
    ASSERT_EQ(Trash::all(env, {}), (std::vector<Trash::Found>{{.path = home + "/data/Trash"}}));
    EXPECT_EQ(Trash::empty(env), std::nullopt);
    // Emptying must leave the two folders in place, since is_empty throws on a missing path.
    EXPECT_TRUE(fs::is_empty(base + "/elsewhere/Trash/files"));
    EXPECT_TRUE(fs::is_empty(base + "/elsewhere/Trash/info"));

    // A volume's .Trash-$uid that is a link is no Trash: neither found, filled nor emptied.
    const int status = test::withPrivateMounts([&] {
        const std::string volume = base + "/volume";
        fs::create_directories(volume);
        // Each failed step returns a number of its own, so the final status tells which one it
        // was.
        if (!test::mountVolume(volume)) return 10;
        const std::string uid = std::to_string(::getuid());
        fs::create_directories(volume + "/real/files");
        const std::string kept = volume + "/real/files/kept.txt";
        std::ofstream(kept) << "kept";
        fs::create_directory_symlink(volume + "/real", volume + "/.Trash-" + uid);
        // Read after the volume is mounted, or the list would lack it and the search below would
        // prove nothing.
        const auto mounts = MountInfo::read();
        for (const auto& found : Trash::all(env, mounts))
            if (found.path.starts_with(volume)) return 11;
        // A default Emptied counts as failure here: the refusal has to show in the result, and the
        // kept file must survive it.
        if (Trash::emptyFolder(volume + "/.Trash-" + uid, env) == Trash::Emptied{}) return 12;
        if (!fs::exists(kept)) return 13;
        std::ofstream(volume + "/film.mkv") << "film";
        UniqueFd top(::open(volume.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const auto refused = Trash::moveAt(top.get(), volume, "film.mkv", env);
        // A refused move leaves the film where it was and puts nothing into the folder behind the
        // link.
        if (refused.ok() || !fs::exists(volume + "/film.mkv") || fs::exists(volume + "/real/files/film.mkv")) return 14;
        return 0;
    });
    // Skips only the volume half; the checks on the home Trash have already run.
    if (status == test::kNoPrivateMounts) GTEST_SKIP() << test::noPrivateMountsReason();
    EXPECT_EQ(status, 0);
}
