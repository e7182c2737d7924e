/*
 * Checks that FileReplace::write puts a new file at a name and returns 0, or returns an errno
 * value and leaves the old one in place. The tests vary in turn what holds the name, the
 * permissions before the write, and the reason it must fail. The helpers list the folder and read
 * modes without following links, so a leftover temporary file or a surviving link shows. In the
 * failure test one function prepares the case, writes and inspects the result, so that all of it
 * can run inside a private mount namespace.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/FileReplace.h"
#include "support/OrdinaryUser.h"
#include "support/PrivateMounts.h"
#include "support/TempDir.h"

using namespace quillmere;
namespace fs = std::filesystem;
using FileReplace::Access;

namespace {

// Compared as a whole set, so a temporary file under whatever name is noticed.
std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

// lstat looks at a link itself, so S_ISREG fails if the link was kept. When nothing is there the
// mode stays 0, which is no regular file either.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode;
}

} // namespace

// Whatever holds the name is replaced by a new regular file; a link's target is never written.
TEST(FileReplace, ReplacesWhatIsAtTheNameItself) {
    // 251 + 4 = 255 bytes leave no room for a suffix: a temporary name made by lengthening this
    // one would be refused with ENAMETOOLONG.
    const std::string longName = std::string(251, 'n') + ".csv"; // as long as a name can be
    struct Case {
        const char* what;
        std::function<void(const test::TempDir&)> make; // puts something at "out/<name>"
        std::string name = "x.csv";
    };
    // The older file is longer than the new text, so writing over it without truncating would
    // leave a tail. Following the dangling link would create a file in "ssh", and opening the FIFO
    // to write would wait for a reader.
    for (const Case& c : std::vector<Case>{
             {"nothing", [](const test::TempDir&) {}},
             {"a file", [](const test::TempDir& d) { d.write("out/x.csv", "an older export, longer than the new one"); }},
             {"a link to a file", [](const test::TempDir& d) { fs::create_symlink(d / "bashrc", d / "out/x.csv"); }},
             {"a dangling link", [](const test::TempDir& d) { fs::create_symlink(d / "ssh/authorized_keys", d / "out/x.csv"); }},
             {"a FIFO", [](const test::TempDir& d) { ::mkfifo((d / "out/x.csv").c_str(), 0644); }},
             {"nothing, under a long name", [](const test::TempDir&) {}, longName},
         }) {
        test::TempDir dir;
        dir.mkdir("out");
        dir.mkdir("ssh");
        dir.write("bashrc", "alias ll='ls -l'\n");
        c.make(dir);
        // A folder on the way that is a link is the user's choice of folder: followed.
        fs::create_symlink(dir / "out", dir / "documents");
        EXPECT_EQ(FileReplace::write(dir / ("documents/" + c.name), "time,cpu\n", Access::asBefore), 0) << c.what;
        EXPECT_TRUE(S_ISREG(modeOf(dir / ("out/" + c.name)))) << c.what;
        EXPECT_EQ(FileRead::file(dir / ("out/" + c.name)), "time,cpu\n") << c.what;
        EXPECT_EQ(FileRead::file(dir / "bashrc"), "alias ll='ls -l'\n") << c.what;
        EXPECT_TRUE(fs::is_empty(dir / "ssh")) << c.what;
        EXPECT_EQ(entries(dir / "out"), std::set<std::string>{c.name}) << c.what; // no temporary left
    }
}

TEST(FileReplace, PermissionsOfTheFileReplaced) {
    test::TempDir dir;
    // The umask belongs to the whole process, so it is fixed here for a known result and put back
    // before the checks. A new file then gets 0666 without 022, which is 0644.
    const mode_t mask = ::umask(022);
    const std::string kept = dir.write("kept.csv", "old");
    ::chmod(kept.c_str(), 0640);
    const std::string target = dir.write("target", "theirs");
    ::chmod(target.c_str(), 0600);
    fs::create_symlink(target, dir / "link.csv");
    const std::string journal = dir.write("journal.json", "[]");
    ::chmod(journal.c_str(), 0644);

    EXPECT_EQ(FileReplace::write(kept, "new", Access::asBefore), 0);
    EXPECT_EQ(FileReplace::write(dir / "new.csv", "new", Access::asBefore), 0);
    EXPECT_EQ(FileReplace::write(dir / "link.csv", "new", Access::asBefore), 0);
    // Access::owner ignores the 0644 the file had and makes it 0600.
    EXPECT_EQ(FileReplace::write(journal, "[1]", Access::owner), 0);
    ::umask(mask);
    EXPECT_EQ(modeOf(kept) & 07777, 0640u);
    EXPECT_EQ(modeOf(dir / "new.csv") & 07777, 0644u);
    EXPECT_EQ(modeOf(dir / "link.csv") & 07777, 0644u); // a new file, not the target's mode
    EXPECT_EQ(modeOf(target) & 07777, 0600u);
    EXPECT_EQ(modeOf(journal) & 07777, 0600u);
}

// Every failure gives the system's reason and leaves the name as it was, with no temporary
// file beside it. Rights are tried as an ordinary user (root ignores them), space and read-only
// volumes on real mounts in a namespace of the test's own.
TEST(FileReplace, AFailureLeavesTheOldFile) {
    // One int carries every outcome of an attempt, so these two must not be mistaken for an error
    // number.
    constexpr int kLeftBehind = 200, kChanged = 201; // beyond every errno
    // 1 MiB, four times the 256k volume it is written to, so the space runs out during the write.
    const std::string big(1 << 20, 'x');
    struct Case {
        const char* what;
        std::function<void(const test::TempDir&)> make; // the folder "out" holds "x.csv" already
        int expected;
        bool ordinaryUser = false;
        bool mounts = false;
        std::string_view bytes = "new";
    };
    // The outer folder is opened as well: if other users could not pass through it, they would get
    // EACCES there and the mode of "out" would not be tested.
    const auto openTo = [](const test::TempDir& d, mode_t folder) {
        ::chmod(d.path().c_str(), 0755);
        ::chmod((d / "out").c_str(), folder);
    };
    for (const Case& c : std::vector<Case>{
             {"a folder at the name",
              [](const test::TempDir& d) {
                  // The file has to go first, as a folder can't be made under a name already
                  // taken.
                  fs::remove(d / "out/x.csv");
                  d.mkdir("out/x.csv/inside");
              },
              EISDIR},
             {"a folder the user may not write", [&](const test::TempDir& d) { openTo(d, 0755); }, EACCES, true},
             {"a file the user may not write, in a folder they may",
              [&](const test::TempDir& d) {
                  // In a folder open to all, a rename over the file would succeed whatever the
                  // file's mode, so EACCES here has to come from a check of the file itself.
                  openTo(d, 0777);
                  ::chmod((d / "out/x.csv").c_str(), 0644);
              },
              EACCES, true},
             {"another user's file in a sticky folder",
              [&](const test::TempDir& d) {
                  // File and folder are both writable here; the sticky bit alone keeps a user from
                  // replacing a name that belongs to someone else.
                  openTo(d, 01777);
                  ::chmod((d / "out/x.csv").c_str(), 0666);
              },
              EPERM, true},
             {"a read-only volume",
              [](const test::TempDir& d) {
                  // It takes two calls because a first bind mount ignores MS_RDONLY; the remount
                  // is what makes it read-only.
                  if (::mount((d / "out").c_str(), (d / "out").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                      ::mount(nullptr, (d / "out").c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                      ::_exit(80);
              },
              EROFS, false, true},
             {"a full volume",
              [](const test::TempDir& d) {
                  // The new volume covers the folder and the file in it, so "x.csv" is written
                  // again on the volume.
                  if (!test::mountVolume(d / "out", "size=256k")) ::_exit(80);
                  d.write("out/x.csv", "old");
              },
              ENOSPC, false, true, big},
         }) {
        if (c.ordinaryUser && ::geteuid() != 0) continue; // the owner of everything here is refused nothing
        test::TempDir dir;
        dir.write("out/x.csv", "old");
        const auto attempt = [&]() -> int {
            c.make(dir);
            // Listed after make(), so that what the case itself added or removed is not taken for
            // a leftover.
            const auto before = entries(dir / "out");
            const auto write = [&] { return FileReplace::write(dir / "out/x.csv", c.bytes, Access::asBefore); };
            // Only the write gives up root's rights; the checks after it keep them and can read
            // the folder and file whatever their modes.
            const int error = c.ordinaryUser ? test::asOrdinaryUser(write) : write();
            if (entries(dir / "out") != before) return kLeftBehind;
            // In the first case the name holds a folder, so there is no old text to compare.
            if (!fs::is_directory(dir / "out/x.csv") && FileRead::file(dir / "out/x.csv") != "old") return kChanged;
            return error;
        };
        // The whole attempt goes into the namespace, because the mounts made by make() must be
        // seen by the write and the checks too.
        const int got = c.mounts ? test::withPrivateMounts(attempt) : attempt();
        if (got == test::kNoPrivateMounts) {
            std::printf("skipped %s: no private mounts\n", c.what);
            continue;
        }
        EXPECT_EQ(got, c.expected) << c.what << ": "
                                   << (got == kLeftBehind ? "a file left beside it"
                                       : got == kChanged  ? "the old file changed"
                                                          : std::strerror(got));
    }
}
