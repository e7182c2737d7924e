#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include "Organizer/FileOrganizer.h"
#include "Organizer/JournalledRun.h"
#include "Organizer/OrganizerJournalStore.h"
#include "Platform/Linux/FileRead.h"
#include "QuillmereCore/Storage/StorageTestSupport.h"
#include "Utilities/UTF8.h"
#include "support/FuseVolumes.h"
#include "support/OrdinaryUser.h"
#include "support/PrivateMounts.h"
#include "support/RemovalMoments.h"
#include "support/TempDir.h"

using namespace quillmere;
namespace fs = std::filesystem;

namespace {

constexpr Date kLongAgo = 1'700'000'000;    // November 2023
constexpr Date kMay2024 = 1'715'774'400;    // 2024-05-15 12:00 UTC: May in every time zone
constexpr Date kJune2024 = 1'718'452'800;   // 2024-06-15 12:00 UTC
constexpr Date kJuly2024 = 1'721'044'800;   // 2024-07-15 12:00 UTC

void setModified(const std::string& path, Date when) {
    timespec times[2]{};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(when);
    times[1].tv_nsec = static_cast<long>((when - static_cast<double>(static_cast<time_t>(when))) * 1e9);
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Writes files (relative path → content) and dates them long ago.
void files(const test::TempDir& dir, const std::map<std::string, std::string>& contents) {
    for (const auto& [name, content] : contents) setModified(dir.write(name, content), kLongAgo);
}

std::string contentOf(const std::string& path) { return FileRead::file(path).value_or("<missing>"); }

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The record of a file moved to `destination`: its identity there.
MoveRecord recordOf(const std::string& source, const std::string& destination) {
    const auto moved = ItemIdentity::at(destination);
    EXPECT_TRUE(moved) << destination;
    return {.source = source, .destination = destination, .moved = moved ? std::optional(moved->asRecorded()) : std::nullopt};
}

// Every item below a folder: "file:<content>@<modified>", "folder" or "link:<target>".
std::map<std::string, std::string> tree(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string relative = fs::relative(entry.path(), root).string();
        if (entry.is_symlink()) out[relative] = "link:" + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory()) out[relative] = "folder";
        else {
            struct stat st {};
            ::lstat(entry.path().c_str(), &st);
            out[relative] = "file:" + contentOf(entry.path().string()) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                            std::to_string(st.st_mtim.tv_nsec);
        }
    }
    return out;
}

// The folder's listing with creation dates set as given (absent for names not in the map), for
// file systems that always record a birth time of "now".
std::vector<ListedItem> listing(const std::string& root, const std::map<std::string, Date>& created) {
    auto items = FolderListing::top(root).value();
    for (auto& item : items) {
        if (!item.properties) continue;
        auto it = created.find(item.name);
        item.properties->created = it == created.end() ? std::nullopt : std::optional<Date>(it->second);
    }
    return items;
}


std::string lowercased(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

int compareBytes(std::string_view a, std::string_view b) { return a.compare(b) < 0 ? -1 : a == b ? 0 : 1; }

} // namespace

TEST(FileOrganizer, Classify) {
    struct Case { std::string name; std::optional<FileCategory> expected; };
    for (const auto& c : std::vector<Case>{{"archive.tar.gz", FileCategory::archives},
                                           {"notes.MD", FileCategory::documents},
                                           {"deck.key", FileCategory::presentations},
                                           {"Screenshot 2024-05-01 at 10.00.00.png", FileCategory::screenshots},
                                           {"Simulator Screenshot - Phone.png", FileCategory::screenshots},
                                           {"CleanShot 2024.MOV", FileCategory::screenRecordings},
                                           {"cleanshot 2024.png", FileCategory::screenshots},
                                           {"Screen Recording 1.mov", FileCategory::screenRecordings},
                                           {"Screen Recording 1.png", FileCategory::images},
                                           {"Screenshot.pdf", FileCategory::documents},
                                           {"IMG_1.png", FileCategory::images},
                                           {"Tool.AppImage", FileCategory::installers},
                                           {"org.gimp.GIMP.flatpakref", FileCategory::installers},
                                           {"editor_1.0.snap", FileCategory::installers},
                                           {"notes", std::nullopt},
                                           {".env", std::nullopt},
                                           {"photo.", std::nullopt},
                                           {"data.unknown", std::nullopt}})
        EXPECT_EQ(FileOrganizer::classify(c.name), c.expected) << c.name;
}

TEST(FileOrganizer, MonthFolderAndUniqueDestination) {
    EXPECT_EQ(FileOrganizer::monthFolder(kMay2024), "2024-05");
    EXPECT_EQ(FileOrganizer::monthFolder(kJuly2024), "2024-07");

    test::TempDir dir;
    files(dir, {{"Documents/report.pdf", ""}, {"Documents/report 2.pdf", ""}, {"Documents/README", ""}});
    std::string folder = dir / "Documents";
    // `taken` holds lower-cased paths claimed earlier in the run.
    std::unordered_set<std::string> taken{lowercased(folder + "/report 3.pdf")};
    EXPECT_EQ(FileOrganizer::uniqueDestination(folder, "report.pdf", taken), folder + "/report 4.pdf");
    EXPECT_EQ(FileOrganizer::uniqueDestination(folder, "REPORT 4.pdf", taken), folder + "/REPORT 4 2.pdf");
    EXPECT_EQ(FileOrganizer::uniqueDestination(folder, "README", taken), folder + "/README 2");
    EXPECT_EQ(FileOrganizer::uniqueDestination(folder, "new.pdf", taken), folder + "/new.pdf");
    EXPECT_TRUE(taken.contains(lowercased(folder + "/new.pdf")));
}

TEST(FileOrganizer, PlansTheExampleFolderWithoutTouchingIt) {
    test::TempDir dir, elsewhere;
    files(dir, {{"Screenshot 2024-05-01 at 10.00.00.png", "shot"},
                {"report.pdf", "new report"},
                {"Documents/report.pdf", "old report"},
                {"setup.dmg.crdownload", "partial"},
                {"film.mkv.part", "partial"},
                {"notes", "n"},
                {"movie.mov", "m"},
                {".hidden.png", "h"}});
    dir.mkdir("Projects");
    // A target this long takes a block of its own on most file systems.
    const std::string farAway = elsewhere.mkdir(std::string(80, 'd'));
    fs::create_directory_symlink(farAway, dir / "alias");
    Date now = Clock::now();
    setModified(dir / "movie.mov", now - 5);
    auto before = tree(dir.path());

    OrganizePlan plan = FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, now);

    EXPECT_EQ(tree(dir.path()), before);
    EXPECT_EQ(plan.root, dir.path());
    ASSERT_EQ(plan.moves.size(), 2u);
    EXPECT_EQ(plan.moves[0].source, dir / "report.pdf");
    EXPECT_EQ(plan.moves[0].destination, dir / "Documents/report 2.pdf");
    EXPECT_EQ(plan.moves[0].relativeFolder, "Documents");
    EXPECT_TRUE(plan.moves[0].isRenamed());
    EXPECT_GT(plan.moves[0].bytes, 0u);
    EXPECT_EQ(plan.moves[0].modified, kLongAgo);
    EXPECT_EQ(plan.moves[1].destination, dir / "Screenshots/Screenshot 2024-05-01 at 10.00.00.png");
    EXPECT_EQ(plan.moves[1].category, FileCategory::screenshots);

    struct Skip { std::string name; SkipReason reason; bool hasBytes; };
    std::vector<Skip> expected{{"alias", SkipReason::symlink, true},
                               {"Documents", SkipReason::folder, false},
                               {"film.mkv.part", SkipReason::inProgress, true},
                               {"movie.mov", SkipReason::recentlyModified, true},
                               {"notes", SkipReason::unknownType, true},
                               {"Projects", SkipReason::folder, false},
                               {"setup.dmg.crdownload", SkipReason::inProgress, true}};
    ASSERT_EQ(plan.skipped.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(plan.skipped[i].name, expected[i].name);
        EXPECT_EQ(plan.skipped[i].path, dir / expected[i].name);
        EXPECT_EQ(plan.skipped[i].reason, expected[i].reason) << expected[i].name;
        EXPECT_EQ(plan.skipped[i].bytes.has_value(), expected[i].hasBytes) << expected[i].name;
    }
    EXPECT_EQ(plan.skipped[0].bytes, 0u) << "a link records no size";

    // Planning again after organizing: the category folders are folders, the rest waits.
    FileOrganizer::execute(plan, now);
    auto again = FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, now);
    EXPECT_TRUE(again.moves.empty());
    EXPECT_EQ(again.skipped.size(), expected.size() + 1);
}

TEST(FileOrganizer, CaseClashAndAFileNamedLikeACategory) {
    test::TempDir dir;
    files(dir, {{"Photo.JPG", "upper"}, {"photo.jpg", "lower"}, {"doc.pdf", "d"}});
    // Byte order puts "Photo.JPG" first; "photo.jpg" gets a number even on a case-sensitive disk.
    auto plan = FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, Clock::now(), compareBytes);
    ASSERT_EQ(plan.moves.size(), 3u);
    EXPECT_EQ(plan.moves[0].destination, dir / "Images/Photo.JPG");
    EXPECT_EQ(plan.moves[1].destination, dir / "Documents/doc.pdf");
    EXPECT_EQ(plan.moves[2].destination, dir / "Images/photo 2.jpg");

    files(dir, {{"Images", "a file, not a folder"}});
    plan = FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, Clock::now(), compareBytes);
    ASSERT_EQ(plan.moves.size(), 1u);
    EXPECT_EQ(plan.moves[0].destination, dir / "Documents/doc.pdf");
    std::vector<std::pair<std::string, SkipReason>> skipped;
    for (const auto& s : plan.skipped) skipped.emplace_back(s.name, s.reason);
    EXPECT_EQ(skipped, (std::vector<std::pair<std::string, SkipReason>>{{"Images", SkipReason::unknownType},
                                                                        {"Photo.JPG", SkipReason::nameTaken},
                                                                        {"photo.jpg", SkipReason::nameTaken}}));
}

