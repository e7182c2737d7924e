/*
 * Builds a small /proc tree in a temporary directory for tests that need processes they control.
 * The constructor writes the boot time, put() writes or replaces the files of one process, and
 * remove() deletes them, as if it had exited. Code under test gets root() as its file system root;
 * the tree lives as long as the object.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/TempDir.h"

namespace quillmere::test {

// A /proc tree the tests rewrite between ticks: boot at 1,700,000,000 s, 100 clock ticks a second.
class FakeProc {
public:
    struct Process {
        int32_t pid = 0;
        int32_t ppid = 1;
        std::string comm = "proc";
        char state = 'S';
        uint32_t uid = 1000;
        // Counted from boot at 100 ticks a second: 1000 means 10 s after kBoot, or 1,700,000,010.
        uint64_t startTicks = 1000;
        uint64_t cpuTicks = 0;
        uint64_t rssAnonKB = 100;
        bool kernelThread = false;
        std::optional<uint64_t> writeBytes = 0; // absent: io refused, the process is restricted
        std::optional<std::string> exe;
        std::optional<std::string> cwd;
        std::vector<std::string> arguments;
        std::string cgroup = "/user.slice/user-1000.slice/session-2.scope";
    };

    static constexpr double kBoot = 1700000000;

    // The btime line has to agree with kBoot, which tests use to work out start times.
    FakeProc() { dir_.write("proc/stat", "cpu  1 2 3 4 0 0 0 0 0 0\nbtime 1700000000\n"); }

    const TempDir& dir() const { return dir_; }
    std::string root() const { return dir_.path(); }

    void put(const Process& p) {
        namespace fs = std::filesystem;
        const std::string base = fmt::format("proc/{}/", p.pid);
        // Starting from nothing keeps an io file or a link of an earlier put() from surviving, and
        // create_symlink would throw on an existing link.
        fs::remove_all(dir_ / base);
        const unsigned flags = p.kernelThread ? 0x00208040u : 0x00400100u;
        dir_.write(base + "stat", fmt::format("{} ({}) {} {} {} {} 0 -1 {} 0 0 0 0 {} 0 0 0 20 0 1 0 {} 1000 10 0\n",
                                              p.pid, p.comm, p.state, p.ppid, p.pid, p.pid, flags, p.cpuTicks,
                                              p.startTicks));
        dir_.write(base + "status", fmt::format("Name:\t{}\nUid:\t{}\t{}\t{}\t{}\nRssAnon:\t{} kB\nRssShmem:\t0 kB\n",
                                                p.comm, p.uid, p.uid, p.uid, p.uid, p.rssAnonKB));
        if (p.writeBytes)
            dir_.write(base + "io", fmt::format("rchar: 0\nwchar: 0\nread_bytes: 0\nwrite_bytes: {}\n", *p.writeBytes));
        std::string cmdline;
        // As in the real file, a NUL ends each argument; without arguments the file is empty.
        for (const auto& a : p.arguments) cmdline += a + '\0';
        dir_.write(base + "cmdline", cmdline);
        dir_.write(base + "cgroup", "0::" + p.cgroup + "\n");
        dir_.mkdir(base + "fd");
        // The target need not exist, so a deleted or invented program path works too.
        if (p.exe) fs::create_symlink(*p.exe, dir_ / (base + "exe"));
        if (p.cwd) fs::create_symlink(*p.cwd, dir_ / (base + "cwd"));
    }
    void remove(int32_t pid) { std::filesystem::remove_all(dir_ / fmt::format("proc/{}", pid)); }

private:
    TempDir dir_;
};

} // namespace quillmere::test
