#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "Aggregation/AppGrouper.h"
#include "Aggregation/BundleInfoCache.h"
#include "Platform/Linux/DesktopEntries.h"
#include "Platform/ProcessReader.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

const std::string kFixture = QUILLMERE_FIXTURES "/processes";

Env fixtureEnv() { return Env::make(kFixture + "/home/me", "", "", "", "", "", kFixture + "/usr/share"); }

// What the process collector hands the grouper, read from the fixture's /proc.
std::vector<AppGrouper::Input> inputsFrom(const ProcessReader& reader) {
    std::vector<AppGrouper::Input> inputs;
    for (int32_t pid : reader.allPIDs()) {
        auto info = reader.bsdInfo(pid);
        if (!info || info->isZombie()) continue;
        inputs.push_back(AppGrouper::Input{.pid = pid,
                                           .ppid = info->ppid,
                                           .responsiblePID = ProcessReader::responsiblePID(pid),
                                           .name = info->name,
                                           .path = reader.path(pid),
                                           .cgroup = reader.cgroup(pid),
                                           .isKernelThread = info->isKernelThread});
    }
    return inputs;
}

} // namespace

TEST(AppGrouper, KeysOfAFixtureDesktopSession) {
    ProcessReader reader(FsRoot{kFixture});
    DesktopEntries entries(fixtureEnv(), FsRoot{kFixture});
    auto keys = AppGrouper::assign(inputsFrom(reader), entries);

    const std::string apps = kFixture + "/usr/share/applications/";
    const std::string terminal = apps + "org.gnome.Terminal.desktop";
    const std::string flatpak = kFixture + "/var/lib/flatpak/exports/share/applications/org.mozilla.firefox.desktop";
    const std::map<int32_t, std::string> expected{
        {1, "system"},                       // init.scope
        {2, "system"},                       // kernel thread
        {45, "system"},                      // kernel worker
        {400, "system"},                     // system.slice service under /usr/sbin
        {410, "system"},                     // system.slice service under /usr/bin
        {1000, "system"},                    // systemd's user manager
        {1100, "exe:gnome-shell"},           // notable session process
        {1200, "system"},                    // /usr/libexec helper
        {2000, flatpak},                     // Flatpak scope
        {2001, flatpak},                     // its content process, same scope
        {2100, apps + "org.gnome.TextEditor.desktop"}, // GNOME launcher scope
        {2150, terminal},                    // terminal server in the terminal's app slice
        {2160, terminal},                    // a shell in one of its tabs
        {2170, terminal},                    // a dev server started from that shell
        {2240, "system"},                    // sshd
        {2250, "exe:bash"},                  // login shell in a session scope
        {2300, "exe:mytool"},                // ~/bin executable; its entry is Hidden
        {2400, apps + "firefox-esr.desktop"}, // matched by executable
        {2401, apps + "firefox-esr.desktop"}, // python child: its ancestor's application
        {2500, kFixture + "/var/lib/snapd/desktop/applications/firefox_firefox.desktop"},
        {2600, "exe:vim"},                   // another user's process: executable unreadable
        {2700, "exe:pipewire"},
        {2900, "exe:updater"},
        {3000, "exe:a) b (c"},
    };
    const std::map<int32_t, std::string> actual(keys.begin(), keys.end());
    EXPECT_EQ(actual, expected);
}

TEST(AppGrouper, AncestorWalk) {
    // Only pid 100 has an application of its own; chains of plain executables hang below it.
    auto lookup = [](const AppGrouper::Input& input) -> std::optional<std::string> {
        if (input.pid == 100) return "/apps/editor.desktop";
        return std::nullopt;
    };
    auto plain = [](int32_t pid, int32_t ppid) {
        return AppGrouper::Input{.pid = pid, .ppid = ppid, .responsiblePID = pid, .name = "p", .path = "/opt/bin/p"};
    };
    std::vector<AppGrouper::Input> inputs{plain(100, 1)};
    // 16 ancestors deep (the 16th is the app) inherits, 17 deep does not.
    for (int32_t pid = 101; pid <= 117; ++pid) inputs.push_back(plain(pid, pid - 1));
    inputs.push_back(plain(200, 1));    // parent is init
    inputs.push_back(plain(300, 4242)); // parent missing from the list
    inputs.push_back(plain(301, 300));  // chain broken by the missing pid
    inputs.push_back(AppGrouper::Input{.pid = 100, .ppid = 1, .name = "dup", .path = "/opt/bin/dup"});

    auto keys = AppGrouper::assign(inputs, lookup);
    EXPECT_EQ(keys.size(), 21u) << "every pid once, the repeated one too";
    EXPECT_EQ(keys.at(100), "/apps/editor.desktop") << "the first entry of a repeated pid counts";
    EXPECT_EQ(keys.at(116), "/apps/editor.desktop");
    EXPECT_EQ(keys.at(117), "exe:p");
    EXPECT_EQ(keys.at(200), "exe:p");
    EXPECT_EQ(keys.at(301), "exe:p");
    EXPECT_TRUE(AppGrouper::assign({}, lookup).empty());
}