TEST(FileOrganizer, RecentMeansYoungerThanTheMinimumAgeOrFuture) {
    test::TempDir dir;
    Date now = Clock::now();
    files(dir, {{"future.pdf", ""}, {"second-ago.pdf", ""}, {"minute-ago.pdf", ""}});
    setModified(dir / "future.pdf", now + 3600);
    setModified(dir / "second-ago.pdf", now - 1);
    setModified(dir / "minute-ago.pdf", now - 60);
    auto names = [](const auto& list) {
        std::vector<std::string> out;
        for (const auto& item : list) out.push_back(std::string(OrganizerPath::lastComponent(item.destination)));
        return out;
    };
    auto plan = FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 0, now);
    EXPECT_EQ(names(plan.moves), (std::vector<std::string>{"minute-ago.pdf", "second-ago.pdf"}));
    ASSERT_EQ(plan.skipped.size(), 1u);
    EXPECT_EQ(plan.skipped[0].reason, SkipReason::recentlyModified);
    plan = FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, now);
    EXPECT_EQ(names(plan.moves), (std::vector<std::string>{"minute-ago.pdf"}));
}

TEST(FileOrganizer, MonthGroupingPrefersCreationThenModificationThenNow) {
    test::TempDir dir;
    files(dir, {{"a.jpg", "a"}, {"b.jpg", "b"}, {"c.pdf", "c"}});
    setModified(dir / "a.jpg", kJuly2024);
    setModified(dir / "b.jpg", kJune2024);
    auto items = listing(dir.path(), {{"a.jpg", kMay2024}});
    for (auto& item : items)
        if (item.name == "c.pdf") item.properties = std::nullopt; // unreadable: no dates at all
    Date now = Clock::now();

    auto plan = FileOrganizer::plan(dir.path(), items, OrganizeGrouping::kindAndMonth, 30, now);
    std::map<std::string, std::string> folders;
    for (const auto& move : plan.moves) folders[move.name()] = move.relativeFolder;
    std::map<std::string, std::string> expected{
        {"a.jpg", "Images/2024-05"}, {"b.jpg", "Images/2024-06"}, {"c.pdf", "Documents/" + FileOrganizer::monthFolder(now)}};
    EXPECT_EQ(folders, expected);

    auto outcome = FileOrganizer::execute(plan, now);
    ASSERT_TRUE(outcome.journal);
    EXPECT_TRUE(outcome.failures.empty());
    // Each folder is made once, a category folder before the month folders inside it.
    const auto& created = outcome.journal->createdDirectories;
    EXPECT_EQ(created.size(), static_cast<size_t>(plan.folderCount() + 2));
    for (size_t i = 0; i < created.size(); ++i) {
        std::string parent = created[i].substr(0, created[i].rfind('/'));
        EXPECT_TRUE(parent == dir.path() || std::find(created.begin(), created.begin() + i, parent) != created.begin() + i)
            << created[i];
    }
    EXPECT_EQ(contentOf(dir / "Images/2024-05/a.jpg"), "a");
}

// A folder that cannot be listed plans nothing, and says why: it is not an empty folder.
TEST(FileOrganizer, UnlistableFolderPlansNothingAndSaysWhy) {
    test::TempDir dir;
    files(dir, {{"file.pdf", ""}, {"locked/inside.pdf", "x"}});
    struct Case {
        std::string root;
        std::string why;
    };
    for (const auto& c : std::vector<Case>{{dir / "missing", "No such file or directory"}, {dir / "file.pdf", "Not a directory"}}) {
        auto plan = FileOrganizer::plan(c.root, OrganizeGrouping::kindAndMonth, 30, Clock::now());
        EXPECT_EQ(plan.root, c.root);
        EXPECT_EQ(plan.grouping, OrganizeGrouping::kindAndMonth);
        EXPECT_TRUE(plan.moves.empty());
        EXPECT_TRUE(plan.skipped.empty());
        EXPECT_EQ(plan.unreadable, c.why) << c.root;
    }
    fs::permissions(dir / "locked", fs::perms::owner_all);
    const int answer = test::asOrdinaryUser([&] {
        const auto plan = FileOrganizer::plan(dir / "locked", OrganizeGrouping::kind, 30, Clock::now());
        return plan.unreadable == std::optional<std::string>("Permission denied") && plan.moves.empty() ? 0 : 1;
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, Clock::now()).unreadable, std::nullopt);
}

TEST(FileOrganizer, LinkedCategoryOrMonthFolderIsBlocked) {
    test::TempDir dir, outside;
    files(dir, {{"a.png", "a"}, {"b.pdf", "b"}});
    fs::create_directory_symlink(outside.path(), dir / "Images");
    auto plan = FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, Clock::now());
    ASSERT_EQ(plan.moves.size(), 1u);
    EXPECT_EQ(plan.moves[0].name(), "b.pdf");
    ASSERT_EQ(plan.skipped.size(), 2u);
    EXPECT_EQ(plan.skipped[0].name, "a.png");
    EXPECT_EQ(plan.skipped[0].reason, SkipReason::nameTaken);
    EXPECT_EQ(plan.skipped[1].name, "Images");
    EXPECT_EQ(plan.skipped[1].reason, SkipReason::symlink);
    FileOrganizer::execute(plan, Clock::now());
    EXPECT_TRUE(tree(outside.path()).empty());

    // A real category folder whose month folder is a link out.
    test::TempDir month;
    files(month, {{"c.png", "c"}});
    month.mkdir("Images");
    fs::create_directory_symlink(outside.path(), month / "Images/2024-05");
    plan = FileOrganizer::plan(month.path(), listing(month.path(), {{"c.png", kMay2024}}),
                               OrganizeGrouping::kindAndMonth, 30, Clock::now());
    EXPECT_TRUE(plan.moves.empty());
    ASSERT_EQ(plan.skipped.size(), 2u);
    EXPECT_EQ(plan.skipped[0].reason, SkipReason::nameTaken);
    EXPECT_EQ(plan.skipped[1].reason, SkipReason::folder);
}

TEST(FileOrganizer, FolderSwappedForALinkAfterPlanningIsNotWrittenThrough) {
    test::TempDir dir, outside;
    files(dir, {{"a.png", "a"}, {"c.pdf", "c"}});
    auto plan = FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, Clock::now());
    ASSERT_EQ(plan.moves.size(), 2u);
    fs::create_directory_symlink(outside.path(), dir / "Images");

    auto outcome = FileOrganizer::execute(plan, Clock::now());
    EXPECT_EQ(outcome.failures,
              (std::vector<OrganizerFailure>{{"a.png", std::string(FileOrganizer::kFolderIsLink)}}));
    EXPECT_TRUE(tree(outside.path()).empty());
    EXPECT_EQ(contentOf(dir / "a.png"), "a");
    EXPECT_EQ(contentOf(dir / "Documents/c.pdf"), "c");
}

// A file written to or replaced between the plan and the run is not the file the plan showed (and
// may be one changed a moment ago): it stays where it is and is named; the others move.
TEST(FileOrganizer, ARunMovesOnlyTheFilesAsPlanned) {
    struct Case {
        const char* label;
        std::function<void(const test::TempDir&)> change; // to b.pdf, after planning
    };
    const std::vector<Case> cases{
        {"written to", [](const test::TempDir& dir) { dir.write("b.pdf", "b, and more"); }},
        {"written to at the same size, later",
         [](const test::TempDir& dir) {
             dir.write("b.pdf", "B");
             setModified(dir / "b.pdf", kLongAgo + 60);
         }},
        {"replaced by a copy with its content and time",
         [](const test::TempDir& dir) {
             dir.write("copy", "b");
             setModified(dir / "copy", kLongAgo);
             fs::rename(dir / "copy", dir / "b.pdf");
         }},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        files(dir, {{"a.pdf", "a"}, {"b.pdf", "b"}});
        const auto plan = FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, Clock::now());
        ASSERT_EQ(plan.moves.size(), 2u) << c.label;
        c.change(dir);
        const std::string now = contentOf(dir / "b.pdf");
        const auto outcome = FileOrganizer::execute(plan, Clock::now());
        EXPECT_EQ(outcome.failures, (std::vector<OrganizerFailure>{{"b.pdf", std::string(FileOrganizer::kChangedSince)}}))
            << c.label;
        EXPECT_EQ(contentOf(dir / "b.pdf"), now) << c.label;
        EXPECT_FALSE(exists(dir / "Documents/b.pdf")) << c.label;
        EXPECT_EQ(contentOf(dir / "Documents/a.pdf"), "a") << c.label;
        ASSERT_TRUE(outcome.journal) << c.label;
        EXPECT_EQ(outcome.journal->moves.size(), 1u) << c.label;
    }
}

