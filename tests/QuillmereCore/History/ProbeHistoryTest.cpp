#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <cmath>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "History/HistoryStore.h"
#include "History/SQLiteDatabase.h"
#include "Platform/Linux/FileRead.h"
#include "Utilities/Time.h"
#include "support/TempDir.h"

using namespace quillmere;
using quillmere::test::TempDir;

extern char** environ;

namespace {

// Starts the probe with the arguments, output to /dev/null and errors to `errors`; 0 on failure.
pid_t startProbe(std::vector<std::string> arguments, const std::string& errors = "/dev/null") {
    arguments.insert(arguments.begin(), std::string(QUILLMERE_TOOLS_DIR) + "/quillmere-probe");
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

int exitStatus(pid_t pid) {
    if (pid <= 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runProbe(std::vector<std::string> arguments) { return exitStatus(startProbe(std::move(arguments))); }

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

// Closed minutes are saved when the probe is stopped by a signal, and minutes that could not be
// saved are told on stderr with a failing exit status. A minute has to close first, so this waits
// for the next one (at most 77 s, starting the probes early in a minute).
TEST(ProbeHistory, StoppedBySignalItSavesOrSaysWhyNot) {
    TempDir dir;
    const std::string good = dir / "good.sqlite", bad = dir / "bad.sqlite";
    HistoryStore{bad};
    SQLiteDatabase(bad).execute("CREATE TRIGGER refuse BEFORE INSERT ON system_samples BEGIN SELECT "
                                "RAISE(ABORT, 'database disk image is malformed'); END;");
    const std::vector<std::string> common = {"--ticks", "1000", "--interval", "0.5"};
    auto with = [&](const std::string& file) {
        auto arguments = common;
        arguments.insert(arguments.end(), {"--history", file});
        return arguments;
    };
    // The minute must hold a sample before it closes: near its end a slow start (as under a
    // sanitizer) may sample only in the next one, so the probes start once that one has begun.
    if (const double left = 60 - std::fmod(Clock::now(), 60); left < 15)
        std::this_thread::sleep_for(std::chrono::duration<double>(left + 0.5));
    const pid_t saving = startProbe(with(good));
    const pid_t failing = startProbe(with(bad), dir / "errors.txt");
    ASSERT_GT(saving, 0);
    ASSERT_GT(failing, 0);
    const Date start = Clock::now();
    const double untilClosed = 60 - std::fmod(start, 60) + 2;
    std::this_thread::sleep_for(std::chrono::duration<double>(untilClosed));
    ::kill(saving, SIGTERM);
    ::kill(failing, SIGINT);
    EXPECT_EQ(exitStatus(saving), 0);
    EXPECT_EQ(exitStatus(failing), 1);

    const auto minutes = SQLiteDatabase(good).query("SELECT COUNT(*) FROM system_samples WHERE res = 60", {},
                                                    [](const SQLiteDatabase::Row& row) { return row.integer(0); });
    EXPECT_EQ(minutes, std::vector<int64_t>{1}) << "the closed minute is written on SIGTERM";
    const auto errors = FileRead::file(dir / "errors.txt").value_or("");
    EXPECT_TRUE(errors.starts_with("quillmere-probe: history: " + bad +
                                   ": minutes were not saved: database disk image is malformed (last tried "))
        << errors;
}
