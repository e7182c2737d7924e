#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/UniqueFd.h"
#include "Storage/FolderAccess.h"
#include "Storage/StorageCleaner.h"
#include "Storage/StorageScanner.h"
#include "support/TempDir.h"
#include <nlohmann/json.hpp>

#include "Platform/Command.h"

using namespace quillmere;
namespace fs = std::filesystem;

namespace {

constexpr const char* kLevel = "d";

bool writeAt(int folder, const char* name, const std::string& content) {
    UniqueFd fd(::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    return fd && ::write(fd.get(), content.data(), content.size()) == static_cast<ssize_t>(content.size());
}

// A chain of `levels` folders named "d" in `parent`/`top`, with a file half-way down and one at
// the bottom. Made one level at a time through descriptors: the deepest paths are far longer
// than PATH_MAX, so no call ever takes one whole.
bool buildChain(const std::string& parent, const std::string& top, int levels) {
    UniqueFd at(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!at || ::mkdirat(at.get(), top.c_str(), 0755) != 0) return false;
    at = UniqueFd(::openat(at.get(), top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    for (int i = 0; at && i < levels; ++i) {
        if (i == levels / 2 && !writeAt(at.get(), "middle.txt", "half-way")) return false;
        if (::mkdirat(at.get(), kLevel, 0755) != 0) return false;
        at = UniqueFd(::openat(at.get(), kLevel, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return at && writeAt(at.get(), "bottom.pdf", std::string(10'000, 'b'));
}

// Removes such a chain the same way, from the bottom up, without the code under test; quietly
// nothing when it is not there.
void removeChain(const std::string& parent, const std::string& top) {
    UniqueFd at(::open((parent + "/" + top).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!at) return;
    int depth = 0;
    while (UniqueFd below{::openat(at.get(), kLevel, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)}) {
        at = std::move(below);
        ++depth;
    }
    for (;; --depth) {
        for (const char* file : {"middle.txt", "bottom.pdf"}) ::unlinkat(at.get(), file, 0);
        if (depth == 0) break;
        at = UniqueFd(::openat(at.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!at) return;
        ::unlinkat(at.get(), kLevel, AT_REMOVEDIR);
    }
    UniqueFd above(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (above) ::unlinkat(above.get(), top.c_str(), AT_REMOVEDIR);
}

// Where a tree this deep is quick to make: on a disk each of its folders is a block written and
// later discarded, minutes on a busy disk, while in memory it takes seconds. Depth is what is
// tested, not the disk.
fs::path inMemory() {
    const fs::path shm = "/dev/shm";
    return ::access(shm.c_str(), W_OK | X_OK) == 0 ? shm : fs::temp_directory_path();
}

} // namespace

// A tree 100,000 folders deep, which any user can leave in /tmp or home, is scanned, listed,
// measured, moved to the Trash and emptied away without running any thread out of stack.
TEST(DeepTree, IsScannedListedTrashedAndEmptied) {
    constexpr int kLevels = 100'000;
    test::TempDir dir(inMemory());
    const std::string home = fs::canonical(dir.path()).string() + "/home";
    fs::create_directories(home);
    const Env env = Env::make(home, home + "/.local/share");
    const std::string trashFiles = home + "/.local/share/Trash/files";
    struct Cleanup {
        std::string home, trashFiles;
        ~Cleanup() {
            removeChain(home, "deep");
            removeChain(trashFiles, "deep");
        }
    } cleanup{home, trashFiles};
    ASSERT_TRUE(buildChain(home, "deep", kLevels));

    StorageScanner::Options options;
    options.home = home;
    const auto result = StorageScanner::scan(home, options);
    EXPECT_EQ(result.fileCount, 2);
    EXPECT_EQ(result.unreadable, 0);
    ASSERT_EQ(result.listings.count(home), 1u);
    ASSERT_EQ(result.listings.at(home).size(), 1u);
    EXPECT_EQ(result.listings.at(home)[0].fileCount, 2);

    // The explorer's listing, in the command-line tool, which ends by itself (given all the time
    // a busy machine needs: the walk is what is tested, not its speed).
    const auto listed = Command::execute(std::string(QUILLMERE_TOOLS_DIR) + "/quillmere-storage", {"list", home + "/deep"},
                                         600, {}, Command::StandardError::discard);
    ASSERT_TRUE(listed && listed->exitStatus == 0);
    const auto rows = nlohmann::json::parse(listed->output, nullptr, false)["rows"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["name"], "d");
    EXPECT_EQ(rows[0]["fileCount"], 2);

    const auto report = StorageCleaner::remove({{.path = home + "/deep", .bytes = 1}}, false, env);
    ASSERT_TRUE(report.failures.empty()) << report.failures.front().reason;
    EXPECT_EQ(report.trashed, 1u);
    EXPECT_FALSE(fs::exists(home + "/deep"));
    ASSERT_TRUE(fs::is_directory(trashFiles + "/deep/d"));

    const auto emptied = StorageCleaner::emptyTrash(env, {});
    EXPECT_TRUE(emptied.failures.empty()) << emptied.failures.front().reason;
    EXPECT_GE(emptied.freed, 10'000u);
    EXPECT_TRUE(fs::is_empty(trashFiles));
}

// Long names take the paths below a folder past the span that one open may cross, and a comb
// (each level a file's folder beside the way down) keeps more folders open than the walker
// holds: subfolders left for later are opened again from their anchor, and everything counts.
TEST(DeepTree, LongNamesAndManyFoldersToComeBackToCountEverything) {
    constexpr int kLevels = 60;
    test::TempDir dir;
    const std::string root = fs::canonical(dir.path()).string() + "/comb";
    fs::create_directories(root);
    const std::string down(200, 'a');
    const std::string side(200, 'b');
    UniqueFd at(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; i < kLevels && at; ++i) {
        ASSERT_EQ(::mkdirat(at.get(), side.c_str(), 0755), 0);
        {
            UniqueFd leaf(::openat(at.get(), side.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ASSERT_TRUE(writeAt(leaf.get(), "leaf.txt", std::string(5000, 'x')));
        }
        ASSERT_EQ(::mkdirat(at.get(), down.c_str(), 0755), 0);
        at = UniqueFd(::openat(at.get(), down.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    ASSERT_TRUE(at);
    at.reset();
    struct Cleanup {
        std::string root, down, side;
        int levels;
        ~Cleanup() {
            // Bottom up through descriptors, as it was made.
            UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            for (int i = 0; i < levels && fd; ++i) fd = UniqueFd(::openat(fd.get(), down.c_str(), O_RDONLY | O_DIRECTORY));
            for (int i = levels; i > 0 && fd; --i) {
                fd = UniqueFd(::openat(fd.get(), "..", O_RDONLY | O_DIRECTORY));
                if (!fd) return;
                ::unlinkat(fd.get(), down.c_str(), AT_REMOVEDIR);
                UniqueFd leaf(::openat(fd.get(), side.c_str(), O_RDONLY | O_DIRECTORY));
                if (leaf) ::unlinkat(leaf.get(), "leaf.txt", 0);
                ::unlinkat(fd.get(), side.c_str(), AT_REMOVEDIR);
            }
        }
    } cleanup{root, down, side, kLevels};

    for (int64_t parallelDepth : {0, 2}) {
        StorageScanner::Options options;
        options.home = root;
        options.parallelDepth = parallelDepth;
        options.findDuplicates = false;
        const auto result = StorageScanner::scan(root, options);
        EXPECT_EQ(result.fileCount, kLevels) << parallelDepth;
        EXPECT_EQ(result.unreadable, 0) << parallelDepth;
        ASSERT_EQ(result.listings.count(root), 1u);
        for (const auto& row : result.listings.at(root))
            EXPECT_EQ(row.fileCount, row.name == side ? 1 : kLevels - 1) << row.name;
    }
}