// Another program may put a file in the place of the one about to move, after the last look and
// before the rename, on the way there or back: what arrived is not the file that was looked at,
// so it goes back where it was taken from, and the file is named. The undo keeps its record.
TEST(FileOrganizer, AFileSwappedAtTheLastMomentStays) {
    test::TempDir dir, aside;
    files(dir, {{"a.pdf", "a"}, {"b.pdf", "b"}});
    // At the look before the move of `name` out of `folder`, the file there is moved aside and
    // another written in its place.
    auto swapAt = [&](const std::string& folder, const std::string& name) {
        return [&, folder, name](TreeRemoval::Moment moment, int dirfd, const char* looked) {
            if (moment != TreeRemoval::Moment::looked || looked != name || exists(aside / name) ||
                FileRead::link("/proc/self/fd/" + std::to_string(dirfd)) != folder)
                return;
            fs::rename(folder + "/" + name, aside / name);
            dir.write(fs::relative(folder + "/" + name, dir.path()), "another " + name);
        };
    };
    const std::string root = fs::canonical(dir.path()).string();
    OrganizeOutcome outcome;
    {
        test::AtRemovalMoments swap(swapAt(root, "b.pdf"));
        outcome = FileOrganizer::execute(FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, Clock::now()),
                                         Clock::now());
    }
    EXPECT_EQ(outcome.failures, (std::vector<OrganizerFailure>{{"b.pdf", std::string(FileOrganizer::kChangedSince)}}));
    EXPECT_EQ(contentOf(dir / "b.pdf"), "another b.pdf") << "what arrived went back";
    EXPECT_FALSE(exists(dir / "Documents/b.pdf"));
    EXPECT_EQ(contentOf(aside / "b.pdf"), "b");
    ASSERT_TRUE(outcome.journal);

    UndoOutcome undone;
    {
        test::AtRemovalMoments swap(swapAt(root + "/Documents", "a.pdf"));
        undone = FileOrganizer::undo(*outcome.journal);
    }
    EXPECT_EQ(undone.restored, 0);
    EXPECT_EQ(undone.failures, (std::vector<OrganizerFailure>{{"a.pdf", std::string(FileOrganizer::kChangedSince)}}));
    EXPECT_EQ(undone.retry, outcome.journal->moves);
    EXPECT_EQ(contentOf(dir / "Documents/a.pdf"), "another a.pdf") << "what arrived went back";
    EXPECT_FALSE(exists(dir / "a.pdf"));
    EXPECT_EQ(contentOf(aside / "a.pdf"), "a");
}

TEST(FileOrganizer, ExecuteThenUndoRestoresTheTreeExactly) {
    test::TempDir dir;
    files(dir, {{"a.jpg", "a"},
                {"b.JPG", "b"},
                {"report.pdf", "new"},
                {"Documents/report.pdf", "old"},
                {"Documents/.DS_Store", "finder"},
                {"notes", "n"},
                {".hidden.png", "h"},
                {"sub/inner.png", "i"},
                {"song.mp3", "s"},
                {"archive.tar.gz", "t"},
                {"Screen Recording 2.mov", "r"}});
    fs::create_symlink("a.jpg", dir / "link.png");
    auto before = tree(dir.path());

    auto plan = FileOrganizer::plan(dir.path(), OrganizeGrouping::kindAndMonth, 30, Clock::now());
    ASSERT_EQ(plan.moves.size(), 6u);
    Date now = Clock::now() + 0.75;
    // What the run will record, known before it starts; the journal written first.
    const auto intended = FileOrganizer::intendedJournal(plan, now);
    auto outcome = FileOrganizer::execute(plan, now, intended.id);
    EXPECT_TRUE(outcome.failures.empty());
    ASSERT_TRUE(outcome.journal);
    const auto& journal = *outcome.journal;
    EXPECT_TRUE(intended.pending) << "until the run is done";
    EXPECT_FALSE(journal.pending);
    EXPECT_TRUE(std::all_of(intended.moves.begin(), intended.moves.end(), [](const MoveRecord& m) { return m.unsure; }))
        << "no move known to be made yet";
    OrganizeJournal completed = intended;
    completed.pending = false;
    for (auto& move : completed.moves) move.unsure = false;
    EXPECT_EQ(journal, completed);
    EXPECT_EQ(journal.root, dir.path());
    EXPECT_EQ(journal.date, now);
    ASSERT_EQ(journal.moves.size(), plan.moves.size());
    for (size_t i = 0; i < plan.moves.size(); ++i) {
        EXPECT_EQ(journal.moves[i], recordOf(plan.moves[i].source, plan.moves[i].destination));
        EXPECT_FALSE(exists(plan.moves[i].source));
        EXPECT_TRUE(exists(plan.moves[i].destination));
    }
    // A folder that was there before is never the run's to remove.
    EXPECT_EQ(std::count(journal.createdDirectories.begin(), journal.createdDirectories.end(), dir / "Documents"), 0);
    EXPECT_EQ(contentOf(dir / "Documents/report.pdf"), "old");

    auto undone = FileOrganizer::undo(journal);
    EXPECT_EQ(undone.restored, 6);
    EXPECT_TRUE(undone.failures.empty());
    EXPECT_EQ(tree(dir.path()), before);
}

TEST(FileOrganizer, FileAppearingAtTheDestinationSurvives) {
    test::TempDir dir;
    files(dir, {{"a.pdf", "mine"}, {"b.pdf", "b"}});
    auto plan = FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, Clock::now());
    ASSERT_EQ(plan.moves.size(), 2u);
    dir.write("Documents/a.pdf", "theirs");

    auto outcome = FileOrganizer::execute(plan, Clock::now());
    EXPECT_EQ(outcome.failures, (std::vector<OrganizerFailure>{{"a.pdf", std::strerror(EEXIST)}}));
    EXPECT_EQ(contentOf(dir / "Documents/a.pdf"), "theirs");
    EXPECT_EQ(contentOf(dir / "a.pdf"), "mine");
    EXPECT_EQ(contentOf(dir / "Documents/b.pdf"), "b");
    ASSERT_TRUE(outcome.journal);
    EXPECT_EQ(outcome.journal->moves,
              std::vector<MoveRecord>{recordOf(dir / "b.pdf", dir / "Documents/b.pdf")});
    EXPECT_TRUE(outcome.journal->createdDirectories.empty());
}

TEST(FileOrganizer, ExecuteFailuresAndEmptyPlans) {
    test::TempDir dir, outside;
    EXPECT_EQ(FileOrganizer::execute(OrganizePlan{.root = dir.path()}, 0), OrganizeOutcome{});

    files(dir, {{"a.pdf", "a"}, {"b.png", "b"}, {"c.png", "c"}, {"d.pdf", "d"}});
    auto plan = FileOrganizer::plan(dir.path(), listing(dir.path(), {{"b.png", kMay2024}, {"c.png", kMay2024}}),
                                    OrganizeGrouping::kindAndMonth, 30, Clock::now());
    ASSERT_EQ(plan.moves.size(), 4u);
    fs::remove(dir / "a.pdf");
    fs::remove(dir / "d.pdf");
    // Something took the month folder's name after planning.
    dir.write("Images/2024-05", "a file");
    // A plan is handed in from outside: a move out of the folder is refused.
    plan.moves.push_back(PlannedMove{.source = dir / "c.png", .destination = outside / "c.png"});
    plan.moves.push_back(PlannedMove{.source = dir / "c.png", .destination = dir / "Images/../../c.png"});

    auto outcome = FileOrganizer::execute(plan, Clock::now());
    EXPECT_FALSE(outcome.journal);
    EXPECT_EQ(outcome.failures,
              (std::vector<OrganizerFailure>{{"a.pdf", std::string(FileOrganizer::kFileGone)},
                                             {"b.png", std::strerror(ENOTDIR)},
                                             {"c.png", std::strerror(ENOTDIR)},
                                             {"d.pdf", std::string(FileOrganizer::kFileGone)},
                                             {"c.png", std::string(FileOrganizer::kOutsideFolder)},
                                             {"c.png", std::string(FileOrganizer::kOutsideFolder)}}));
    EXPECT_TRUE(tree(outside.path()).empty());
    EXPECT_EQ(contentOf(dir / "c.png"), "c");
}

// Folders made for moves that then all failed (here each into a volume of its own) are taken
// away again: with nothing moved there is no run to undo them.
TEST(FileOrganizer, ARunThatMovesNothingLeavesNoNewFolder) {
    test::TempDir dir;
    files(dir, {{"a.pdf", "a"}, {"b.png", "b"}, {"Documents/kept.txt", "kept"}});
    fs::create_directory(dir / "Images");
    const auto plan = FileOrganizer::plan(dir.path(), listing(dir.path(), {{"a.pdf", kMay2024}, {"b.png", kMay2024}}),
                                          OrganizeGrouping::kindAndMonth, 30, Clock::now());
    ASSERT_EQ(plan.moves.size(), 2u);
    const int status = test::withPrivateMounts([&] {
        if (!test::mountVolume(dir / "Documents") || !test::mountVolume(dir / "Images")) return 10;
        const auto outcome = FileOrganizer::execute(plan, Clock::now());
        const bool failedBoth = !outcome.journal && outcome.failures.size() == 2 &&
                                outcome.failures[0].reason == std::strerror(EXDEV);
        const bool noneLeft = fs::is_empty(dir / "Documents") && fs::is_empty(dir / "Images");
        return failedBoth && noneLeft && contentOf(dir / "a.pdf") == "a" ? 0 : 11;
    });
    if (status == test::kNoPrivateMounts) GTEST_SKIP() << test::noPrivateMountsReason();
    ASSERT_NE(status, 10) << "no volume could be mounted";
    EXPECT_EQ(status, 0);
}

