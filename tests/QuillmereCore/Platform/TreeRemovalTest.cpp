#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TreeRemoval.h"
#include "Platform/Linux/UniqueFd.h"
#include "support/Children.h"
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

// Another program exchanges the chosen entry with one of its own (renameat2 RENAME_EXCHANGE) just
// after the removal's n-th look at what the name holds; the last look is the one just before the
// unlink. Whatever n, what was swapped in stays as it was (a hard link's file keeps its link
// count, a link its target, a folder every file), and the answer is either the chosen entry gone
// with its blocks counted, or ESTALE with both entries whole and nothing counted. No name the
// removal used is left behind.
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
            const TreeRemoval::Chosen chosen = [&](const ItemIdentity& now, TreeRemoval::Look) {
                const bool same = now.inode && Inode{now.inode->device, now.inode->number} == *mine;
                if (++looks == swapAt)
                    ::renameat2(parent.get(), "x", parent.get(), "theirs", RENAME_EXCHANGE);
                return same;
            };
            TreeRemoval::Tally tally;
            const int answer = TreeRemoval::removeTakenOut(parent.get(), "x", &tally, chosen);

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
            if (looks < swapAt) break;
        }
}

// Another program swaps an empty folder of its own for the chosen folder while the chosen one's
// folders are being deleted. The name the deletion ends at is no longer the one it was given, so
// the empty folder stays, and the chosen one goes whole.
TEST(TreeRemoval, AFolderSwappedInWhileTheChosenOneIsEmptiedStays) {
    test::TempDir dir;
    dir.mkdir("d/theirs");
    const std::string x = dir.mkdir("d/x");
    constexpr int kFolders = 3000;
    UniqueFd mine(::open(x.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; i < kFolders; ++i) ::mkdirat(mine.get(), std::to_string(i).c_str(), 0755);
    struct stat before {};
    ::fstat(mine.get(), &before);
    // Its link count follows the folders inside it down as they go.
    if (before.st_nlink != kFolders + 2) GTEST_SKIP() << "this file system does not count folders in links";
    const auto theirs = inodeAt(dir / "d/theirs");

    UniqueFd parent(::open((dir / "d").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const TreeRemoval::Chosen chosen = [&](const ItemIdentity& now, TreeRemoval::Look) {
        return now.inode && now.inode->device == before.st_dev && now.inode->number == before.st_ino;
    };
    int answer = -1;
    std::atomic<bool> done{false};
    std::thread removal([&] {
        answer = TreeRemoval::removeTakenOut(parent.get(), "x", nullptr, chosen);
        done = true;
    });
    for (struct stat now {}; !done && ::fstat(mine.get(), &now) == 0 && now.st_nlink == before.st_nlink;) {}
    ::renameat2(parent.get(), "x", parent.get(), "theirs", RENAME_EXCHANGE);
    removal.join();

    EXPECT_EQ(answer, 0) << std::strerror(answer);
    const std::string kept = inodeAt(x) == theirs ? x : dir / "d/theirs";
    EXPECT_EQ(inodeAt(kept), theirs);
    EXPECT_EQ(sortedNamesIn(dir / "d"), std::vector<std::string>{std::filesystem::path(kept).filename()});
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

// Two removals of one tree at once, as two windows confirming the same folder: whatever one
// takes the other finds gone, which is no failure, and between them every entry and every
// block is counted exactly once.
TEST(TreeRemoval, TwoRemovalsOfOneTreeAtOnceCountEachEntryOnce) {
    test::TempDir dir;
    const std::string content(9000, 'x');
    int64_t entries = 1;
    uint64_t blocks = 0;
    for (int a = 0; a < 12; ++a)
        for (int b = 0; b < 4; ++b)
            for (int f = 0; f < 8; ++f) {
                const std::string path =
                    dir.write("tree/" + std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(f), content);
                struct stat st {};
                ::stat(path.c_str(), &st);
                blocks += static_cast<uint64_t>(st.st_blocks) * 512;
            }
    entries += 12 + 12 * 4 + 12 * 4 * 8;

    UniqueFd parent(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    TreeRemoval::Tally first;
    TreeRemoval::Tally second;
    int firstError = -1;
    int secondError = -1;
    std::thread other([&] { secondError = TreeRemoval::removeAt(parent.get(), "tree", &second); });
    firstError = TreeRemoval::removeAt(parent.get(), "tree", &first);
    other.join();
    EXPECT_EQ(firstError, 0) << std::strerror(firstError);
    EXPECT_EQ(secondError, 0) << std::strerror(secondError);
    EXPECT_EQ(first.gone + second.gone, entries);
    EXPECT_EQ(first.freed + second.freed, blocks);
    EXPECT_EQ(first.stayedFiles + second.stayedFiles + first.stayedFolders + second.stayedFolders, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "tree"));
}