TEST(AppGrouper, SystemRules) {
    using AppGrouper::isSystemCgroup;
    using AppGrouper::isSystemPath;
    EXPECT_TRUE(isSystemPath("/usr/lib/systemd/systemd-journald"));
    EXPECT_TRUE(isSystemPath("/usr/sbin/cron"));
    EXPECT_FALSE(isSystemPath("/usr/bin/redis-server"));
    EXPECT_FALSE(isSystemPath("/usr/libexecx/tool"));
    EXPECT_FALSE(isSystemPath(std::nullopt)) << "other users' executables are unreadable too";
    EXPECT_TRUE(isSystemCgroup("/system.slice/docker.service"));
    EXPECT_TRUE(isSystemCgroup("/init.scope"));
    EXPECT_FALSE(isSystemCgroup("/user.slice/user-1000.slice/user@1000.service/init.scope"));
    EXPECT_FALSE(isSystemCgroup("/system.slicex/a"));

    auto none = [](const AppGrouper::Input&) -> std::optional<std::string> { return std::nullopt; };
    auto keys = AppGrouper::assign({{.pid = 5, .ppid = 1, .name = "Xwayland", .path = "/usr/bin/Xwayland",
                                     .cgroup = "/system.slice/gdm.service"},
                                    {.pid = 6, .ppid = 1, .name = "node", .path = std::nullopt},
                                    {.pid = 7, .ppid = 1, .name = "x", .path = "/"}},
                                   none);
    EXPECT_EQ(keys.at(5), "exe:Xwayland") << "notable names come before the system rules";
    EXPECT_EQ(keys.at(6), "exe:node");
    EXPECT_EQ(keys.at(7), "exe:x");
}

TEST(BundleInfoCache, NamesKeys) {
    test::TempDir dir;
    const std::string apps = dir / "share/applications/";
    dir.write("share/applications/org.gnome.TextEditor.desktop",
              "[Desktop Entry]\nName=Text Editor\nName[de]=Texteditor\n");
    dir.write("share/applications/org.kde.kate.desktop", "[Desktop Entry]\nName=Kate\n");
    dir.write("share/applications/com.example.Codewriter.desktop", "[Desktop Entry]\nName=Code\n");
    dir.write("share/applications/marks.desktop", "[Desktop Entry]\nName=\xE2\x80\x8E  Marks \xE2\x80\x8B\n\n");
    dir.write("share/applications/nameless.desktop", "[Desktop Entry]\nExec=x\n");
    dir.write("share/applications/broken.desktop", "no group here\n");

    BundleInfoCache english("C");
    using Info = BundleInfoCache::Info;
    struct Case { std::string key; Info expected; };
    for (const auto& c : std::vector<Case>{
             {"system", {"Linux System", std::nullopt}},
             {"exe:node", {"node", std::nullopt}},
             {"exe:", {"", std::nullopt}},
             {apps + "org.gnome.TextEditor.desktop", {"Text Editor", "org.gnome.TextEditor"}},
             // A short name is widened only by the id's own last part, never to a reverse-domain id.
             {apps + "org.kde.kate.desktop", {"Kate", "org.kde.kate"}},
             {apps + "com.example.Codewriter.desktop", {"Codewriter", "com.example.Codewriter"}},
             {apps + "marks.desktop", {"Marks", "marks"}},
             {apps + "nameless.desktop", {"nameless", "nameless"}},
             {apps + "broken.desktop", {"broken", std::nullopt}},
             {apps + "uninstalled.desktop", {"uninstalled", std::nullopt}},
             {"/not/a/desktop/file", {"file", std::nullopt}},
         })
        EXPECT_EQ(english.info(c.key), c.expected) << c.key;

    BundleInfoCache german("de_DE.UTF-8");
    EXPECT_EQ(german.info(apps + "org.gnome.TextEditor.desktop").name, "Texteditor");

    // Answers are kept for the cache's life: a removed or renamed entry keeps its first name.
    std::filesystem::remove(apps + "org.gnome.TextEditor.desktop");
    EXPECT_EQ(german.info(apps + "org.gnome.TextEditor.desktop").name, "Texteditor");
    EXPECT_EQ(BundleInfoCache("de_DE").info(apps + "org.gnome.TextEditor.desktop"),
              (Info{"org.gnome.TextEditor", std::nullopt}));
}