namespace {

// The modification time of a file, in whole seconds; -1 when it can't be read.
int64_t modifiedAt(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : -1;
}

} // namespace

// On a FAT-family volume through FUSE (no no-replace rename, no hard links) a folder is organized,
// a file that took a destination name after planning is kept, a second run takes what is left, a
// run with nothing to do changes nothing, and undo brings every file back. Every file keeps its
// modification time, though fusefat dates a file anew when it renames it: the next plan does not
// take the files back for ones changed a moment ago.
TEST(FileOrganizer, OrganizesAFatVolumeThroughFuse) {
    test::TempDir dir;
    std::string skipped;
    const auto runs = test::onFuseVolumes(dir.path(), [](test::FuseVolume kind, const std::string& volume) {
        test::ChildChecks check{.label = test::nameOf(kind)};
        const std::string inbox = volume + "/inbox";
        fs::create_directories(inbox);
        // These drivers ignore a time left as it is, so both are given.
        const timespec longAgo[2]{{.tv_sec = static_cast<time_t>(kLongAgo)}, {.tv_sec = static_cast<time_t>(kLongAgo)}};
        for (const char* name : {"a.pdf", "b.png", "c.pdf"}) {
            std::ofstream(inbox + "/" + name) << name;
            check(::utimensat(AT_FDCWD, (inbox + "/" + name).c_str(), longAgo, 0) == 0, "dated");
        }
        auto datedAsBefore = [&](std::initializer_list<const char*> paths) {
            for (const char* path : paths)
                if (modifiedAt(inbox + "/" + path) != static_cast<int64_t>(kLongAgo)) return false;
            return true;
        };
        const Date later = Clock::now() + 60;

        const auto first = FileOrganizer::plan(inbox, OrganizeGrouping::kind, 0, later);
        check(first.moves.size() == 3, "three files planned");
        fs::create_directory(inbox + "/Documents");
        std::ofstream(inbox + "/Documents/c.pdf") << "theirs";
        const auto run = FileOrganizer::execute(first, Clock::now());
        check(run.failures == std::vector<OrganizerFailure>{{"c.pdf", std::strerror(EEXIST)}}, "only c.pdf failed");
        check(contentOf(inbox + "/Documents/c.pdf") == "theirs" && contentOf(inbox + "/c.pdf") == "c.pdf",
              "the file at the name and the one planned for it are both kept");
        check(contentOf(inbox + "/Documents/a.pdf") == "a.pdf" && contentOf(inbox + "/Images/b.png") == "b.png",
              "the others moved");
        check(datedAsBefore({"Documents/a.pdf", "Images/b.png", "c.pdf"}), "with their times");

        const auto second =
            FileOrganizer::execute(FileOrganizer::plan(inbox, OrganizeGrouping::kind, 0, later), Clock::now());
        check(second.failures.empty() && contentOf(inbox + "/Documents/c 2.pdf") == "c.pdf", "the second run");
        const auto before = tree(inbox);
        const auto idle = FileOrganizer::plan(inbox, OrganizeGrouping::kindAndMonth, 0, later);
        check(idle.moves.empty() && !FileOrganizer::execute(idle, Clock::now()).journal && tree(inbox) == before,
              "a run with nothing to move changes nothing");

        for (const auto* done : {&second, &run})
            check(done->journal && FileOrganizer::undo(*done->journal).failures.empty(), "undo");
        std::set<std::string> names;
        for (const auto& [name, what] : tree(inbox)) names.insert(name);
        check(names == std::set<std::string>{"Documents", "Documents/c.pdf", "a.pdf", "b.png", "c.pdf"},
              "every file back, the folder the runs made gone");
        check(contentOf(inbox + "/a.pdf") == "a.pdf" && contentOf(inbox + "/b.png") == "b.png" &&
                  contentOf(inbox + "/c.pdf") == "c.pdf" && contentOf(inbox + "/Documents/c.pdf") == "theirs",
              "with their content");
        check(datedAsBefore({"a.pdf", "b.png", "c.pdf"}), "and their times");
        check(FileOrganizer::plan(inbox, OrganizeGrouping::kind, 30, Clock::now()).moves.size() == 3,
              "none taken for a file changed a moment ago");
        return check.status();
    }, skipped);
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}

// FAT and exFAT number their files and folders afresh whenever they read them again, as when the
// stick is plugged in again: the run's folder is known there by where it is, its files by their
// size and times. A file put back by an undo cut short counts as restored where the driver keeps
// its times, one made since under its name stays as it is, and a path that leads through a link to
// another folder moves nothing.
TEST(FileOrganizer, UndoesARunOnAFatVolumePluggedInAgain) {
    test::TempDir dir;
    std::string skipped;
    const auto runs = test::onFuseVolumes(dir.path(), [](test::FuseVolume kind, const std::string& volume,
                                                         test::FuseMount& mount) {
        test::ChildChecks check{.label = test::nameOf(kind)};
        // These drivers ignore a time left as it is, so both are given.
        auto dated = [](const std::string& path, Date when) {
            const timespec times[2]{{.tv_sec = static_cast<time_t>(when)}, {.tv_sec = static_cast<time_t>(when)}};
            return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
        };
        // The files have no links on the volume: the way to it has one.
        const std::string stick = volume + "-stick";
        fs::create_directory_symlink(volume, stick);
        const std::string inbox = stick + "/inbox";
        fs::create_directories(inbox);
        for (const char* name : {"a.pdf", "b.png", "c.pdf", "d.pdf"}) {
            std::ofstream(inbox + "/" + name) << name[0];
            check(dated(inbox + "/" + name, kLongAgo), "dated");
        }
        fs::create_directories(volume + "/aside/deeper");
        const Date later = Clock::now() + 60;
        const auto run = FileOrganizer::execute(FileOrganizer::plan(inbox, OrganizeGrouping::kind, 0, later), Clock::now());
        if (!run.journal || run.journal->moves.size() != 4 || !run.failures.empty()) {
            check(false, "the run moved every file");
            return check.status();
        }
        // b.png put back by an undo cut short; c.pdf and d.pdf too, then replaced by files of their
        // name, one with the times the moved one had but another size, one with its size but
        // written later. (Made anew: fusefat loses the data of a file emptied and written again.)
        for (const char* name : {"Images/b.png", "Documents/c.pdf", "Documents/d.pdf"})
            fs::rename(inbox + "/" + name, inbox + "/" + std::string(OrganizerPath::lastComponent(name)));
        fs::remove(inbox + "/c.pdf");
        fs::remove(inbox + "/d.pdf");
        std::ofstream(inbox + "/c.pdf") << "another c";
        std::ofstream(inbox + "/d.pdf") << "D";
        check(dated(inbox + "/c.pdf", kLongAgo) && dated(inbox + "/d.pdf", kLongAgo + 60), "dated");

        if (!mount.remount()) {
            check(false, "mounted again");
            return check.status();
        }
        // What the driver reads first takes the numbers the run's folder and files had.
        for (const auto& entry : fs::recursive_directory_iterator(volume + "/aside")) (void)entry.path();
        struct stat folder {};
        check(::stat(inbox.c_str(), &folder) == 0 && folder.st_ino != run.journal->rootIdentity->folder.inode()->number,
              "the volume numbered the folder afresh");
        const auto undone = FileOrganizer::undo(*run.journal);
        check(undone.folder == RunFolder::here, "the run's folder is known where it is");
        // fusefat dates a file anew when it moves, so there the one put back is known no better than
        // one made since: it is told as moved since, and stays where it is all the same.
        const bool timesKept = kind == test::FuseVolume::exfat;
        const std::string movedSince(FileOrganizer::kMovedSince);
        std::vector<OrganizerFailure> failures{{"d.pdf", movedSince}, {"c.pdf", movedSince}};
        if (!timesKept) failures.push_back({"b.png", movedSince});
        check(undone.restored == 1 && undone.alreadyBack == (timesKept ? 1 : 0),
              "a.pdf moved back, b.png found back where its times last");
        check(undone.failures == failures, "the files made since are not the ones moved");
        check(contentOf(inbox + "/a.pdf") == "a" && contentOf(inbox + "/b.png") == "b" &&
                  contentOf(inbox + "/c.pdf") == "another c" && contentOf(inbox + "/d.pdf") == "D",
              "every file where it belongs, with its content");
        check(!exists(inbox + "/Documents") && !exists(inbox + "/Images"), "the run's folders gone");

        // Another run; when the path leads through the link to another folder holding the same
        // names, nothing moves there and the run waits for its own folder.
        const auto second = FileOrganizer::execute(FileOrganizer::plan(inbox, OrganizeGrouping::kind, 0, later), Clock::now());
        if (!second.journal || second.journal->moves.size() != 4) {
            check(false, "the second run");
            return check.status();
        }
        const std::string other = volume + "/aside/inbox";
        for (const char* name : {"Documents/a.pdf", "Images/b.png", "Documents/c.pdf", "Documents/d.pdf"}) {
            fs::create_directories(fs::path(other + "/" + name).parent_path());
            std::ofstream(other + "/" + name) << "not the run's";
        }
        if (!mount.remount()) {
            check(false, "mounted again");
            return check.status();
        }
        const auto otherBefore = tree(other);
        fs::remove(stick);
        fs::create_directory_symlink(volume + "/aside", stick);
        const auto elsewhere = FileOrganizer::undo(*second.journal);
        check(elsewhere.folder == RunFolder::another && elsewhere.restored == 0 && tree(other) == otherBefore,
              "nothing moved in another folder at the path");
        check(elsewhere.retry.size() == 4, "every record kept");
        fs::remove(stick);
        fs::create_directory_symlink(volume, stick);
        const auto back = FileOrganizer::undo(*second.journal);
        check(back.restored == 4 && back.failures.empty() && contentOf(volume + "/inbox/c.pdf") == "another c",
              "undone once the path leads to it again");
        return check.status();
    }, skipped);
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}

