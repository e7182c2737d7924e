#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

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
