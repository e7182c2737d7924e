/*
 * Checks how unit names, cgroup paths, ids and programs are traced to desktop entry files. The
 * first two tests feed strings to the static helpers that split unit names and parse entries. The
 * other two build a small file system in a temporary folder, make a DesktopEntries over it and
 * look entries up by id, program or cgroup. A change on disk shows up after refresh(), which goes
 * by a folder's modification time, so these tests set folder times by hand instead of relying on
 * the clock.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

#include "Platform/Linux/DesktopEntries.h"
#include "support/TempDir.h"

using namespace quillmere;

// A launcher's name before the application id can't be told from a part of the id, so both
// readings come back, the longer first: "app-gnome-org.gnome.TextEditor-4242.scope" loses "app-",
// "-4242" and ".scope", giving "gnome-org.gnome.TextEditor" and then "org.gnome.TextEditor".
TEST(DesktopEntries, IdsForUnits) {
    using Ids = std::vector<std::string>;
    struct Case { const char* unit; Ids ids; };
    // The escape \x2d stands for a dash inside a name and is decoded after the splitting:
    // "firefox\x2desr" gives just "firefox-esr", where decoding first would offer "esr" as well.
    // Snap units join their two names with an underscore, and units that name no application give
    // an empty list.
    for (const auto& c : std::vector<Case>{
             {"app-gnome-org.gnome.TextEditor-4242.scope", {"gnome-org.gnome.TextEditor", "org.gnome.TextEditor"}},
             {"app-flatpak-org.mozilla.firefox-12345.scope", {"flatpak-org.mozilla.firefox", "org.mozilla.firefox"}},
             {"app-org.kde.konsole-6f0e1d2c3b4a.scope", {"org.kde.konsole"}},
             {"app-gnome-xdg\\x2duser\\x2ddirs-1398.scope", {"gnome-xdg-user-dirs", "xdg-user-dirs"}},
             {"app-firefox\\x2desr-77.scope", {"firefox-esr"}},
             {"app-org.kde.kalendarac@autostart.service", {"org.kde.kalendarac"}},
             {"app-gnome-org.gnome.Evolution\\x2dalarm\\x2dnotify-2200.scope",
              {"gnome-org.gnome.Evolution-alarm-notify", "org.gnome.Evolution-alarm-notify"}},
             {"app-org.gnome.Terminal.slice", {"org.gnome.Terminal"}},
             {"snap.firefox.firefox-6a2e1c4d-1111-2222-3333-444455556666.scope", {"firefox_firefox"}},
             {"snap.code.code.service", {"code_code"}},
             {"app.slice", {}},
             {"session-3.scope", {}},
             {"NetworkManager.service", {}},
             {"vte-spawn-0f2b6c1e-9a4d.scope", {}},
             {"app-.scope", {}},
         })
        EXPECT_EQ(DesktopEntries::idsForUnit(c.unit), c.ids) << c.unit;
}

TEST(DesktopEntries, ParsesTheEntryGroup) {
    // The spaces around "=" and at the line's end are dropped while \s becomes a real space. The
    // second Name, under the action group, must not replace the first.
    auto entry = DesktopEntryFile::parse("# comment\n[Desktop Entry]\nName = Text\\sEditor \nName[de]=Texteditor\n"
                                         "Name[pt_BR]=Editor de texto\nTryExec=/opt/x\nExec=\"/opt/my app/run\" %U\n"
                                         "Hidden=false\nNoDisplay=true\n[Desktop Action new]\nName=New Window\n");
    ASSERT_TRUE(entry);
    // The name without a locale is kept under the empty key, which localizedName() falls back to.
    EXPECT_EQ(entry->names.at(""), "Text Editor");
    EXPECT_TRUE(entry->noDisplay);
    EXPECT_FALSE(entry->hidden);
    EXPECT_EQ(entry->tryExec, "/opt/x");
    // The quotes keep the space inside the program's path, and the %U after them is an argument,
    // not part of it.
    EXPECT_EQ(DesktopEntryFile::execProgram(*entry->exec), "/opt/my app/run");

    struct Case { const char* locale; const char* name; };
    // Encoding and modifier are cut off, then language with country is tried, then language alone,
    // then the plain name. "de_AT@euro" finds no de_AT and takes de; "pt_PT" finds neither itself
    // nor pt, and pt_BR does not stand in for it.
    for (auto c : std::vector<Case>{{"C", "Text Editor"},
                                    {"de_DE.UTF-8", "Texteditor"},
                                    {"de_AT@euro", "Texteditor"},
                                    {"pt_BR.UTF-8", "Editor de texto"},
                                    {"pt_PT", "Text Editor"},
                                    {"", "Text Editor"}})
        EXPECT_EQ(entry->localizedName(c.locale), c.name) << c.locale;

    // Without a [Desktop Entry] group there is no entry at all, while an entry that merely lacks a
    // Name parses and has no localized name.
    EXPECT_FALSE(DesktopEntryFile::parse("[Desktop Action x]\nName=y\n"));
    EXPECT_FALSE(DesktopEntryFile::parse("[Desktop Entry]\nExec=x\n")->localizedName("C"));
    EXPECT_EQ(DesktopEntryFile::execProgram("  env A=1 x"), "env");
    EXPECT_FALSE(DesktopEntryFile::execProgram("   "));

    EXPECT_EQ(DesktopEntryFile::idForPath("/usr/share/applications/org.gnome.Maps.desktop"), "org.gnome.Maps");
    // Folders below "applications" become part of the id, joined with dashes; outside such a
    // folder the file name alone counts.
    EXPECT_EQ(DesktopEntryFile::idForPath("/usr/share/applications/kde4/kate.desktop"), "kde4-kate");
    EXPECT_EQ(DesktopEntryFile::idForPath("/somewhere/else/Tool.desktop"), "Tool");
}

TEST(DesktopEntries, FoldersPrecedenceAndExecutables) {
    test::TempDir root;
    // The last argument puts the system's data folder inside the temporary root, so entries
    // installed on the machine stay out of the way.
    Env env = Env::make(root / "home", "", "", "", "", "", root / "usr/share");
    env.searchPath = {root / "bin"};
    // A program on the search path, reached through a symbolic link as distributions install them.
    root.write("opt/editor/editor", "#!/bin/sh\n");
    ::chmod((root / "opt/editor/editor").c_str(), 0755);
    std::filesystem::create_directories(root / "bin");
    // The entries say "editor", which is found as bin/editor, while the lookup below uses
    // opt/editor/editor. They match only if the link is resolved.
    std::filesystem::create_symlink(root / "opt/editor/editor", root / "bin/editor");

    root.write("usr/share/applications/editor.desktop", "[Desktop Entry]\nName=System Editor\nExec=editor %F\n");
    root.write("home/.local/share/applications/editor.desktop", "[Desktop Entry]\nName=My Editor\nExec=editor\n");
    root.write("usr/share/applications/kde4/viewer.desktop", "[Desktop Entry]\nName=Viewer\nTryExec=/opt/viewer/v\nExec=other\n");
    root.write("usr/share/applications/gone.desktop", "[Desktop Entry]\nName=Gone\nExec=/opt/gone/g\nHidden=true\n");
    root.write("usr/share/applications/runner.desktop", "[Desktop Entry]\nName=Runner\nExec=env X=1 /opt/run/r\n");
    // An interpreter runs many programs, so this entry must claim neither python3 nor the script
    // given to it.
    root.write("usr/share/applications/script.desktop", "[Desktop Entry]\nName=Script\nExec=/usr/bin/python3 /opt/s.py\n");
    // This folder is not named in env; it is found below the FsRoot given to DesktopEntries.
    root.write("var/lib/flatpak/exports/share/applications/org.example.App.desktop", "[Desktop Entry]\nName=App\n");

    DesktopEntries entries(env, FsRoot{root.path()});
    EXPECT_EQ(entries.folders().front(), root / "home/.local/share/applications");
    EXPECT_EQ(entries.pathForId("editor"), root / "home/.local/share/applications/editor.desktop")
        << "the user's entry hides the system's";
    EXPECT_EQ(entries.pathForId("kde4-viewer"), root / "usr/share/applications/kde4/viewer.desktop");
    EXPECT_EQ(entries.pathForId("org.example.App"), root / "var/lib/flatpak/exports/share/applications/org.example.App.desktop");
    EXPECT_FALSE(entries.pathForId("missing"));

    EXPECT_EQ(entries.pathForExecutable(root / "opt/editor/editor"), root / "home/.local/share/applications/editor.desktop");
    // Nothing was written at this path below the root, so an absolute program is matched without
    // its file being there.
    EXPECT_EQ(entries.pathForExecutable("/opt/viewer/v"), root / "usr/share/applications/kde4/viewer.desktop")
        << "TryExec before Exec";
    EXPECT_FALSE(entries.pathForExecutable("/opt/gone/g")) << "hidden entries are deleted ones";
    EXPECT_FALSE(entries.pathForExecutable("/opt/run/r")) << "env starts anything";
    EXPECT_FALSE(entries.pathForExecutable("/usr/bin/python3"));
    EXPECT_FALSE(entries.pathForExecutable("/opt/s.py"));

    // The last part of the path is the unit. Its first id, "flatpak-org.example.App", has no
    // entry, so the second, "org.example.App", decides.
    EXPECT_EQ(entries.pathForCgroup("/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                    "app-flatpak-org.example.App-99.scope"),
              root / "var/lib/flatpak/exports/share/applications/org.example.App.desktop");
    EXPECT_FALSE(entries.pathForCgroup("/user.slice/user-1000.slice/session-2.scope"));

    // A newly installed entry is seen after a refresh.
    EXPECT_FALSE(entries.pathForId("new"));
    root.write("usr/share/applications/new.desktop", "[Desktop Entry]\nName=New\n");
    // The second element is the modification time. A value far from the present differs from the
    // scanned one for certain, where a write right after the scan could fall within the same clock
    // tick.
    struct timespec times[2] = {{0, UTIME_NOW}, {2000000000, 0}};
    ::utimensat(AT_FDCWD, (root / "usr/share/applications").c_str(), times, 0);
    entries.refresh();
    EXPECT_EQ(entries.pathForId("new"), root / "usr/share/applications/new.desktop");
}

// A FIFO among the entries is skipped at once (reading it would wait for a writer forever), and
// a change to one folder reads that folder again, not the others.
TEST(DesktopEntries, FifoEntriesAndRescansOfOneFolder) {
    test::TempDir root;
    Env env = Env::make(root / "home", "", "", "", "", "", root / "usr/share");
    const std::string user = root / "home/.local/share/applications";
    const std::string system = root / "usr/share/applications";
    root.write("usr/share/applications/kept.desktop", "[Desktop Entry]\nName=Kept\nExec=/opt/kept/k\n");
    root.write("home/.local/share/applications/mine.desktop", "[Desktop Entry]\nName=Mine\nExec=/opt/mine/m\n");
    // The FIFO lies in the user's folder, which the write above has created; mkfifo would fail
    // without it.
    ASSERT_EQ(::mkfifo((user + "/blocked.desktop").c_str(), 0600), 0);
    // UTIME_OMIT leaves the access time alone. The fixed modification time can be set again after
    // the edit below, making the folder look untouched.
    const struct timespec old[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    ::utimensat(AT_FDCWD, system.c_str(), old, 0);

    DesktopEntries entries(env, FsRoot{root.path()});
    EXPECT_EQ(entries.pathForId("mine"), user + "/mine.desktop");
    EXPECT_EQ(entries.pathForId("blocked"), user + "/blocked.desktop") << "listed, never read";
    EXPECT_EQ(entries.pathForExecutable("/opt/kept/k"), system + "/kept.desktop");

    // Edited in place: the system folder's own time stays, so its scan is kept as it was.
    root.write("usr/share/applications/kept.desktop", "[Desktop Entry]\nName=Kept\nExec=/opt/edited/e\n");
    ::utimensat(AT_FDCWD, system.c_str(), old, 0);
    root.write("home/.local/share/applications/new.desktop", "[Desktop Entry]\nName=New\nExec=/opt/new/n\n");
    const struct timespec later[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
    ::utimensat(AT_FDCWD, user.c_str(), later, 0);
    entries.refresh();
    EXPECT_EQ(entries.pathForExecutable("/opt/new/n"), user + "/new.desktop");
    // The old program still being found proves that the earlier scan was used, since the file on
    // disk now names /opt/edited/e.
    EXPECT_EQ(entries.pathForExecutable("/opt/kept/k"), system + "/kept.desktop") << "the unchanged folder was not read";
    EXPECT_FALSE(entries.pathForExecutable("/opt/edited/e"));

    ::utimensat(AT_FDCWD, system.c_str(), later, 0);
    entries.refresh();
    EXPECT_EQ(entries.pathForExecutable("/opt/edited/e"), system + "/kept.desktop");
    // A new scan replaces what the folder gave before, so the program no longer named by any entry
    // is forgotten.
    EXPECT_FALSE(entries.pathForExecutable("/opt/kept/k"));
}