// NTFS through ntfs-3g keeps its inode numbers: a run there is known by its folder's number and the
// volume's serial, not by a place, so it is undone on the stick plugged in again under another
// device number; and a file put where the run put one, of the same size and times, is known for
// another file by its number, where on FAT it could not be told.
TEST(FileOrganizer, UndoOnNtfsThroughFuseKeepsTheInodeCheck) {
    test::TempDir dir;
    std::string skipped;
    const auto runs = test::onFuseVolumes(dir.path(), [](test::FuseVolume kind, const std::string& volume,
                                                         test::FuseMount& mount) {
        test::ChildChecks check{.label = test::nameOf(kind)};
        const std::string inbox = volume + "/inbox";
        fs::create_directories(inbox);
        for (const char* name : {"a.pdf", "b.png"}) {
            std::ofstream(inbox + "/" + name) << name;
            setModified(inbox + "/" + name, kLongAgo);
        }
        const auto run =
            FileOrganizer::execute(FileOrganizer::plan(inbox, OrganizeGrouping::kind, 30, Clock::now()), Clock::now());
        if (!run.journal || run.journal->moves.size() != 2) {
            check(false, "the run moved both files");
            return check.status();
        }
        const auto& root = run.journal->rootIdentity;
        check(root && !root->place && root->serial, "the folder known by its number on a volume of its serial");
        // A copy made aside and put in the file's place: the same bytes and times, another number.
        std::ofstream(inbox + "/Documents/copy") << "a.pdf";
        setModified(inbox + "/Documents/copy", kLongAgo);
        fs::rename(inbox + "/Documents/copy", inbox + "/Documents/a.pdf");

        if (!mount.remount()) {
            check(false, "mounted again");
            return check.status();
        }
        const auto undone = FileOrganizer::undo(*run.journal);
        check(undone.folder == RunFolder::here && undone.restored == 1, "b.png moved back");
        check(undone.failures == std::vector<OrganizerFailure>{{"a.pdf", std::string(FileOrganizer::kChangedSince)}},
              "the copy is another file");
        check(exists(inbox + "/Documents/a.pdf") && !exists(inbox + "/a.pdf"), "and stays where it is");

        // A run journalled by a version that knew this folder by its place, as on any FUSE volume.
        const auto second =
            FileOrganizer::execute(FileOrganizer::plan(inbox, OrganizeGrouping::kind, 30, Clock::now()), Clock::now());
        if (!second.journal || second.journal->moves.size() != 1) {
            check(false, "the second run moved b.png");
            return check.status();
        }
        OrganizeJournal older = *second.journal;
        older.rootIdentity->serial.reset();
        older.rootIdentity->place = FolderIdentity::Place{.path = inbox, .fileSystem = 0x65735546};
        check(mount.remount() && FileOrganizer::undo(older).restored == 1 && exists(inbox + "/b.png"),
              "an older journal's run undone");
        return check.status();
    }, skipped, {test::FuseVolume::ntfs});
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}

TEST(FileOrganizer, UndoLeavesWhatChangedSince) {
    test::TempDir dir;
    files(dir, {{"a.png", "a"}, {"b.png", "b"}, {"c.png", "c"}, {"d.pdf", "d"}, {"e.mp3", "e"}});
    auto outcome = FileOrganizer::execute(FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, Clock::now()),
                                          Clock::now());
    ASSERT_TRUE(outcome.journal);
    fs::remove(dir / "Images/b.png");
    dir.write("c.png", "someone else's");
    dir.write("Documents/.DS_Store", "finder");
    dir.mkdir("Audio/kept");
    // Where the run put e.mp3, a file of today (ext4 gives it the number e.mp3 freed).
    fs::remove(dir / "Audio/e.mp3");
    dir.write("Audio/e.mp3", "today's");

    auto undone = FileOrganizer::undo(*outcome.journal);
    EXPECT_EQ(undone.restored, 2);
    EXPECT_EQ(undone.failures, (std::vector<OrganizerFailure>{{"e.mp3", std::string(FileOrganizer::kChangedSince)},
                                                              {"c.png", std::string(FileOrganizer::kNameInUse)},
                                                              {"b.png", std::string(FileOrganizer::kMovedSince)}}));
    EXPECT_EQ(contentOf(dir / "Audio/e.mp3"), "today's");
    EXPECT_FALSE(exists(dir / "e.mp3"));
    EXPECT_EQ(contentOf(dir / "c.png"), "someone else's");
    EXPECT_EQ(contentOf(dir / "Images/c.png"), "c");
    EXPECT_EQ(contentOf(dir / "a.png"), "a");
    EXPECT_FALSE(exists(dir / "Documents"));  // held nothing but .DS_Store
    EXPECT_TRUE(exists(dir / "Audio/kept"));  // never removed recursively

    // Undoing a run whose files are all gone still clears its empty folders.
    test::TempDir gone;
    files(gone, {{"x.pdf", "x"}, {"y.png", "y"}});
    outcome = FileOrganizer::execute(FileOrganizer::plan(gone.path(), OrganizeGrouping::kind, 30, Clock::now()),
                                     Clock::now());
    ASSERT_TRUE(outcome.journal);
    fs::remove(gone / "Documents/x.pdf");
    fs::remove(gone / "Images/y.png");
    undone = FileOrganizer::undo(*outcome.journal);
    EXPECT_EQ(undone.restored, 0);
    EXPECT_EQ(undone.failures, (std::vector<OrganizerFailure>{{"y.png", std::string(FileOrganizer::kMovedSince)},
                                                              {"x.pdf", std::string(FileOrganizer::kMovedSince)}}));
    EXPECT_TRUE(tree(gone.path()).empty());
}

