#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "History/SQLiteDatabase.h"
#include "support/TempDir.h"

using namespace quillmere;
using quillmere::test::TempDir;

extern char** environ;

namespace {

// Runs the probe with the arguments, output to /dev/null; gives its exit status.
int runProbe(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), std::string(QUILLMERE_TOOLS_DIR) + "/quillmere-probe");
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(ProbeHistory, WritesIntoTheGivenDatabase) {
    TempDir dir;
    const std::string file = dir / "probe.sqlite";
    ASSERT_EQ(runProbe({"--history", file}), 0);
    SQLiteDatabase db(file);
    const auto tables = db.query("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
                                 {}, [](const SQLiteDatabase::Row& row) { return row.integer(0); });
    EXPECT_EQ(tables, std::vector<int64_t>{7});

    EXPECT_EQ(runProbe({"--history=" + dir / "second.sqlite"}), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "second.sqlite"));
    EXPECT_EQ(runProbe({"--history"}), 2);
    EXPECT_EQ(runProbe({"--history", dir / "missing/h.sqlite"}), 2);
}
