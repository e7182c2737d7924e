#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TreeRemoval.h"
#include "Platform/Linux/UniqueFd.h"
#include "support/Children.h"
#include "support/RemovalMoments.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// `depth` nested folders under `root/name`, a file in every fiftieth, made through descriptors
// (the path is far past PATH_MAX).
bool makeDeepTree(const std::string& root, const char* name, int depth) {
    UniqueFd at(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const char* next = name;
    for (int level = 0; level < depth && at; ++level) {
        if (::mkdirat(at.get(), next, 0755) != 0) return false;
        at = UniqueFd(::openat(at.get(), next, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (at && level % 50 == 0) UniqueFd(::openat(at.get(), "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        next = "d";
    }
    return static_cast<bool>(at);
}

// Runs the body in a child whose descriptors are limited to `limit`; its exit status.
int withDescriptorLimit(rlim_t limit, const std::function<int()>& body) {
    return test::inChild([&] {
        const rlimit small{limit, limit};
        return ::setrlimit(RLIMIT_NOFILE, &small) == 0 ? body() : 90;
    });
}

using Inode = std::pair<dev_t, ino_t>;

std::optional<Inode> inodeAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return Inode{st.st_dev, st.st_ino};
}

// What an entry is, as far as another program would notice a change: a file's bytes and link
// count, a link's target, a folder's entries with theirs.
std::string described(const std::string& path) {
    namespace fs = std::filesystem;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "<missing>";
    if (S_ISLNK(st.st_mode)) return "link to " + fs::read_symlink(path).string();
    if (!S_ISDIR(st.st_mode))
        return FileRead::file(path).value_or("<unreadable>") + " (" + std::to_string(st.st_nlink) + " links)";
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(path))
        entries.push_back(entry.path().filename().string() + ": " + described(entry.path()));
    std::sort(entries.begin(), entries.end());
    std::string out = "folder";
    for (const auto& entry : entries) out += " [" + entry + "]";
    return out;
}

std::vector<std::string> sortedNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Another program puts an entry of its own at the chosen entry's name just after the removal's
// n-th look at the chosen entry, the last look being the one just before the unlink: it exchanges
// the two while the chosen entry stands there (renameat2 RENAME_EXCHANGE), and moves its own into
// the empty name once the removal has taken the chosen one aside. Whatever n, the move happens,
// what was put there stays as it was (a hard link's file keeps its link count, a link its target,
// a folder every file), and the answer is either the chosen entry gone with its blocks counted,
// or ESTALE with both entries whole and nothing counted. No name the removal used is left behind.
TEST(TreeRemoval, WhatIsSwappedInForTheChosenEntryIsNeverRemoved) {
    struct Case {
        const char* what;
        bool folder; // the chosen entry is a folder, else a file
        std::function<void(const test::TempDir&)> makeTheirs; // puts their entry at "theirs"
    };
    const std::vector<Case> cases{
        {"another file", false, [](const test::TempDir& dir) { dir.write("d/theirs", "theirs"); }},
        {"a hard link of another file", false,
         [](const test::TempDir& dir) {
             std::filesystem::create_hard_link(dir.write("keep/original.bin", "theirs"), dir / "d/theirs");
         }},
        {"a link into the Trash", false,
         [](const test::TempDir& dir) {
             dir.write("Trash/files/old.log", "trashed");
             std::filesystem::create_directory_symlink(dir / "Trash/files", dir / "d/theirs");
         }},
        {"another folder", true,
         [](const test::TempDir& dir) {
             dir.write("d/theirs/a.txt", "theirs");
             dir.write("d/theirs/sub/b.txt", "theirs");
         }},
    };
    for (const auto& c : cases)
        for (int swapAt = 1;; ++swapAt) {
            SCOPED_TRACE(std::string(c.what) + ", swapped after look " + std::to_string(swapAt));
            test::TempDir dir;
            const std::string chosenPath = c.folder ? dir.write("d/x/mine.txt", "mine") : dir.write("d/x", "mine");
            const std::string x = dir / "d/x";
            c.makeTheirs(dir);
            const auto mine = inodeAt(x);
            const auto theirs = inodeAt(dir / "d/theirs");
            const std::string mineBefore = described(x);
            const std::string theirsBefore = described(dir / "d/theirs");
            struct stat chosenStat {};
            ::stat(chosenPath.c_str(), &chosenStat);
            const uint64_t mineBlocks = static_cast<uint64_t>(chosenStat.st_blocks) * 512;

            UniqueFd parent(::open((dir / "d").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            int looks = 0;
            bool swapped = false;
            const TreeRemoval::Chosen chosen = [&](const ItemIdentity& now, TreeRemoval::Look) {
                const bool same = now.inode() && Inode{now.inode()->device, now.inode()->number} == *mine;
                if (same && ++looks == swapAt)
                    swapped = ::renameat2(parent.get(), "x", parent.get(), "theirs", RENAME_EXCHANGE) == 0 ||
                              (errno == ENOENT &&
                               ::renameat2(parent.get(), "theirs", parent.get(), "x", RENAME_NOREPLACE) == 0);
                return same;
            };
            TreeRemoval::Tally tally;
            const int answer = TreeRemoval::removeTakenOut(parent.get(), "x", &tally, chosen);
            if (looks < swapAt) break;
            EXPECT_TRUE(swapped) << std::strerror(errno);

            const std::string theirsNow = inodeAt(x) == theirs ? x : dir / "d/theirs";
            EXPECT_EQ(inodeAt(theirsNow), theirs);
            EXPECT_EQ(described(theirsNow), theirsBefore);
            const std::string mineNow = theirsNow == x ? dir / "d/theirs" : x;
            if (answer == 0) {
                EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(mineNow)));
                EXPECT_EQ(tally.freed, mineBlocks);
                EXPECT_EQ(sortedNamesIn(dir / "d"), std::vector<std::string>{std::filesystem::path(theirsNow).filename()});
            } else {
                EXPECT_EQ(answer, ESTALE) << std::strerror(answer);
                EXPECT_EQ(tally, TreeRemoval::Tally{});
                EXPECT_EQ(inodeAt(mineNow), mine);
                EXPECT_EQ(described(mineNow), mineBefore);
                EXPECT_EQ(sortedNamesIn(dir / "d"), (std::vector<std::string>{"theirs", "x"}));
            }
        }
}

// Another program puts an empty folder of its own at the chosen folder's name while the chosen
// one is being emptied, as a build makes its output folder again: it exchanges the two while the
// chosen one stands there, and moves its own into the empty name once the removal has taken the
// chosen one aside. The deletion ends at the name it took the chosen one to, so the empty folder
// stays and the chosen one goes whole.
TEST(TreeRemoval, AFolderSwappedInWhileTheChosenOneIsEmptiedStays) {
    test::TempDir dir;
    dir.mkdir("d/theirs");
    for (const char* sub : {"a", "b", "c"}) dir.write(std::string("d/x/") + sub + "/f.txt", "mine");
    const auto mine = inodeAt(dir / "d/x");
    const auto theirs = inodeAt(dir / "d/theirs");
    UniqueFd parent(::open((dir / "d").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const TreeRemoval::Chosen chosen = [&](const ItemIdentity& now, TreeRemoval::Look) {
        return now.inode() && Inode{now.inode()->device, now.inode()->number} == *mine;
    };
    int listings = 0;
    bool swapped = false;
    int answer = -1;
    {
        // Halfway: the chosen folder listed, and the first folder inside it too.
        test::AtRemovalMoments other([&](TreeRemoval::Moment moment, int, const char*) {
            if (moment != TreeRemoval::Moment::listed || ++listings != 2) return;
            swapped = ::renameat2(parent.get(), "theirs", parent.get(), "x", RENAME_EXCHANGE) == 0 ||
                      (errno == ENOENT && ::renameat2(parent.get(), "theirs", parent.get(), "x", RENAME_NOREPLACE) == 0);
        });
        answer = TreeRemoval::removeTakenOut(parent.get(), "x", nullptr, chosen);
    }
    ASSERT_TRUE(swapped) << "listed " << listings << " folders";
    EXPECT_EQ(answer, 0) << std::strerror(answer);
    EXPECT_EQ(inodeAt(dir / "d/x"), theirs);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "d/x"));
    EXPECT_EQ(sortedNamesIn(dir / "d"), std::vector<std::string>{"x"});
}

// Another program changes what a name inside the chosen folder holds after the removal listed the
// folder and before it reaches the name: it swaps a subfolder with another folder of the user's,
// makes the subfolder again, puts a file where the subfolder was, or a folder where a file was.
// The removal enters and removes only what it listed: what stands at the name now stays whole,
// counted as stayed with ESTALE, and everything else in the chosen folder goes.
TEST(TreeRemoval, EachSubfolderEnteredIsTheOneItsFolderListed) {
    struct Case {
        const char* what;
        const char* name; // the entry of the chosen folder that changes
        std::function<void(const test::TempDir&)> change;
        TreeRemoval::Tally stayed;
    };
    const auto inChosen = [](const test::TempDir& dir, const char* name) {
        return dir / (std::string("d/") + TreeRemoval::stagedName("x", 1) + "/" + name);
    };
    const std::vector<Case> cases{
        {"another folder of the user's swapped in", "sub",
         [&](const test::TempDir& dir) {
             ::renameat2(AT_FDCWD, inChosen(dir, "sub").c_str(), AT_FDCWD, (dir / "keep").c_str(), RENAME_EXCHANGE);
         },
         {.stayedFolders = 1}},
        {"the subfolder made again", "sub",
         [&](const test::TempDir& dir) {
             std::filesystem::remove_all(inChosen(dir, "sub"));
             std::filesystem::create_directory(inChosen(dir, "sub"));
             std::ofstream(inChosen(dir, "sub") + "/new.txt") << "new";
         },
         {.stayedFolders = 1}},
        {"a file where the subfolder was", "sub",
         [&](const test::TempDir& dir) {
             std::filesystem::rename(inChosen(dir, "sub"), dir / "keep/sub");
             std::ofstream(inChosen(dir, "sub")) << "theirs";
         },
         {.stayedFolders = 1}},
        {"a folder where a file was", "f.txt",
         [&](const test::TempDir& dir) {
             std::filesystem::rename(inChosen(dir, "f.txt"), dir / "keep/f.txt");
             std::filesystem::create_directory(inChosen(dir, "f.txt"));
             std::ofstream(inChosen(dir, "f.txt") + "/theirs.txt") << "theirs";
         },
         {.stayedFolders = 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        dir.write("d/x/sub/a.txt", "mine");
        dir.write("d/x/sub/deep/b.txt", "mine");
        dir.write("d/x/f.txt", "mine");
        dir.write("d/x/other/c.txt", "mine");
        dir.write("keep/k.txt", "kept");
        UniqueFd parent(::open((dir / "d").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        std::string changed;
        int answer = -1;
        TreeRemoval::Tally tally;
        {
            test::AtRemovalMoments other([&](TreeRemoval::Moment moment, int, const char*) {
                if (moment != TreeRemoval::Moment::listed || !changed.empty()) return;
                c.change(dir);
                changed = described(inChosen(dir, c.name));
            });
            answer = TreeRemoval::removeTakenOut(parent.get(), "x", &tally);
        }
        ASSERT_FALSE(changed.empty());
        EXPECT_EQ(answer, ESTALE) << std::strerror(answer);
        EXPECT_EQ(tally.stayedFiles, c.stayed.stayedFiles);
        EXPECT_EQ(tally.stayedFolders, c.stayed.stayedFolders);
        EXPECT_GT(tally.gone, 0);
        // The chosen folder stands under its name again, holding only what changed, as it was put there.
        EXPECT_EQ(sortedNamesIn(dir / "d"), std::vector<std::string>{"x"});
        EXPECT_EQ(sortedNamesIn(dir / "d/x"), std::vector<std::string>{c.name});
        EXPECT_EQ(described(dir / "d/x/" + c.name), changed);
        // What was moved out of the chosen folder stays whole where it went.
        if (std::string(c.what) == "another folder of the user's swapped in")
            EXPECT_EQ(described(dir / "keep"), "folder [a.txt: mine (1 links)] [deep: folder [b.txt: mine (1 links)]]");
        else
            EXPECT_EQ(described(dir / "keep/k.txt"), "kept (1 links)");
    }
}

// The name an entry is deleted under is one of its own: an entry already called so stays as it
// is, and a name at the length limit, in letters of two bytes, still fits once the words follow it.
TEST(TreeRemoval, AnEntryIsDeletedUnderAFreeNameBesideIt) {
    EXPECT_EQ(TreeRemoval::stagedName("report.pdf", 1), "report.pdf (being deleted by Quillmere)");
    EXPECT_EQ(TreeRemoval::stagedName("report.pdf", 2), "report.pdf (being deleted by Quillmere, 2)");
    std::string longest;
    while (longest.size() + 2 <= NAME_MAX) longest += "\u00E9";
    const std::string staged = TreeRemoval::stagedName(longest, 12);
    EXPECT_LE(staged.size(), static_cast<size_t>(NAME_MAX));
    EXPECT_TRUE(staged.ends_with("\u00E9 (being deleted by Quillmere, 12)")) << staged;

    for (const std::string& name : {std::string("x.iso"), longest}) {
        test::TempDir dir;
        dir.write("d/" + name, "mine");
        const std::string first = dir.write("d/" + TreeRemoval::stagedName(name, 1), "someone else's");
        const std::string second = dir.write("d/" + TreeRemoval::stagedName(name, 2) + "/kept.txt", "kept");
        UniqueFd parent(::open((dir / "d").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        EXPECT_EQ(TreeRemoval::removeTakenOut(parent.get(), name), 0);
        EXPECT_FALSE(std::filesystem::exists(dir / ("d/" + name)));
        EXPECT_EQ(FileRead::file(first), "someone else's");
        EXPECT_EQ(FileRead::file(second), "kept");
        std::vector<std::string> left{TreeRemoval::stagedName(name, 1), TreeRemoval::stagedName(name, 2)};
        std::sort(left.begin(), left.end());
        EXPECT_EQ(sortedNamesIn(dir / "d"), left);
    }
}

// The program quits while a folder is being deleted: the stop comes at the walk's n-th pause,
// whatever n. The removal ends at its next step with ECANCELED, and what it had not reached stands
// under the folder's own name again, each entry either counted gone or still there, with no name
// of the removal's own left behind. Past the last pause there is nothing left to stop.
TEST(TreeRemoval, AStoppedRemovalLeavesWhatItDidNotReachUnderItsOwnName) {
    for (int stopAt = 1;; ++stopAt) {
        SCOPED_TRACE(stopAt);
        test::TempDir dir;
        for (const char* file : {"d/x/a", "d/x/b/c", "d/x/b/d", "d/x/e/f/g"}) dir.write(file, file);
        constexpr int64_t kInside = 7; // a, b, c, d, e, f, g
        UniqueFd parent(::open((dir / "d").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        int pauses = 0;
        bool stop = false;
        TreeRemoval::Tally tally;
        int answer = 0;
        {
            test::AtRemovalMoments quit([&](TreeRemoval::Moment, int, const char*) { stop = stop || ++pauses == stopAt; });
            answer = TreeRemoval::removeTakenOut(parent.get(), "x", &tally, {}, [&] { return stop; });
        }
        if (!stop) {
            EXPECT_EQ(answer, 0);
            EXPECT_TRUE(sortedNamesIn(dir / "d").empty());
            break;
        }
        EXPECT_EQ(answer, ECANCELED);
        ASSERT_EQ(sortedNamesIn(dir / "d"), std::vector<std::string>{"x"});
        int64_t left = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(dir / "d/x")) ++left;
        EXPECT_EQ(tally.gone + left, kInside);
        EXPECT_EQ(tally.stayedFiles + tally.stayedFolders, 0);
        EXPECT_TRUE(tally.leftAs.empty());
    }
}

// One descriptor per level would run out long before the bottom: the depth is many times the limit.
TEST(TreeRemoval, ATreeDeeperThanTheDescriptorLimitIsRemovedWhole) {
    test::TempDir dir;
    ASSERT_TRUE(makeDeepTree(dir.path(), "deep", 400));
    const int status = withDescriptorLimit(64, [&] {
        UniqueFd parent(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return TreeRemoval::removeAt(parent.get(), "deep");
    });
    EXPECT_EQ(status, 0) << std::strerror(status);
    EXPECT_FALSE(std::filesystem::exists(dir / "deep"));

    dir.mkdir("kept");
    ASSERT_TRUE(makeDeepTree(dir / "kept", "deep", 200));
    const int emptied = withDescriptorLimit(64, [&] {
        UniqueFd kept(::open((dir / "kept").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return TreeRemoval::removeContents(kept.get());
    });
    EXPECT_EQ(emptied, 0) << std::strerror(emptied);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "kept")) << "the folder itself stays";
}

// Two removals of one tree at once, as two windows confirming the same folder, the second one
// running whole at the first one's n-th pause: whatever one takes the other finds gone, which is
// no failure, and between them every entry and every block is counted exactly once.
TEST(TreeRemoval, TwoRemovalsOfOneTreeAtOnceCountEachEntryOnce) {
    for (int otherAt = 1;; ++otherAt) {
        SCOPED_TRACE("the other removal at pause " + std::to_string(otherAt));
        test::TempDir dir;
        const std::string content(9000, 'x');
        int64_t entries = 1;
        uint64_t blocks = 0;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 2; ++b)
                for (int f = 0; f < 2; ++f) {
                    const std::string path = dir.write(
                        "tree/" + std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(f), content);
                    struct stat st {};
                    ::stat(path.c_str(), &st);
                    blocks += static_cast<uint64_t>(st.st_blocks) * 512;
                }
        entries += 3 + 3 * 2 + 3 * 2 * 2;

        UniqueFd parent(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        TreeRemoval::Tally first;
        TreeRemoval::Tally second;
        int firstError = -1;
        int secondError = -1;
        int pauses = 0;
        {
            test::AtRemovalMoments other([&](TreeRemoval::Moment, int, const char*) {
                if (++pauses == otherAt) secondError = TreeRemoval::removeAt(parent.get(), "tree", &second);
            });
            firstError = TreeRemoval::removeAt(parent.get(), "tree", &first);
        }
        if (pauses < otherAt) break;
        EXPECT_EQ(firstError, 0) << std::strerror(firstError);
        EXPECT_EQ(secondError, 0) << std::strerror(secondError);
        EXPECT_EQ(first.gone + second.gone, entries);
        EXPECT_EQ(first.freed + second.freed, blocks);
        EXPECT_EQ(first.stayedFiles + second.stayedFiles + first.stayedFolders + second.stayedFolders, 0);
        EXPECT_FALSE(std::filesystem::exists(dir / "tree"));
    }
}