// A file at a record's origin is the one the run moved, put back by an undo cut short, only while it
// has the times that file had when it moved: ext4 gives a freed inode number to the next new file,
// so the number alone may name a file the run never touched. Records of older versions have no
// times: a file written after their run is not the one it moved.
TEST(FileOrganizer, AFileAtItsOriginCountsAsRestoredOnlyIfItIsTheOneThatMoved) {
    struct Case {
        const char* label;
        // What the record says of the file now at the origin, which carries its inode number.
        std::function<void(MoveRecord&, OrganizeJournal&)> change;
        bool restored;
    };
    const std::vector<Case> cases{
        {"the moved file", [](MoveRecord&, OrganizeJournal&) {}, true},
        {"written at another time", [](MoveRecord& r, OrganizeJournal&) { r.moved->setModified(FileTime{r.moved->modified()->seconds - 60, r.moved->modified()->nanoseconds}); }, false},
        {"written at the same time, made at another", // a copy that kept the time of what it copied
         [](MoveRecord& r, OrganizeJournal&) {
             auto later = [](FileTime t) { return FileTime{t.seconds, (t.nanoseconds + 1) % 1'000'000'000}; };
             if (const auto born = r.moved->born()) r.moved->setBorn(later(*born));
             else r.moved->setModified(later(*r.moved->modified()));
         },
         false},
        {"older record, written before its run", [](MoveRecord& r, OrganizeJournal&) { r.moved = ItemIdentity({.inode = r.moved->inode()}); }, true},
        {"older record, written after its run",
         [](MoveRecord& r, OrganizeJournal& j) {
             r.moved = ItemIdentity({.inode = r.moved->inode()});
             j.date = kLongAgo - 60;
         },
         false},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        files(dir, {{"a.pdf", "a"}, {"b.png", "b"}});
        auto outcome = FileOrganizer::execute(FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, Clock::now()),
                                              Clock::now());
        ASSERT_TRUE(outcome.journal && outcome.journal->moves.size() == 2) << c.label;
        OrganizeJournal journal = *outcome.journal;
        MoveRecord& record = journal.moves[0];
        ASSERT_EQ(record.source, dir / "a.pdf");
        ASSERT_TRUE(record.moved && record.moved->modified()) << c.label;
        fs::rename(record.destination, record.source);
        c.change(record, journal);

        const auto undone = FileOrganizer::undo(journal);
        EXPECT_EQ(undone.restored, 1) << c.label;
        EXPECT_EQ(undone.alreadyBack, c.restored ? 1 : 0) << c.label;
        const std::vector<OrganizerFailure> failures{{"a.pdf", std::string(FileOrganizer::kMovedSince)}};
        EXPECT_EQ(undone.failures, c.restored ? std::vector<OrganizerFailure>{} : failures) << c.label;
        EXPECT_EQ(contentOf(dir / "a.pdf"), "a") << c.label;
        EXPECT_EQ(contentOf(dir / "b.png"), "b") << c.label;
    }
}

// A volume plugged in again, or an image mounted anew, may come back under another device number;
// the file system's own id, or the serial its source gives, still knows it. Where either side has
// no id, the device decides. Where the run's file system numbered its inodes afresh, only the place
// it recorded counts, on the volume of its serial. A folder made anew may get the old one's number,
// but not its birth time.
TEST(FolderIdentity, TheSameFolderIsKnownByItsVolumeWhereTheDeviceChanged) {
    struct Look {
        uint64_t device, inode, volume = 0;
        std::optional<FolderIdentity::Place> place = std::nullopt;
        std::optional<std::string> serial = std::nullopt;
        std::optional<FileTime> born = std::nullopt;
    };
    auto folder = [](const Look& l) {
        return FolderIdentity{.folder = {{.type = ItemIdentity::Type::folder,
                                          .inode = ItemIdentity::Inode{l.device, l.inode},
                                          .born = l.born}},
                              .volume = l.volume,
                              .serial = l.serial,
                              .place = l.place};
    };
    struct Case {
        const char* label;
        Look then, now;
        bool same;
    };
    constexpr uint64_t kFuse = 0x65735546;
    const FolderIdentity::Place stick{.path = "/media/u/STICK/inbox", .fileSystem = kFuse};
    const FolderIdentity::Place other{.path = "/media/u/STICK/other", .fileSystem = kFuse};
    for (const auto& c : std::vector<Case>{
             {"numbered afresh, at its place", {41, 2, 0, stick}, {43, 6, 0, stick}, true},
             {"numbered afresh, another path", {41, 2, 0, stick}, {41, 2, 0, other}, false},
             {"numbered afresh, another kind of file system there", {41, 2, 0, stick}, {41, 2, 0, FolderIdentity::Place{stick.path, 0x4d44}}, false},
             {"numbered afresh, now on a disk that keeps its numbers", {41, 2, 0, stick}, {41, 2, 0}, false},
             {"recorded without a place: the numbers decide", {41, 2, 0}, {41, 2, 0, stick}, true},
             {"the same stick plugged in again", {41, 2, 0, stick, "6FAB-FF55"}, {43, 6, 0, stick, "6FAB-FF55"}, true},
             {"another stick of the same name at the same place", {41, 2, 0, stick, "6FAB-FF55"}, {41, 2, 0, stick, "1C2D-0A0B"}, false},
             {"a stick whose serial can't be read now", {41, 2, 0, stick, "6FAB-FF55"}, {41, 2, 0, stick}, false},
             {"recorded before serials were", {41, 2, 0, stick}, {43, 6, 0, stick, "6FAB-FF55"}, true},
             {"numbers that last, the device not (NTFS through FUSE)", {41, 2, 0, {}, "392AA0644FA6BC8B"}, {43, 2, 0, {}, "392AA0644FA6BC8B"}, true},
             {"numbers that last, another folder", {41, 2, 0, {}, "392AA0644FA6BC8B"}, {43, 3, 0, {}, "392AA0644FA6BC8B"}, false},
             {"unchanged", {2049, 12, 77}, {2049, 12, 77}, true},
             {"another device, the same file system", {2049, 12, 77}, {2065, 12, 77}, true},
             {"another file system on the same device", {2049, 12, 77}, {2049, 12, 78}, false},
             {"another folder", {2049, 12, 77}, {2049, 13, 77}, false},
             {"made anew, given the number the old one freed", {2049, 12, 77, {}, {}, FileTime{5, 1}}, {2049, 12, 77, {}, {}, FileTime{9, 3}}, false},
             {"born when it was", {2049, 12, 77, {}, {}, FileTime{5, 1}}, {2065, 12, 77, {}, {}, FileTime{5, 1}}, true},
             {"no id then: the device decides", {2049, 12, 0}, {2049, 12, 77}, true},
             {"no id now, another device", {2049, 12, 77}, {2065, 12, 0}, false},
         })
        EXPECT_EQ(folder(c.then).sameFolder(folder(c.now)), c.same) << c.label;
}

// The journal names the folder by its path; a link there may since lead to another folder holding
// the same names. The undo leaves that folder alone and keeps the run's records for when the path
// leads to the run's folder again.
TEST(FileOrganizer, UndoActsOnlyInTheFolderTheRunWorkedIn) {
    test::TempDir dir;
    files(dir, {{"mine/a.pdf", "a"}, {"mine/b.png", "b"}, {"other/Documents/a.pdf", "other's"}, {"other/Images/b.png", "o"}});
    fs::create_directory_symlink(dir / "mine", dir / "inbox");
    const auto mineBefore = tree(dir / "mine");
    const auto outcome =
        FileOrganizer::execute(FileOrganizer::plan(dir / "inbox", OrganizeGrouping::kind, 30, Clock::now()), Clock::now());
    ASSERT_TRUE(outcome.journal && outcome.failures.empty());
    struct statfs volume {};
    ASSERT_EQ(::statfs((dir / "mine").c_str(), &volume), 0);
    uint64_t volumeId = 0;
    std::memcpy(&volumeId, &volume.f_fsid, sizeof volumeId);
    EXPECT_EQ(outcome.journal->rootIdentity,
              (FolderIdentity{.folder = ItemIdentity::at(dir / "mine").value().asRecorded(), .volume = volumeId}));

    fs::remove(dir / "inbox");
    fs::create_directory_symlink(dir / "other", dir / "inbox");
    const auto otherBefore = tree(dir / "other");
    const auto undone = FileOrganizer::undo(*outcome.journal);
    EXPECT_EQ(undone.restored, 0);
    EXPECT_EQ(undone.folder, RunFolder::another);
    const std::string away(FileOrganizer::kFolderAway);
    EXPECT_EQ(undone.failures, (std::vector<OrganizerFailure>{{"b.png", away}, {"a.pdf", away}}));
    EXPECT_EQ(undone.retry, outcome.journal->moves);
    EXPECT_EQ(tree(dir / "other"), otherBefore) << "neither its files nor its folders";

    fs::remove(dir / "inbox");
    fs::create_directory_symlink(dir / "mine", dir / "inbox");
    EXPECT_EQ(FileOrganizer::undo(*outcome.journal).restored, 2);
    EXPECT_EQ(tree(dir / "mine"), mineBefore);
}

TEST(FileOrganizer, UndoKeepsTheRecordOfEveryFileNotBack) {
    test::TempDir dir;
    files(dir, {{"a.png", "a"}, {"b.png", "b"}, {"c.pdf", "c"}, {"d.mp3", "d"}});
    auto outcome = FileOrganizer::execute(FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, Clock::now()),
                                          Clock::now());
    ASSERT_TRUE(outcome.journal);
    fs::remove(dir / "Images/b.png");
    dir.write("c.pdf", "someone else's");
    test::giveToOrdinaryUser(dir.path(), dir.path());
    // The ordinary user may not take anything out of Audio.
    if (::geteuid() == 0) ::chown((dir / "Audio").c_str(), 0, 0);
    fs::permissions(dir / "Audio", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    if (::geteuid() != 0) fs::permissions(dir / "Audio", fs::perms::owner_read | fs::perms::owner_exec);
    const MoveRecord audio = recordOf(dir / "d.mp3", dir / "Audio/d.mp3");
    // Every record whose file is not back stays, whatever kept it.
    const std::vector<MoveRecord> kept{outcome.journal->moves[1], outcome.journal->moves[2], audio};

    const int answer = test::asOrdinaryUser([&] {
        const auto undone = FileOrganizer::undo(*outcome.journal);
        const std::vector<OrganizerFailure> failures{{"d.mp3", std::strerror(EACCES)},
                                                     {"c.pdf", std::string(FileOrganizer::kNameInUse)},
                                                     {"b.png", std::string(FileOrganizer::kMovedSince)}};
        return (undone.restored == 1 ? 0 : 1) | (undone.failures == failures ? 0 : 2) |
               (undone.retry == kept ? 0 : 4);
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(contentOf(dir / "a.png"), "a");

    // Once allowed, the kept record finishes the undo.
    fs::permissions(dir / "Audio", fs::perms::owner_all);
    OrganizeJournal rest = *outcome.journal;
    rest.moves = {audio};
    const auto retried = FileOrganizer::undo(rest);
    EXPECT_EQ(retried.restored, 1);
    EXPECT_TRUE(retried.retry.empty());
    EXPECT_EQ(contentOf(dir / "d.mp3"), "d");
    EXPECT_FALSE(exists(dir / "Audio"));
}

TEST(FileOrganizer, UndoRefusesJournalPathsOutsideTheFolder) {
    test::TempDir dir, outside;
    files(outside, {{"secret.txt", "secret"}});
    outside.mkdir("empty");
    files(dir, {{"Images/x.png", "x"}, {"Images/u.png", "u"}, {"Images/v.png", "v"}});
    std::string up = dir / ("../" + fs::path(outside.path()).filename().string());
    OrganizeJournal journal{
        .id = UUID::random(),
        .date = Clock::now(),
        .root = dir.path(),
        .moves = {{dir / "u.png", dir / "Images/u.png"},
                  {outside / "secret.txt", dir / "Images/x.png"},
                  {dir / "y.png", up + "/secret.txt"},
                  {dir / "z.png", outside / "secret.txt"},
                  {dir / "Images/v.png", dir / "v.png"},
                  {dir / "w.png", dir.path()},
                  {dir / "..", dir / "Images/x.png"}},
        .createdDirectories = {outside / "empty", up + "/empty", dir.path()}};
    auto outsideBefore = tree(outside.path());

    auto undone = FileOrganizer::undo(journal);
    EXPECT_EQ(undone.restored, 1);
    std::vector<std::string> names;
    for (const auto& failure : undone.failures) {
        EXPECT_EQ(failure.reason, FileOrganizer::kOutsideFolder) << failure.name;
        names.push_back(failure.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"..", "w.png", "v.png", "z.png", "y.png", "secret.txt",
                                               fs::path(dir.path()).filename().string(), "empty", "empty"}));
    EXPECT_EQ(tree(outside.path()), outsideBefore);
    EXPECT_EQ(contentOf(dir / "u.png"), "u");
    EXPECT_EQ(contentOf(dir / "Images/x.png"), "x");

    // A root with a ".." part is refused whole.
    journal.root = dir / "../" + fs::path(dir.path()).filename().string();
    journal.moves = {{journal.root + "/x.png", journal.root + "/Images/x.png"}};
    journal.createdDirectories = {};
    undone = FileOrganizer::undo(journal);
    EXPECT_EQ(undone.restored, 0);
    EXPECT_EQ(undone.failures, (std::vector<OrganizerFailure>{{"x.png", std::string(FileOrganizer::kOutsideFolder)}}));
}

// Only regular files move: a FIFO, a live socket or a device node named like a document is not
// one, and stays where it is, in the plan and at execution.
TEST(FileOrganizer, OnlyRegularFilesMove) {
    test::TempDir dir;
    files(dir, {{"real.pdf", "real"}});
    ASSERT_EQ(::mkfifo((dir / "pipe.pdf").c_str(), 0644), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "live.txt";
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    const bool device = ::geteuid() == 0 && ::mknod((dir / "dev.mp3").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    for (const auto& name : {"pipe.pdf", "live.txt", "dev.mp3"}) setModified(dir / name, kLongAgo);

    const auto plan = FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, Clock::now());
    ASSERT_EQ(plan.moves.size(), 1u);
    EXPECT_EQ(plan.moves[0].source, dir / "real.pdf");
    std::map<std::string, SkipReason> skipped;
    for (const auto& item : plan.skipped) skipped[item.name] = item.reason;
    EXPECT_EQ(skipped["pipe.pdf"], SkipReason::unknownType);
    EXPECT_EQ(skipped["live.txt"], SkipReason::unknownType);
    if (device) {
        EXPECT_EQ(skipped["dev.mp3"], SkipReason::unknownType);
    }

    // Swapped in after planning: the run leaves it too.
    OrganizePlan forged = plan;
    forged.moves.push_back({.source = dir / "pipe.pdf", .category = FileCategory::documents,
                            .relativeFolder = "Documents", .destination = dir / "Documents/pipe.pdf"});
    const auto outcome = FileOrganizer::execute(forged, Clock::now());
    EXPECT_EQ(outcome.failures,
              (std::vector<OrganizerFailure>{{.name = "pipe.pdf", .reason = std::string(FileOrganizer::kNotAFile)}}));
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "pipe.pdf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(contentOf(dir / "Documents/real.pdf"), "real");
    ::close(listener);
}

// A 255-byte name that collides gets a number only by giving up the end of its stem: the plan
// shows the name the run really makes, and the run makes it.
TEST(FileOrganizer, ALongNameThatCollidesIsShortenedToFit) {
    test::TempDir dir;
    const std::string ascii = std::string(251, 'p') + ".jpg";
    // Two-byte characters: the cut never splits one.
    std::string accented;
    while (accented.size() < 250) accented += "\u00E9";
    accented += ".jpg";
    for (const auto& name : {ascii, accented}) {
        ASSERT_LE(name.size(), 255u);
        files(dir, {{name, "new"}, {"Images/" + name, "old"}});
    }
    const auto plan = FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, Clock::now());
    ASSERT_EQ(plan.moves.size(), 2u);
    for (const auto& move : plan.moves) {
        const std::string shown(OrganizerPath::lastComponent(move.destination));
        EXPECT_LE(shown.size(), 255u) << shown;
        EXPECT_TRUE(shown.ends_with(" 2.jpg")) << shown;
        EXPECT_TRUE(move.isRenamed());
        EXPECT_TRUE(UTF8::isValid(shown)) << shown;
    }
    const auto outcome = FileOrganizer::execute(plan, Clock::now());
    EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front().reason;
    for (const auto& move : plan.moves) {
        EXPECT_EQ(contentOf(move.destination), "new");
        EXPECT_FALSE(exists(move.source));
    }
}

// Names that are not UTF-8 (an old archive, another system) are carried as bytes: planned,
// moved, journalled and moved back exactly.
TEST(FileOrganizer, NamesThatAreNotUTF8AreCarriedAsBytes) {
    test::TempDir dir;
    const std::string folder = dir / "caf\xE9";
    const std::string name = "r\xE9sum\xE9.pdf";
    files(dir, {{"caf\xE9/" + name, "cv"}, {"caf\xE9/plain.pdf", "plain"}});
    const auto plan = FileOrganizer::plan(folder, OrganizeGrouping::kind, 30, Clock::now());
    EXPECT_EQ(plan.unreadable, std::nullopt);
    ASSERT_EQ(plan.moves.size(), 2u);
    const auto outcome = FileOrganizer::execute(plan, Clock::now());
    ASSERT_TRUE(outcome.journal);
    EXPECT_EQ(contentOf(folder + "/Documents/" + name), "cv");

    OrganizerJournalStore store(dir / "journal.json");
    ASSERT_TRUE(store.append(*outcome.journal).ok());
    const auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].moves, outcome.journal->moves);
    const auto undone = FileOrganizer::undo(loaded[0]);
    EXPECT_EQ(undone.restored, 2);
    EXPECT_EQ(contentOf(folder + "/" + name), "cv");
    EXPECT_FALSE(exists(folder + "/Documents"));
}

