#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <cmath>
#include <thread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "History/HistoryStore.h"
#include "History/SQLiteDatabase.h"
#include "Platform/Linux/FileRead.h"
#include "Utilities/Time.h"
#include "support/TempDir.h"

using namespace quillmere;
using quillmere::test::TempDir;

extern char** environ;

namespace {

// Starts the probe with the arguments, errors to `errors` and output to `output` (a descriptor,
// /dev/null when -1); 0 on failure.
pid_t startProbe(std::vector<std::string> arguments, const std::string& errors = "/dev/null", int output = -1) {
    arguments.insert(arguments.begin(), std::string(QUILLMERE_TOOLS_DIR) + "/quillmere-probe");
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// A running probe's JSON lines, read through a pipe. A line holds a whole snapshot, as much as a
// pipe buffers, so every probe's pipe is read at once, or a probe would wait to print.
class ProbeOutput {
public:
    ProbeOutput() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) read_ = ends[0], write_ = ends[1];
    }
    ~ProbeOutput() {
        closeWriteEnd();
        if (read_ >= 0) ::close(read_);
    }
    ProbeOutput(const ProbeOutput&) = delete;
    ProbeOutput& operator=(const ProbeOutput&) = delete;

    int writeEnd() const { return write_; }
    // Once the probe holds its own copy.
    void closeWriteEnd() {
        if (write_ >= 0) ::close(write_);
        write_ = -1;
    }

    // Reads every probe's output until each has printed a tick stamped at `date` or later; false
    // at the deadline, or when one ends first. The probe hands a tick to its history before
    // printing it, so that tick is already stored.
    static bool waitForTicksAt(const std::vector<ProbeOutput*>& outputs, Date date, Date deadline) {
        for (;;) {
            std::vector<pollfd> waiting;
            for (ProbeOutput* output : outputs) {
                if (output->read_ < 0 || output->ended_) return false;
                if (!output->reached(date)) waiting.push_back({.fd = output->read_, .events = POLLIN, .revents = 0});
            }
            if (waiting.empty()) return true;
            const double left = deadline - Clock::now();
            if (left <= 0) return false;
            if (::poll(waiting.data(), waiting.size(), static_cast<int>(std::ceil(left * 1000))) <= 0) continue;
            for (ProbeOutput* output : outputs)
                for (const pollfd& ready : waiting)
                    if (ready.fd == output->read_ && ready.revents != 0) output->readSome();
        }
    }

    // Reads to the end, so a probe printing its last lines never waits on a full pipe.
    static void drain(const std::vector<ProbeOutput*>& outputs) {
        for (;;) {
            std::vector<pollfd> open;
            for (ProbeOutput* output : outputs)
                if (output->read_ >= 0 && !output->ended_) open.push_back({.fd = output->read_, .events = POLLIN, .revents = 0});
            if (open.empty() || ::poll(open.data(), open.size(), -1) < 0) return;
            for (ProbeOutput* output : outputs)
                for (const pollfd& ready : open)
                    if (ready.fd == output->read_ && ready.revents != 0) {
                        output->readSome();
                        output->pending_.clear();
                    }
        }
    }

private:
    void readSome() {
        char chunk[65536];
        const ssize_t got = ::read(read_, chunk, sizeof chunk);
        if (got > 0)
            pending_.append(chunk, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            ended_ = true;
    }

    // Whether a complete line so far is stamped at `date` or later.
    bool reached(Date date) {
        for (size_t end; !reached_ && (end = pending_.find('\n')) != std::string::npos;) {
            const auto line = nlohmann::json::parse(pending_.substr(0, end), nullptr, false);
            pending_.erase(0, end + 1);
            if (!line.is_object() || !line.contains("timestamp") || !line["timestamp"].is_string()) continue;
            const auto stamp = ISO8601::parse(line["timestamp"].get<std::string>());
            reached_ = stamp && *stamp >= date;
        }
        return reached_;
    }

    int read_ = -1, write_ = -1;
    bool ended_ = false, reached_ = false;
    std::string pending_;
};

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
// for the next one (at most 75 s, starting the probes early in a minute, when ticks are on time).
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
    ProbeOutput savingOutput, failingOutput;
    const pid_t saving = startProbe(with(good), "/dev/null", savingOutput.writeEnd());
    const pid_t failing = startProbe(with(bad), dir / "errors.txt", failingOutput.writeEnd());
    savingOutput.closeWriteEnd();
    failingOutput.closeWriteEnd();
    ASSERT_GT(saving, 0);
    ASSERT_GT(failing, 0);
    // The minute closes with each probe's first tick in the next one, however late that tick is.
    const Date nextMinute = (std::floor(Clock::now() / 60) + 1) * 60;
    EXPECT_TRUE(ProbeOutput::waitForTicksAt({&savingOutput, &failingOutput}, nextMinute, nextMinute + 120))
        << "no tick in the next minute";
    ::kill(saving, SIGTERM);
    ::kill(failing, SIGINT);
    ProbeOutput::drain({&savingOutput, &failingOutput});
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
