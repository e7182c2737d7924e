#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

#include <unistd.h>

#include "App/LoginItem.h"
#include "Platform/Linux/ChildProcess.h"
#include "Platform/Linux/DesktopEntries.h"
#include "Platform/Linux/FileRead.h"
#include "support/DesktopFileValidate.h"
#include "support/OrdinaryUser.h"
#include "support/TempDir.h"

using namespace quillmere;

TEST(LoginItem, ExecQuotesAPathWithASpaceAndAQuote) {
    struct Case {
        std::string program;
        std::string exec; // as written in the file
    };
    for (const auto& c : std::vector<Case>{
             {"/usr/bin/quillmere", R"("/usr/bin/quillmere" --login)"},
             {"/opt/My Apps/quillmere", R"("/opt/My Apps/quillmere" --login)"},
             {"/home/ann/it's \"new\"/quillmere", R"("/home/ann/it's \\"new\\"/quillmere" --login)"},
             {"/opt/$HOME`x`\\/100%/q", R"("/opt/\\$HOME\\`x\\`\\\\/100%%/q" --login)"},
         })
        EXPECT_EQ(LoginItem::execLine(c.program), c.exec) << c.program;
}

TEST(LoginItem, WritesAnEntryTheDesktopAcceptsAndReadsBack) {
    test::TempDir dir;
    const Env env = Env::make(dir / "home", {}, dir / "config");
    const std::string program = dir / "My \"Apps\"/quillmere";
    EXPECT_FALSE(LoginItem::isEnabled(env));

    LoginItem::set(true, env, program);
    const std::string path = LoginItem::entryPath(env);
    EXPECT_EQ(path, dir / "config/autostart/quillmere.desktop");
    EXPECT_EQ(FileRead::file(path).value_or("<missing>"), "[Desktop Entry]\nType=Application\nName=Quillmere\nExec=" + LoginItem::execLine(program) +
                              "\nX-GNOME-Autostart-enabled=true\n");
    EXPECT_TRUE(LoginItem::isEnabled(env));
    EXPECT_EQ(test::validateDesktopFile(path), "");
    // What a session manager runs: the same program, word for word.
    const auto entry = DesktopEntryFile::read(path);
    ASSERT_TRUE(entry && entry->exec);
    EXPECT_EQ(DesktopEntryFile::execProgram(*entry->exec), program);

    LoginItem::set(false, env, program);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(LoginItem::isEnabled(env));
    LoginItem::set(false, env, program); // nothing to remove is no failure

    test::TempDir other;
    const Env hiddenEnv = Env::make(other / "home", {}, other / "config");
    other.write("config/autostart/quillmere.desktop", "[Desktop Entry]\nType=Application\nName=Quillmere\nHidden=true\n");
    EXPECT_FALSE(LoginItem::isEnabled(hiddenEnv));
}

TEST(LoginItem, AFolderThatCannotBeWrittenIsReported) {
    test::TempDir dir;
    dir.mkdir("config");
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    std::filesystem::permissions(dir / "config", std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    // Not started as root, the body runs as the owner, who must be refused too.
    if (::geteuid() != 0)
        std::filesystem::permissions(dir / "config", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const Env env = Env::make(dir / "home", {}, dir / "config");
    const int failures = test::asOrdinaryUser([&] {
        try {
            LoginItem::set(true, env, "/usr/bin/quillmere");
        } catch (const std::runtime_error& error) {
            return std::string(error.what()).empty() ? 2 : 0;
        }
        return 1;
    });
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(std::filesystem::exists(LoginItem::entryPath(env)));
}

// A package upgrade replaces the program file while it runs: the entry names the file that is at
// the path now, never the kernel's "… (deleted)". With no file left there, nothing is written and
// the failure has a reason to show.
TEST(LoginItem, AfterAnUpgradeInPlaceTheInstalledFileIsWritten) {
    test::TempDir dir;
    const Env env = Env::make(dir / "home", {}, dir / "config");
    const std::string program = dir / "bin/quillmere";
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::copy_file("/bin/sleep", program);
    auto running = ChildProcess::spawn(program, {"600"});
    ASSERT_TRUE(running);
    const std::string self = "/proc/" + std::to_string(running->pid()) + "/exe";
    EXPECT_EQ(LoginItem::programPath(self), program);

    // As dpkg does: the new file is written beside the old one and renamed over it.
    std::filesystem::copy_file("/bin/sleep", program + ".dpkg-new");
    std::filesystem::rename(program + ".dpkg-new", program);
    ASSERT_NE(std::filesystem::read_symlink(self).string(), program) << "the kernel no longer names the old file so";
    EXPECT_EQ(LoginItem::programPath(self), program);
    LoginItem::set(true, env, LoginItem::programPath(self));
    const auto entry = DesktopEntryFile::read(LoginItem::entryPath(env));
    ASSERT_TRUE(entry && entry->exec);
    EXPECT_EQ(DesktopEntryFile::execProgram(*entry->exec), program);

    // Uninstalled while running: there is nothing to start.
    LoginItem::set(false, env, program);
    std::filesystem::remove(program);
    EXPECT_EQ(LoginItem::programPath(self), std::nullopt);
    try {
        LoginItem::set(true, env, LoginItem::programPath(self));
        ADD_FAILURE() << "no program, yet no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_FALSE(std::string(error.what()).empty());
    }
    EXPECT_FALSE(std::filesystem::exists(LoginItem::entryPath(env)));
    EXPECT_FALSE(LoginItem::isEnabled(env));
    running->signalGroup(SIGKILL);
    running->reap();
}