// A run cut short (a crash, a kill) leaves its pending journal with every planned move. Undoing
// it brings back what moved; a move that never happened is no failure.
TEST(FileOrganizer, UndoOfARunCutShortLeavesNeverMovedFilesAlone) {
    test::TempDir dir;
    std::map<std::string, std::string> contents;
    for (int i = 0; i < 10; ++i) contents["report" + std::to_string(i) + ".pdf"] = std::to_string(i);
    contents["song.mp3"] = "la";
    files(dir, contents);
    const auto before = tree(dir.path());
    const auto plan = FileOrganizer::plan(dir.path(), OrganizeGrouping::kind, 30, Clock::now());
    ASSERT_EQ(plan.moves.size(), 11u);
    const OrganizeJournal intended = FileOrganizer::intendedJournal(plan, Clock::now());
    EXPECT_TRUE(intended.pending);
    // The run got through four files before it was stopped.
    OrganizePlan cut = plan;
    cut.moves.resize(4);
    ASSERT_EQ(FileOrganizer::execute(cut, Clock::now()).journal->moves.size(), 4u);

    const auto undone = FileOrganizer::undo(intended);
    EXPECT_EQ(undone.restored, 4);
    EXPECT_TRUE(undone.failures.empty()) << undone.failures.front().name << ": " << undone.failures.front().reason;
    EXPECT_TRUE(undone.retry.empty());
    EXPECT_EQ(tree(dir.path()), before);

    // A completed run's journal still tells a file that went missing since.
    const auto done = FileOrganizer::execute(plan, Clock::now());
    ASSERT_TRUE(done.journal);
    EXPECT_FALSE(done.journal->pending);
    fs::remove(dir / "Documents/report3.pdf");
    const auto again = FileOrganizer::undo(*done.journal);
    EXPECT_EQ(again.failures,
              (std::vector<OrganizerFailure>{{.name = "report3.pdf", .reason = std::string(FileOrganizer::kMovedSince)}}));
}

