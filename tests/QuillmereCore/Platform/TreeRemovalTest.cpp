#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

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
