#include <gtest/gtest.h>

#include "Platform/Linux/RunningApplications.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// /proc/PID/stat with the start time (field 22, clock ticks after boot) the scan compares.
std::string statLine(int pid, uint64_t startTicks) {
    return std::to_string(pid) + " (app) S 1 1 1 0 -1 4194304 0 0 0 0 0 0 0 0 20 0 1 0 " +
           std::to_string(startTicks) + " 0 0\n";
}

std::string entry(const std::string& name, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name + "\n" + extra;
}

} // namespace

TEST(RunningApplications, ScansTheUsersAppUnits) {
    test::TempDir dir;
    const std::string slice = "root" + RunningApplications::appSlice(1000);
    auto unit = [&](const std::string& name, const std::string& procs) {
        dir.write(slice + "/" + name + "/cgroup.procs", procs);
    };
    auto process = [&](int pid, uint64_t start) {
        dir.write("root/proc/" + std::to_string(pid) + "/stat", statLine(pid, start));
    };

    // An editor launched from the shell: its first process is the one started earliest.
    unit("app-gnome-org.gnome.TextEditor-4242.scope", "5002\n5001\n5003\n");
    process(5001, 300);
    process(5002, 200);
    process(5003, 400);
    // Two windows of one terminal, each in its own unit: the one launched last is kept.
    unit("app-gnome-org.gnome.Terminal-100.scope", "6001\n");
    unit("app-gnome-org.gnome.Terminal-200.scope", "6002\n");
    process(6001, 100);
    process(6002, 900);
    // A D-Bus activated service and a snap.
    unit("app-org.gnome.Nautilus@8a1b.service", "7001\n");
    process(7001, 50);
    unit("snap.firefox.firefox-3e7b.scope", "8001\n");
    process(8001, 60);
    // Left out: hidden from menus, no desktop entry, no process left, a pid gone, not an app unit.
    unit("app-gnome-org.gnome.Evolution.alarm-notify-77.scope", "9001\n");
    process(9001, 70);
    unit("app-gnome-unknown-tool-88.scope", "9002\n");
    process(9002, 70);
    unit("app-gnome-org.gnome.Calculator-99.scope", "");
    unit("app-gnome-org.gnome.Maps-55.scope", "9404\n");
    unit("dbus.socket", "9003\n");
    process(9003, 10);

    const std::string apps = dir.path() + "/data/applications/";
    for (const char* id : {"org.gnome.TextEditor", "org.gnome.Terminal", "org.gnome.Nautilus", "org.gnome.Calculator",
                           "org.gnome.Maps"})
        dir.write("data/applications/" + std::string(id) + ".desktop", entry(id));
    dir.write("data/applications/org.gnome.Evolution.alarm-notify.desktop",
              entry("Evolution Alarm Notify", "NoDisplay=true\n"));
    dir.write("data/applications/firefox_firefox.desktop", entry("Firefox"));

    const Env env = Env::make(dir / "home", dir / "data", "", "", "", "", dir / "none");
    const FsRoot root{dir / "root"};
    DesktopEntries entries(env, root);
    const auto found = RunningApplications::scan(root, 1000, entries);
    const std::map<std::string, int32_t> expected{
        {apps + "org.gnome.TextEditor.desktop", 5002},
        {apps + "org.gnome.Terminal.desktop", 6002},
        {apps + "org.gnome.Nautilus.desktop", 7001},
        {apps + "firefox_firefox.desktop", 8001},
    };
    EXPECT_EQ(found, expected);

    // Another user's slice, or none at all, holds nothing of ours.
    EXPECT_TRUE(RunningApplications::scan(root, 1001, entries).empty());
    EXPECT_TRUE(RunningApplications::scan(FsRoot{dir / "nothing"}, 1000, entries).empty());
}