namespace {

// The cases of an empty file at a place of a run's move, in `root` (a folder each): what an undo
// does with it, on a volume whose moves make claims (`claimVolume`) or not. The failed checks.
std::vector<std::string> claimCases(const std::string& root, bool claimVolume) {
    struct Outcome {
        std::map<std::string, std::string> after; // every item: its content, "/" for a folder
        int restored = 0;
        int alreadyBack = 0;
        std::vector<OrganizerFailure> failures;
    };
    struct Case {
        const char* label;
        bool pending = false;
        // What happened since the run moved a.pdf and e.pdf (empty) to Documents; the empty files
        // of the program's own recorded as claims.
        std::function<void(const std::string& folder, std::vector<Claim>& claims)> since;
        Outcome kept;                  // the empty file stays
        std::optional<Outcome> taken;  // on a claim volume, where it is the recorded claim
    };
    auto at = [](const std::string& folder, const std::string& name) { return folder + "/" + name; };
    auto empty = [](const std::string& path, Date when) {
        std::ofstream{path};
        const timespec times[2]{{.tv_sec = static_cast<time_t>(when)}, {.tv_sec = static_cast<time_t>(when)}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    };
    auto recorded = [](const std::string& path) { return Claim{.path = path, .made = ItemIdentity::at(path)->asRecorded()}; };
    auto back = [&](const std::string& folder, const char* name) {
        fs::rename(at(folder, std::string("Documents/") + name), at(folder, name));
    };
    const Date now = std::floor(Clock::now());
    const std::string nameInUse(FileOrganizer::kNameInUse);
    const Outcome undone{.after = {{"a.pdf", "a"}, {"e.pdf", ""}}, .restored = 2};
    const std::vector<Case> cases{
        {.label = "the run's claim at a destination, its file still at its origin",
         .pending = true,
         .since = [&](const std::string& folder, std::vector<Claim>& claims) {
             back(folder, "a.pdf");
             empty(at(folder, "Documents/a.pdf"), now);
             claims.push_back(recorded(at(folder, "Documents/a.pdf")));
         },
         .kept = {.after = {{"a.pdf", "a"}, {"e.pdf", ""}, {"Documents", "/"}, {"Documents/a.pdf", ""}}, .restored = 1},
         .taken = Outcome{.after = {{"a.pdf", "a"}, {"e.pdf", ""}}, .restored = 1}},
        {.label = "an empty file at the destination of a run cut short, not recorded",
         .pending = true,
         .since = [&](const std::string& folder, std::vector<Claim>&) {
             back(folder, "a.pdf");
             empty(at(folder, "Documents/a.pdf"), now);
         },
         .kept = {.after = {{"a.pdf", "a"}, {"e.pdf", ""}, {"Documents", "/"}, {"Documents/a.pdf", ""}}, .restored = 1}},
        {.label = "an undo's claim at an origin, its file still at its destination",
         .since = [&](const std::string& folder, std::vector<Claim>& claims) {
             empty(at(folder, "a.pdf"), now);
             claims.push_back(recorded(at(folder, "a.pdf")));
         },
         .kept = {.after = {{"a.pdf", ""}, {"e.pdf", ""}, {"Documents", "/"}, {"Documents/a.pdf", "a"}},
                  .restored = 1,
                  .failures = {{"a.pdf", nameInUse}}},
         .taken = undone},
        {.label = "the user's empty file at an origin",
         .since = [&](const std::string& folder, std::vector<Claim>&) { empty(at(folder, "a.pdf"), now); },
         .kept = {.after = {{"a.pdf", ""}, {"e.pdf", ""}, {"Documents", "/"}, {"Documents/a.pdf", "a"}},
                  .restored = 1,
                  .failures = {{"a.pdf", nameInUse}}}},
        {.label = "a claim at an origin the user replaced with an empty file of their own",
         .since = [&](const std::string& folder, std::vector<Claim>& claims) {
             empty(at(folder, "a.pdf"), now);
             claims.push_back(recorded(at(folder, "a.pdf")));
             fs::remove(at(folder, "a.pdf"));
             empty(at(folder, "a.pdf"), kLongAgo);
         },
         .kept = {.after = {{"a.pdf", ""}, {"e.pdf", ""}, {"Documents", "/"}, {"Documents/a.pdf", "a"}},
                  .restored = 1,
                  .failures = {{"a.pdf", nameInUse}}}},
        {.label = "the run's own empty file, recorded as a claim where it stands",
         .since = [&](const std::string& folder, std::vector<Claim>& claims) {
             claims.push_back(recorded(at(folder, "Documents/e.pdf")));
         },
         .kept = undone},
    };
    std::vector<std::string> failed;
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = root + "/" + std::to_string(++n);
        fs::create_directories(folder);
        for (const auto& [name, content] : std::map<std::string, std::string>{{"a.pdf", "a"}, {"e.pdf", ""}}) {
            std::ofstream(at(folder, name)) << content;
            const timespec times[2]{{.tv_sec = static_cast<time_t>(kLongAgo)}, {.tv_sec = static_cast<time_t>(kLongAgo)}};
            ::utimensat(AT_FDCWD, at(folder, name).c_str(), times, 0);
        }
        const auto run = FileOrganizer::execute(FileOrganizer::plan(folder, OrganizeGrouping::kind, 30, now), now);
        if (!run.journal || run.journal->moves.size() != 2) {
            failed.push_back(std::string(c.label) + ": the run moved both files");
            continue;
        }
        OrganizeJournal journal = *run.journal;
        journal.pending = c.pending;
        c.since(folder, journal.claims);

        const auto outcome = FileOrganizer::undo(journal);
        const Outcome& expected = claimVolume && c.taken ? *c.taken : c.kept;
        std::map<std::string, std::string> after;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            after[fs::relative(entry.path(), folder)] = entry.is_directory() ? "/" : contentOf(entry.path());
        if (outcome.restored != expected.restored || outcome.alreadyBack != expected.alreadyBack ||
            outcome.failures != expected.failures || after != expected.after)
            failed.push_back(std::string(c.label) + ": restored " + std::to_string(outcome.restored) + ", back " +
                             std::to_string(outcome.alreadyBack) + ", " + std::to_string(outcome.failures.size()) +
                             " failures, " + std::to_string(after.size()) + " items");
    }
    return failed;
}

} // namespace

// An empty file at a place of a run's moves is taken for the claim a move cut short between its
// claim and its rename left there only where the journal records that very file as the program's
// claim, and only on a volume whose moves make claims: never by its look, never on a volume whose
// rename can refuse to replace, never once the user replaced it, and never where it is the run's
// own file. A claim goes by a rename to a private name and leaves nothing else behind.
TEST(FileOrganizer, AnEmptyFileIsAClaimOnlyWhereTheJournalRecordsIt) {
    test::TempDir dir;
    for (const auto& failure : claimCases(dir.mkdir("here"), false)) ADD_FAILURE() << failure;
    std::string skipped;
    const auto runs = test::onFuseVolumes(dir.path(), [](test::FuseVolume kind, const std::string& volume) {
        test::ChildChecks check{.label = test::nameOf(kind)};
        for (const auto& failure : claimCases(volume + "/cases", true)) check(false, failure);
        return check.status();
    }, skipped);
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}

// A browser profile is never organized: not when chosen, not when a plain folder is swapped for a
// link to it between planning and the run or the undo, not through a category folder that is a
// bind mount of it. Judged by the same rule the storage cleaner removes by.
TEST(FileOrganizer, NothingMovesInOrOutOfAPlaceTheStorageRulesProtect) {
    const std::string kNeeded = "Linux or another app needs this location.";
    test::TempDir dir;
    const std::string home = fs::canonical(dir.path()).string() + "/home";
    const Env env = Env::make(home);
    const std::string profile = home + "/.mozilla/firefox/abc.default";
    const std::string inbox = home + "/Downloads/inbox";
    files(dir, {{"home/.mozilla/firefox/abc.default/places.sqlite", "history"},
                {"home/.mozilla/firefox/abc.default/logins.json", "passwords"},
                {"home/.mozilla/firefox/abc.default/prefs.js", "prefs"},
                {"home/.mozilla/firefox/abc.default/Data/cookies.sqlite", "cookies"},
                {"home/Downloads/inbox/cookies.sqlite", "my cookies"},
                {"home/Downloads/inbox/logins.json", "my logins"},
                {"home/Downloads/other/export.json", "export"}});
    const auto profileBefore = tree(profile);
    auto swapForLink = [&] {
        fs::rename(inbox, home + "/Downloads/mine");
        fs::create_directory_symlink(profile, inbox);
    };
    auto swapBack = [&] {
        fs::remove(inbox);
        fs::rename(home + "/Downloads/mine", inbox);
    };
    auto planOf = [&](const std::string& root) {
        return FileOrganizer::plan(root, OrganizeGrouping::kind, 0, Clock::now(), TextOrder::standard, env);
    };

    const auto chosen = planOf(profile);
    EXPECT_EQ(chosen.refused, kNeeded);
    EXPECT_TRUE(chosen.moves.empty() && chosen.skipped.empty());
    EXPECT_EQ(planOf(inbox).refused, std::nullopt);

    const auto plan = planOf(inbox);
    ASSERT_EQ(plan.moves.size(), 2u);
    swapForLink();
    const std::vector<OrganizerFailure> keptBoth{{"cookies.sqlite", kNeeded}, {"logins.json", kNeeded}};
    const auto outcome = FileOrganizer::execute(plan, Clock::now(), UUID::random(), env);
    EXPECT_FALSE(outcome.journal);
    EXPECT_EQ(outcome.failures, keptBoth);
    OrganizerJournalStore store(dir / "journal.json");
    EXPECT_EQ(JournalledRun::organize(plan, Clock::now(), store, env).refused, "Nothing in “inbox” was moved: " + kNeeded);
    EXPECT_FALSE(exists(dir / "journal.json")) << "nothing journalled for a run that never started";

    // A real run, undone after the swap: the profile's own Data/cookies.sqlite stays put.
    swapBack();
    const auto done = FileOrganizer::execute(plan, Clock::now(), UUID::random(), env);
    ASSERT_TRUE(done.journal && done.failures.empty());
    swapForLink();
    const auto undone = FileOrganizer::undo(*done.journal, env);
    EXPECT_EQ(undone.restored, 0);
    EXPECT_EQ(undone.failures, (std::vector<OrganizerFailure>{{"logins.json", kNeeded}, {"cookies.sqlite", kNeeded}}));
    EXPECT_EQ(undone.retry, done.journal->moves) << "undoable once the folder is itself again";
    EXPECT_EQ(JournalledRun::undo(*done.journal, store, env).refused, "Nothing in “inbox” was moved back: " + kNeeded);
    EXPECT_EQ(tree(profile), profileBefore);
    swapBack();
    EXPECT_EQ(FileOrganizer::undo(*done.journal, env).restored, 2);

    const std::string other = home + "/Downloads/other";
    fs::create_directory(other + "/Data");
    const int status = test::withPrivateMounts([&] {
        if (::mount(profile.c_str(), (other + "/Data").c_str(), nullptr, MS_BIND, nullptr) != 0) return 10;
        const auto intoMount = planOf(other);
        if (intoMount.moves.size() != 1) return 11;
        const auto result = FileOrganizer::execute(intoMount, Clock::now(), UUID::random(), env);
        if (result.journal || result.failures != std::vector<OrganizerFailure>{{"export.json", kNeeded}}) return 12;
        return tree(profile) == profileBefore && contentOf(other + "/export.json") == "export" ? 0 : 13;
    });
    if (status == test::kNoPrivateMounts) GTEST_SKIP() << "bind mounts need root";
    EXPECT_EQ(status, 0);
}
