#include <fstream>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <linux/btrfs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <signal.h>
#include <stdio.h>

#include "Platform/Linux/DirList.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/Trash.h"
#include "Platform/Linux/TreeRemoval.h"
#include "Platform/Linux/UniqueFd.h"
#include "Storage/FolderAccess.h"
#include "Storage/StorageCleaner.h"
#include "Platform/Linux/MountInfo.h"
#include "StorageTestSupport.h"
#include "support/FuseVolumes.h"
#include "support/OrdinaryUser.h"
#include "support/PrivateMounts.h"
#include "support/RefusedCalls.h"
#include "support/RemovalMoments.h"
#include "Utilities/TextNumbers.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::test;
namespace fs = std::filesystem;
using Verdict = StorageCleaner::Verdict;

namespace {

const std::string kNotAbsolute = "Not an absolute path.";
const std::string kTopLevel = "This is a top-level folder.";
const std::string kWholeApps = "Only whole apps can be removed from /Applications.";
const std::string kOutside = "Files outside your home folder aren't touched.";
const std::string kNeeded = "Linux or another app needs this location.";
const std::string kHidden = "Hidden configuration items in your home folder are kept.";
const std::string kTopLibrary = "This is a top-level Library folder.";
const std::string kResolvesOutside = "This location resolves outside your home folder.";
const std::string kTrashNeeds = "The Trash needs this location.";

std::string standardFolder(const std::string& name) { return "\u201C" + name + "\u201D is a standard Linux folder."; }

// A temporary home with its data folder inside, the way most people have it.
struct Home {
    TempDir dir;
    std::string path = fs::canonical(dir.path()).string() + "/home";
    std::string data = path + "/.local/share";
    Env env;

    Home() {
        fs::create_directories(path);
        env = Env::make(path, data);
    }
    std::string operator/(const std::string& relative) const { return path + "/" + relative; }
    std::string trash(const std::string& relative) const { return data + "/Trash/" + relative; }
};

// The Trash as a file manager sees it: gio through a private session bus, with the test's
// HOME and XDG_DATA_HOME. Absent when gio's trash support is not installed.
std::optional<std::map<std::string, std::string>> gioTrash(const Home& home, const std::string& action = "--list") {
    const std::string command = "cd / && env HOME='" + home.path + "' XDG_DATA_HOME='" + home.data +
                                "' dbus-run-session -- gio trash " + action + " 2>/dev/null";
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = ::pclose(pipe);
    if (status != 0) return std::nullopt;
    std::map<std::string, std::string> items; // trash URI → original path
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (auto tab = line.find('\t'); tab != std::string::npos) items[line.substr(0, tab)] = line.substr(tab + 1);
    return items;
}

// The original paths gio lists below `home` (it lists every mounted volume's trash too), with
// its "\xNN" escapes of non-ASCII bytes undone.
std::vector<std::string> originals(const std::map<std::string, std::string>& items, const Home& home) {
    std::vector<std::string> out;
    for (const auto& [uri, shown] : items) {
        std::string original;
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown.compare(i, 2, "\\x") == 0 && i + 3 < shown.size()) {
                original.push_back(static_cast<char>(std::stoi(shown.substr(i + 2, 2), nullptr, 16)));
                i += 3;
            } else {
                original.push_back(shown[i]);
            }
        }
        if (original.starts_with(home.path + "/")) out.push_back(original);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string read(const std::string& path) { return FileRead::file(path).value_or("<missing>"); }

// A folder that is empty or was never made.
bool holdsNothing(const std::string& folder) { return !fs::exists(folder) || fs::is_empty(folder); }

std::string script(const TempDir& dir, const std::string& name, const std::string& body) {
    const std::string path = dir.write(name, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// The names and contents below a folder, or a file's content, as one text.
std::string contentsOf(const std::string& path) {
    if (!fs::is_directory(fs::symlink_status(path))) return read(path);
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(path))
        entries.push_back(entry.path().string().substr(path.size()) +
                          (entry.is_directory() ? std::string("/") : ": " + read(entry.path())));
    std::sort(entries.begin(), entries.end());
    std::string out;
    for (const auto& entry : entries) out += entry + "\n";
    return out;
}

bool isMountPoint(const std::string& path) {
    struct statx st {};
    return ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) == 0 &&
           (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// A report as text, for a check in a child that has no printer for it.
std::string described(const std::vector<RemovalFailure>& failures, const std::vector<TreeRemoval::Mount>& mounts,
                      uint64_t freed) {
    std::string out = "freed " + std::to_string(freed);
    for (const auto& f : failures)
        out += "; failure " + f.path + ": " + f.reason + (f.partly ? " (partly, freed " + std::to_string(f.freed) +
                                                                         ", stayed " + std::to_string(f.stayedFiles) +
                                                                         " files " + std::to_string(f.stayedFolders) +
                                                                         " folders)"
                                                                   : std::string());
    for (const auto& m : mounts) out += "; kept " + m.path + (m.folder ? " (folder)" : " (file)");
    return out;
}

} // namespace

TEST(StorageCleaner, VerdictRules) {
    Home home;
    const std::string h = home.path;
    // An XDG user folder under a name of its own is as protected as the standard ones.
    TempDir scratch;
    const std::string config = h + "/.config";
    fs::create_directories(config);
    std::ofstream(config + "/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_MUSIC_DIR=\"/srv/music\"\n";
    const Env env = Env::make(h, home.data);
    fs::create_directories(h + "/Documents");
    const std::string uid = std::to_string(::getuid());

    struct Case {
        std::string path;
        std::optional<std::string> refusal; // none: allowed
    };
    const std::vector<Case> cases{
        {"relative/file.txt", kNotAbsolute},
        {h + "/work/../work/file.txt", kNotAbsolute},
        {h + "/work/..", kNotAbsolute},
        // Judged whole, a file in a folder of its own; the system reads up to the NUL and would
        // act on the whole Documents folder.
        {h + "/Documents" + std::string(1, '\0') + "/old.txt", "Not a valid path."},
        {"/", kTopLevel},
        {h, kTopLevel},
        {h + "/", kTopLevel},
        {h + "//./", kTopLevel},
        {"/Applications/Editor.app", std::nullopt},
        {"/Applications/Editor.app/Contents", kWholeApps},
        {"/Applications/Utilities", kWholeApps},
        {"/Applications/Utilities/Terminal.app", kWholeApps},
        {"/Applications", kOutside},
        {"/Applicationsfoo/x.app", kOutside},
        {"/etc/passwd", kOutside},
        {h + "-other/file", kOutside},
        {h + "/Documents", standardFolder("Documents")},
        {h + "/Documents/report.pdf", std::nullopt},
        {h + "/Videos", standardFolder("Videos")},
        {h + "/Templates", standardFolder("Templates")},
        {h + "/Bilder", standardFolder("Bilder")},
        {h + "/Pictures", standardFolder("Pictures")},
        {h + "/.ssh", kNeeded},
        {h + "/.ssh/id_ed25519", kNeeded},
        {h + "/.ssh-backup", kHidden},
        {h + "/.gnupg/private-keys-v1.d/key", kNeeded},
        {h + "/.config", kNeeded},
        {h + "/.config/app/settings.ini", kNeeded},
        {h + "/.local/share/keyrings/login.keyring", kNeeded},
        {h + "/.password-store/mail.gpg", kNeeded},
        {h + "/.mozilla/firefox/profile", kNeeded},
        {h + "/Library/Preferences/x.plist", kNeeded},
        {h + "/.bashrc", kHidden},
        {h + "/.npm", std::nullopt},
        {h + "/.cache", std::nullopt},
        {h + "/project/.git", std::nullopt},
        {h + "/Library/Caches", kTopLibrary},
        {h + "/Library/Caches/org.example", std::nullopt},
        {h + "/.local/share", kTopLibrary},
        {h + "/.local/share/app-data", std::nullopt},
        {h + "/.local/share/Trash/files/old.txt", std::nullopt},
        {h + "/.local/share/Trash/files/folder/inner.txt", std::nullopt},
        {h + "/.local/share/Trash", kTrashNeeds},
        {h + "/.local/share/Trash/", kTrashNeeds},
        {h + "/.local/share/Trash/files", kTrashNeeds},
        {h + "/.local/share/Trash/info", kTrashNeeds},
        {h + "/.local/share/Trash/info/old.txt.trashinfo", kTrashNeeds},
        {h + "/.local/share/Trash/directorysizes", kTrashNeeds},
        {h + "/.local/share/Trash/expunged/x", kTrashNeeds},
        // Named like a volume's Trash, but "disk" is no mount point: ordinary folders (the
        // Trashes at a volume's top are in VolumeTrashesAreTrashesAndCopiesOfThemAreNot).
        {h + "/disk/.Trash-" + uid, std::nullopt},
        {h + "/disk/.Trash-" + uid + "/info", std::nullopt},
        {h + "/disk/.Trash/" + uid + "/info/film.mkv.trashinfo", std::nullopt},
        {h + "/disk/.Trash-old/film.mkv", std::nullopt},
        {h + "/work/./file.txt", std::nullopt},
    };
    for (const auto& c : cases) {
        const Verdict verdict = StorageCleaner::verdict(c.path, env);
        EXPECT_EQ(verdict, c.refusal ? Verdict::refuse(*c.refusal) : Verdict::allow()) << c.path;
    }
}

TEST(StorageCleaner, LinksNeverLeadTheRulesAround) {
    Home home;
    const std::string h = home.path;
    TempDir outside;
    const std::string elsewhere = fs::canonical(outside.path()).string();
    home.dir.write("home/.ssh/id_ed25519", "private key");
    home.dir.write("home/.config/app/settings.ini", "setting");
    home.dir.write("home/Documents/report.pdf", "report");
    home.dir.write("home/.local/share/keep.db", "data");
    outside.write("secret.txt", "outside");
    fs::create_directories(h + "/links");
    fs::create_symlink(h + "/.ssh", h + "/links/to-ssh");
    fs::create_symlink(elsewhere, h + "/links/to-outside");
    fs::create_symlink(h, h + "/links/to-home");
    fs::create_symlink(h + "/.config", h + "/links/to-config");
    fs::create_symlink(h + "/.local", h + "/links/to-local");
    fs::create_symlink(h + "/Documents", h + "/links/to-documents");
    fs::create_symlink("/etc", h + "/links/to-etc");
    // A protected place that is itself a link keeps its protection where it really is.
    home.dir.write("home/dotfiles/gnupg/pubring.kbx", "keys");
    fs::create_symlink(h + "/dotfiles/gnupg", h + "/.gnupg");

    struct Case {
        std::string path;
        std::optional<std::string> refusal;
    };
    const std::vector<Case> cases{
        {h + "/links/to-ssh/id_ed25519", kNeeded},
        {h + "/links/to-outside/secret.txt", kResolvesOutside},
        {h + "/links/to-etc/passwd", kResolvesOutside},
        {h + "/links/to-home/Documents", standardFolder("Documents")},
        {h + "/links/to-home/.bashrc", kHidden},
        {h + "/links/to-home/.ssh", kNeeded},
        {h + "/links/to-home/.local/share", kTopLibrary},
        {h + "/links/to-local/share", kTopLibrary},
        {h + "/links/to-config/app/settings.ini", kNeeded},
        {h + "/links/to-home/links/to-ssh/id_ed25519", kNeeded},
        {h + "/dotfiles/gnupg/pubring.kbx", kNeeded},
        // Files inside a standard folder stay removable through a link to it, and a link
        // itself is only a link.
        {h + "/links/to-documents/report.pdf", std::nullopt},
        {h + "/links/to-ssh", std::nullopt},
        {h + "/links/to-etc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StorageCleaner::verdict(c.path, home.env), c.refusal ? Verdict::refuse(*c.refusal) : Verdict::allow())
            << c.path;

    // Removal holds to the same answers and leaves every target in place.
    std::vector<StorageCleaner::Item> attacks;
    for (const auto& c : cases)
        if (c.refusal) attacks.push_back({.path = c.path, .bytes = 1});
    for (bool permanently : {false, true}) {
        const auto report = StorageCleaner::remove(attacks, permanently, home.env);
        EXPECT_TRUE(report.removed.empty());
        ASSERT_EQ(report.failures.size(), attacks.size());
        for (size_t i = 0; i < attacks.size(); ++i) EXPECT_EQ(report.failures[i].path, attacks[i].path);
    }
    EXPECT_EQ(read(h + "/.ssh/id_ed25519"), "private key");
    EXPECT_EQ(read(h + "/.config/app/settings.ini"), "setting");
    EXPECT_EQ(read(elsewhere + "/secret.txt"), "outside");
    EXPECT_EQ(read(h + "/dotfiles/gnupg/pubring.kbx"), "keys");
    EXPECT_TRUE(fs::exists(h + "/Documents"));

    // Removing a link removes the link, never what it points to.
    const auto links = StorageCleaner::remove({{.path = h + "/links/to-ssh", .bytes = 0},
                                               {.path = h + "/links/to-outside", .bytes = 0}},
                                              true, home.env);
    EXPECT_EQ(links.removed.size(), 2u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(h + "/links/to-ssh")));
    EXPECT_EQ(read(h + "/.ssh/id_ed25519"), "private key");
    EXPECT_EQ(read(elsewhere + "/secret.txt"), "outside");
}

// x and y trade places just after the removal's n-th look, and at every look after it: x is the
// decoy folder one moment, a link to ~/.ssh the next. Judging the path and then removing by path
// would delete the key; whatever n, the trade happens and the key stays.
TEST(StorageCleaner, AFolderSwappedForALinkDuringRemovalReachesNothing) {
    for (int swapFrom = 1;; ++swapFrom) {
        SCOPED_TRACE("swapped from look " + std::to_string(swapFrom));
        Home home;
        home.dir.write("home/.ssh/id_ed25519", "private key");
        home.dir.write("home/work/x/id_ed25519", "decoy");
        fs::create_symlink("../.ssh", home / "work/y");
        int looks = 0;
        int swaps = 0;
        {
            AtRemovalMoments swapper([&](TreeRemoval::Moment moment, int, const char*) {
                if (moment == TreeRemoval::Moment::looked && ++looks >= swapFrom)
                    swaps += ::renameat2(AT_FDCWD, (home / "work/x").c_str(), AT_FDCWD, (home / "work/y").c_str(),
                                         RENAME_EXCHANGE) == 0;
            });
            StorageCleaner::remove({{.path = home / "work/x/id_ed25519"}}, true, home.env);
        }
        if (looks < swapFrom) break;
        EXPECT_GT(swaps, 0);
        EXPECT_EQ(read(home / ".ssh/id_ed25519"), "private key");
    }
}

// A home whose path leads through a link: HOME set to a link, or a home under a linked parent, as
// image-based systems ship /home -> var/home. The removal acts on where things really are, so the
// rules must take that for home too.
struct LinkedHome {
    TempDir dir;
    std::string base = fs::canonical(dir.path()).string();
    std::string given; // HOME as set
    std::string real;  // where it really is
    Env env;
    // What the rules protect: a key, and a browser profile.
    std::string key;
    std::string profile;

    explicit LinkedHome(bool homeIsTheLink) {
        if (homeIsTheLink) {
            real = base + "/real/u";
            given = base + "/u";
            fs::create_directories(real);
            fs::create_directory_symlink(real, given);
        } else {
            real = base + "/var/home/u";
            given = base + "/home/u";
            fs::create_directories(real);
            fs::create_directory_symlink("var/home", base + "/home");
        }
        env = Env::make(given);
        key = write(".ssh/id_ed25519", "private key");
        profile = real + "/.mozilla/firefox/abc.default";
        write(".mozilla/firefox/abc.default/places.sqlite", "history");
    }
    // Writes a file below the home (making its folders) and returns its real path.
    std::string write(const std::string& relative, const std::string& text) const {
        const std::string path = real + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

// Moving to the Trash and deleting work in both shapes, written either way, and every protection
// holds: keys, a browser profile and the Trash's own folders, reached directly or through links;
// the screens' rules, the verdict, the removal and the organizer's areas agree.
TEST(StorageCleaner, AHomeReachedThroughALinkIsHomeAndKeepsItsProtections) {
    for (const bool homeIsTheLink : {true, false}) {
        SCOPED_TRACE(homeIsTheLink ? "HOME is a link" : "home under a linked parent");
        LinkedHome home(homeIsTheLink);
        const std::string& profile = home.profile;
        home.write("Documents/report.pdf", "report");
        fs::create_directories(home.real + "/links");
        fs::create_directory_symlink(home.given + "/.ssh", home.real + "/links/to-ssh");
        fs::create_directory_symlink(profile, home.real + "/links/to-profile");
        const std::string outside = home.dir.write("elsewhere/notes.txt", "outside");
        home.write("work/old.txt", "old");
        ASSERT_EQ(StorageCleaner::remove({{.path = home.given + "/work/old.txt", .bytes = 3}}, false, home.env),
                  (RemovalReport{.removed = {home.given + "/work/old.txt"}, .trashed = 3, .trashedItems = 1}));
        ASSERT_EQ(read(home.real + "/.local/share/Trash/files/old.txt"), "old");

        struct Case {
            std::string path;
            std::optional<std::string> refusal;
        };
        std::vector<Case> cases{{outside, kOutside}};
        for (const auto& form : {home.given, home.real}) {
            for (const auto& c : std::vector<Case>{{"", kTopLevel},
                                                   {"/work/a.txt", std::nullopt},
                                                   {"/Documents", standardFolder("Documents")},
                                                   {"/Documents/report.pdf", std::nullopt},
                                                   {"/.bashrc", kHidden},
                                                   {"/.local/share", kTopLibrary},
                                                   {"/.ssh", kNeeded},
                                                   {"/.ssh/id_ed25519", kNeeded},
                                                   {"/.mozilla/firefox/abc.default/places.sqlite", kNeeded},
                                                   {"/links/to-ssh/id_ed25519", kNeeded},
                                                   {"/links/to-profile/places.sqlite", kNeeded},
                                                   {"/.local/share/Trash/info", kTrashNeeds},
                                                   {"/.local/share/Trash/info/old.txt.trashinfo", kTrashNeeds},
                                                   {"/.local/share/Trash/files", kTrashNeeds},
                                                   {"/.local/share/Trash/files/old.txt", std::nullopt}})
                cases.push_back({form + c.path, c.refusal});
        }
        const StorageCleaner::WrittenRules written(home.env, {});
        for (const auto& c : cases) {
            const Verdict verdict = StorageCleaner::verdict(c.path, home.env);
            EXPECT_EQ(verdict, c.refusal ? Verdict::refuse(*c.refusal) : Verdict::allow()) << c.path;
            // What the screens refuse, the removal refuses alike; what it allows, they offer.
            const Verdict shown = written(c.path);
            EXPECT_TRUE(shown.allowed || shown == verdict) << c.path << ": " << shown.reason;
        }

        // The removal holds to the same answers, to the Trash or for good, and leaves each in place.
        std::vector<StorageCleaner::Item> refused;
        std::vector<RemovalFailure> failures;
        for (const auto& c : cases)
            if (c.refusal) {
                refused.push_back({.path = c.path, .bytes = 1});
                failures.push_back({.path = c.path, .reason = *c.refusal});
            }
        for (const bool permanently : {false, true})
            EXPECT_EQ(StorageCleaner::remove(refused, permanently, home.env), RemovalReport{.failures = failures});
        EXPECT_EQ(read(home.key), "private key");
        EXPECT_EQ(read(profile + "/places.sqlite"), "history");
        EXPECT_EQ(read(home.real + "/.local/share/Trash/info/old.txt.trashinfo").substr(0, 12), "[Trash Info]");

        // Ordinary files go, written either way: to the Trash, for good, and out of the Trash.
        uint64_t freed = allocated(home.real + "/.local/share/Trash/files/old.txt");
        const std::string viaLink = home.given + "/work/", direct = home.real + "/work/";
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) home.write(std::string("work/") + name, name);
        for (const char* name : {"c.txt", "d.txt"}) freed += allocated(direct + name);
        const auto trashed = StorageCleaner::remove(
            {{.path = viaLink + "a.txt", .bytes = 5}, {.path = direct + "b.txt", .bytes = 7}}, false, home.env);
        EXPECT_EQ(trashed, (RemovalReport{.removed = {viaLink + "a.txt", direct + "b.txt"}, .trashed = 12, .trashedItems = 2}));
        const std::string trashedOld = home.given + "/.local/share/Trash/files/old.txt";
        const auto deleted = StorageCleaner::remove(
            {{.path = viaLink + "c.txt"}, {.path = direct + "d.txt"}, {.path = trashedOld}}, true, home.env);
        EXPECT_EQ(deleted, (RemovalReport{.removed = {viaLink + "c.txt", direct + "d.txt", trashedOld}, .freed = freed}));
        EXPECT_EQ(read(home.real + "/.local/share/Trash/files/a.txt"), "a.txt");
        EXPECT_EQ(read(home.real + "/.local/share/Trash/files/b.txt"), "b.txt");
        EXPECT_FALSE(fs::exists(home.real + "/work/c.txt"));
        EXPECT_FALSE(fs::exists(home.real + "/.local/share/Trash/info/old.txt.trashinfo"));

        // The organizer keeps the same places whole, written either way.
        const StorageCleaner::ProtectedAreas areas(home.env);
        for (const auto& form : {home.given, home.real}) {
            EXPECT_EQ(areas.reason(form + "/.ssh"), kNeeded) << form;
            EXPECT_EQ(areas.reason(form + "/links/to-ssh"), kNeeded) << form;
            EXPECT_EQ(areas.reason(form + "/links/to-profile"), kNeeded) << form;
            EXPECT_EQ(areas.reason(form + "/.local/share/Trash/files"), kTrashNeeds) << form;
            EXPECT_EQ(areas.reason(form + "/work"), std::nullopt) << form;
        }
    }
}

// The same protections through a second path made by bind mounts, in both shapes.
TEST(StorageCleaner, AHomeReachedThroughALinkKeepsItsProtectionsAcrossBindMounts) {
    for (const bool homeIsTheLink : {true, false}) {
        SCOPED_TRACE(homeIsTheLink ? "HOME is a link" : "home under a linked parent");
        LinkedHome home(homeIsTheLink);
        const std::string& profile = home.profile;
        fs::create_directories(home.real + "/.local/share/Trash/info");
        for (const char* name : {"bindssh", "bindprofile", "bindinfo"}) fs::create_directories(home.real + "/" + name);

        const int status = withPrivateMounts([&] {
            for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                     {home.real + "/.ssh", home.given + "/bindssh"},
                     {profile, home.given + "/bindprofile"},
                     {home.given + "/.local/share/Trash/info", home.real + "/bindinfo"}})
                if (::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0) return 10;
            int failed = 0;
            const StorageCleaner::ProtectedAreas areas(home.env);
            std::vector<StorageCleaner::Item> attempts;
            for (const auto& form : {home.given, home.real}) {
                for (const auto& [path, refusal] : std::vector<std::pair<std::string, std::string>>{
                         {form + "/bindssh", kNeeded},
                         {form + "/bindssh/id_ed25519", kNeeded},
                         {form + "/bindprofile/places.sqlite", kNeeded},
                         {form + "/bindinfo", kTrashNeeds}}) {
                    if (const auto verdict = StorageCleaner::verdict(path, home.env); verdict != Verdict::refuse(refusal)) {
                        std::fprintf(stderr, "%s: %s\n", path.c_str(), verdict.reason.c_str());
                        ++failed;
                    }
                    attempts.push_back({.path = path, .bytes = 1});
                }
                for (const char* folder : {"/bindssh", "/bindprofile", "/bindinfo"})
                    if (!areas.reason(form + folder)) {
                        std::fprintf(stderr, "%s%s: organizable\n", form.c_str(), folder);
                        ++failed;
                    }
            }
            if (failed) return 11;
            for (const bool permanently : {false, true}) {
                const auto report = StorageCleaner::remove(attempts, permanently, home.env);
                if (!report.removed.empty() || report.failures.size() != attempts.size()) return 12;
            }
            return read(home.key) == "private key" && read(profile + "/places.sqlite") == "history" ? 0 : 13;
        });
        if (status == kNoPrivateMounts) GTEST_SKIP() << noPrivateMountsReason();
        EXPECT_EQ(status, 0);
    }
}

// The user chose Downloads/big.iso; while the question was open another program put something
// else at that name. Neither Move to Trash nor Delete Immediately touches what is there now, and
// the report names the item. Unchanged, the chosen item goes as ever; chosen from a list that knew
// only its type, nothing tells it from another, and it stays.
TEST(StorageCleaner, OnlyTheChosenItemIsRemoved) {
    const std::string changed = "Changed since it was listed";
    const std::string cannotTell = "Quillmere can't tell whether it was replaced since it was listed; analyze again";
    using Swap = std::function<void(const Home&, const std::string&)>;
    const Swap keep = [](const Home&, const std::string&) {};
    const Swap folderOfFiles = [](const Home& home, const std::string& at) {
        fs::rename(at, home / "moved");
        for (int i = 0; i < 1000; ++i) home.dir.write("home/Downloads/big.iso/f" + std::to_string(i), "theirs");
    };
    const Swap otherFolder = [](const Home& home, const std::string& at) {
        fs::rename(at, home / "moved");
        home.dir.write("home/Downloads/big.iso/theirs.txt", "theirs");
    };
    const Swap link = [](const Home& home, const std::string& at) {
        fs::rename(at, home / "moved");
        fs::create_symlink(home.dir.write("home/keep/theirs.txt", "theirs"), at);
    };
    const Swap savedAnew = [](const Home& home, const std::string& at) {
        fs::rename(at, home / "moved");
        home.dir.write("home/Downloads/big.iso", "theirs");
    };
    struct Case {
        const char* what;
        bool folder;   // what was chosen: a folder, else a file
        bool typeOnly; // the list knew no device and inode
        Swap swap;     // puts something else at the name
        bool removed;
        bool swapped = true; // something else is there now, the chosen item moved away
    };
    const std::vector<Case> cases{
        {"a file swapped for a folder of files", false, false, folderOfFiles, false},
        {"a folder swapped for another folder", true, false, otherFolder, false},
        {"a file swapped for a link", false, false, link, false},
        {"a file saved anew under its name", false, false, savedAnew, false},
        {"a file known only as a file, swapped for a folder", false, true, folderOfFiles, false},
        {"a file left as it was", false, false, keep, true},
        {"a folder left as it was", true, false, keep, true},
        {"a folder known only as a folder, left as it was", true, true, keep, false, false},
    };
    auto entriesIn = [](const std::string& folder) {
        return fs::is_directory(fs::symlink_status(folder))
                   ? std::distance(fs::directory_iterator(folder), fs::directory_iterator())
                   : -1;
    };
    for (const bool permanently : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (permanently ? ", deleted for good" : ", moved to the Trash"));
            Home home;
            const std::string at = home / "Downloads/big.iso";
            if (c.folder) home.dir.write("home/Downloads/big.iso/mine.txt", "mine");
            else allocate(at, 3'000'000);
            const auto seen = ItemIdentity::at(at);
            ASSERT_TRUE(seen);
            const ItemIdentity chosen = c.typeOnly ? ItemIdentity::ofType(c.folder) : *seen;
            c.swap(home, at);
            const auto theirs = ItemIdentity::at(at);
            const auto theirEntries = entriesIn(at);

            const auto report = StorageCleaner::remove({{.path = at, .bytes = 3'000'000, .identity = chosen}},
                                                       permanently, home.env);
            if (c.removed) {
                EXPECT_EQ(report.removed, std::vector<std::string>{at});
                EXPECT_TRUE(report.failures.empty()) << report.failures.front().reason;
                EXPECT_FALSE(fs::exists(fs::symlink_status(at)));
                continue;
            }
            EXPECT_EQ(report, (RemovalReport{.failures = {{.path = at, .reason = c.typeOnly ? cannotTell : changed}}}));
            EXPECT_EQ(ItemIdentity::at(at), theirs) << "what is there now stays";
            EXPECT_EQ(entriesIn(at), theirEntries);
            EXPECT_EQ(fs::exists(fs::symlink_status(home / "moved")), c.swapped)
                << "the chosen item was moved away, not removed";
            EXPECT_TRUE(holdsNothing(home.trash("files")));
            EXPECT_TRUE(holdsNothing(home.trash("info")));
        }
}

// The name changes hands at every step of a move to the Trash: the chosen file is swapped for a
// folder of someone else's just after the n-th time the move looks at what the name holds.
// Whenever that happens, only the chosen file may end up in the Trash, and the folder stays where
// it was put, whole, with no info file left behind for it.
TEST(StorageCleaner, AMoveToTheTrashTakesOnlyTheChosenItemWhenTheNameChangesHands) {
    for (int swapAt = 1; swapAt <= 4; ++swapAt) {
        SCOPED_TRACE("swapped after question " + std::to_string(swapAt));
        Home home;
        const std::string at = home.dir.write("home/Downloads/big.iso", "mine");
        home.dir.write("home/theirs/a.txt", "theirs");
        home.dir.write("home/theirs/b.txt", "theirs");
        const auto mine = ItemIdentity::at(at);
        ASSERT_TRUE(mine);
        UniqueFd parent(::open((home / "Downloads").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        int asked = 0;
        const TreeRemoval::Chosen chosen = [&](const ItemIdentity& now, TreeRemoval::Look) {
            const bool same = now.inode() == mine->inode();
            if (++asked == swapAt) {
                ::renameat2(AT_FDCWD, at.c_str(), AT_FDCWD, (home / "mine.iso").c_str(), RENAME_NOREPLACE);
                ::renameat2(AT_FDCWD, (home / "theirs").c_str(), AT_FDCWD, at.c_str(), RENAME_NOREPLACE);
            }
            return same;
        };
        const auto moved = Trash::moveAt(parent.get(), home / "Downloads", "big.iso", home.env, 1'700'000'000, chosen);
        // It looks first, again just before the rename, and at what landed: every swap here is met.
        const bool swapped = asked >= swapAt;
        EXPECT_TRUE(swapped || swapAt > 3) << "asked " << asked << " times";
        if (moved.ok()) {
            EXPECT_EQ(read(home.trash("files/big.iso")), "mine");
            EXPECT_TRUE(fs::exists(home.trash("info/big.iso.trashinfo")));
        } else {
            EXPECT_TRUE(moved.changed) << moved.error;
            EXPECT_TRUE(swapped);
            EXPECT_TRUE(holdsNothing(home.trash("files")));
            EXPECT_TRUE(holdsNothing(home.trash("info")));
        }
        if (swapped) {
            EXPECT_EQ(read(at + "/a.txt"), "theirs");
            EXPECT_EQ(read(at + "/b.txt"), "theirs");
        }
    }
}

// A folder chosen for deletion is swapped for another one between the look at its name and its
// opening: nothing in either is deleted.
TEST(StorageCleaner, ADeleteEntersOnlyTheChosenFolder) {
    Home home;
    home.dir.write("home/Downloads/big/mine.txt", "mine");
    home.dir.write("home/theirs/keep.txt", "theirs");
    const auto mine = ItemIdentity::at(home / "Downloads/big");
    ASSERT_TRUE(mine);
    UniqueFd parent(::open((home / "Downloads").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const TreeRemoval::Chosen chosen = [&](const ItemIdentity& now, TreeRemoval::Look) {
        const bool same = now.inode() == mine->inode();
        ::renameat2(AT_FDCWD, (home / "Downloads/big").c_str(), AT_FDCWD, (home / "theirs").c_str(), RENAME_EXCHANGE);
        return same;
    };
    TreeRemoval::Tally tally;
    EXPECT_EQ(TreeRemoval::removeAt(parent.get(), "big", &tally, chosen), ESTALE);
    EXPECT_EQ(tally, TreeRemoval::Tally{});
    EXPECT_EQ(read(home / "Downloads/big/keep.txt"), "theirs");
    EXPECT_EQ(read(home / "theirs/mine.txt"), "mine");
}

// Another program swaps the chosen file with a folder of its own just after the removal's n-th
// look, and again after every look that follows; once the removal has taken the file aside, it
// moves its folder into the empty name. Whatever n, in both ways, the folder never loses a file and
// never lands in the Trash; the chosen file goes, or stays whole with a failure saying it changed,
// and goes once the other program stops.
TEST(StorageCleaner, AFolderSwappedInOverAndOverIsNeverRemoved) {
    for (const bool permanently : {false, true})
        for (int swapFrom = 1;; ++swapFrom) {
            SCOPED_TRACE(std::string(permanently ? "deleted for good" : "moved to the Trash") + ", swapped from look " +
                         std::to_string(swapFrom));
            Home home;
            const std::string name = home / "Downloads/big.iso";
            const std::string other = home / "Downloads/other";
            for (int i = 0; i < 20; ++i) home.dir.write("home/Downloads/other/f" + std::to_string(i), "theirs");
            home.dir.write("home/Downloads/big.iso", "mine");
            const auto mine = ItemIdentity::at(name);
            int looks = 0;
            int swaps = 0;
            RemovalReport report;
            {
                AtRemovalMoments swapper([&](TreeRemoval::Moment moment, int, const char*) {
                    if (moment != TreeRemoval::Moment::looked || ++looks < swapFrom) return;
                    swaps += ::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0 ||
                             (errno == ENOENT &&
                              ::renameat2(AT_FDCWD, other.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0);
                });
                report = StorageCleaner::remove({{.path = name, .identity = mine}}, permanently, home.env);
            }
            if (looks < swapFrom) break;
            EXPECT_GT(swaps, 0);
            const std::string folder = fs::is_directory(name) ? name : other;
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 20);
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(home.trash("files"), ec))
                EXPECT_EQ(read(entry.path()), "mine") << entry.path();
            if (!report.removed.empty()) continue;
            EXPECT_EQ(report.failures, (std::vector<RemovalFailure>{{.path = name, .reason = "Changed since it was listed"}}));
            const std::string ours = folder == name ? other : name;
            EXPECT_EQ(ItemIdentity::at(ours), mine);
            EXPECT_EQ(StorageCleaner::remove({{.path = ours, .identity = mine}}, permanently, home.env).removed,
                      std::vector<std::string>{ours});
        }
}

// Another program exchanges the chosen item's name with one of its own (renameat2
// RENAME_EXCHANGE) just after the n-th look the removal takes, and moves its own into the empty
// name once the removal has taken the chosen item aside. What it swaps in is never erased,
// whatever it is: another file, a hard link of another file (whose link count would drop), a link
// into the Trash, an empty folder for a folder. A delete that met the other item says so, the
// chosen item goes once the other program stops, and no name the deletion used is left behind.
TEST(StorageCleaner, ADeleteNeverErasesWhatAnotherProgramSwapsIn) {
    struct Case {
        const char* what;
        bool folder;                                // the chosen items are folders, else files
        std::function<void(const Home&)> makeTheirs; // puts their item at Downloads/Q.doc
    };
    const std::vector<Case> cases{
        {"another file", false, [](const Home& home) { home.dir.write("home/Downloads/Q.doc", "theirs"); }},
        {"a hard link of another file", false,
         [](const Home& home) {
             fs::create_directories(home / "Downloads");
             fs::create_hard_link(home.dir.write("home/keep/Q.doc", "theirs"), home / "Downloads/Q.doc");
         }},
        {"a link into the Trash", false,
         [](const Home& home) {
             home.dir.write("home/.local/share/Trash/files/old.log", "trashed");
             fs::create_directories(home / "Downloads");
             fs::create_directory_symlink(home.trash("files"), home / "Downloads/Q.doc");
         }},
        {"an empty folder", true, [](const Home& home) { fs::create_directories(home / "Downloads/Q.doc"); }},
    };
    auto described = [](const std::string& path) {
        const auto st = fs::symlink_status(path);
        if (fs::is_symlink(st)) return "link to " + fs::read_symlink(path).string();
        if (fs::is_directory(st)) return "folder of " + std::to_string(std::distance(fs::directory_iterator(path), {}));
        return read(path) + ", " + std::to_string(fs::hard_link_count(path)) + " links";
    };
    for (const auto& c : cases)
        for (int swapAt = 1;; ++swapAt) {
            SCOPED_TRACE(std::string(c.what) + ", swapped after look " + std::to_string(swapAt));
            Home home;
            const std::string name = home / "Downloads/x.iso";
            const std::string other = home / "Downloads/Q.doc";
            c.makeTheirs(home);
            if (c.folder) home.dir.write("home/Downloads/x.iso/mine.txt", "mine");
            else home.dir.write("home/Downloads/x.iso", "mine");
            const auto mine = ItemIdentity::at(name);
            const auto theirs = ItemIdentity::at(other);
            const std::string theirsBefore = described(other);
            int looks = 0;
            bool swapped = false;
            RemovalReport report;
            {
                AtRemovalMoments swapper([&](TreeRemoval::Moment moment, int, const char*) {
                    if (moment != TreeRemoval::Moment::looked || ++looks != swapAt) return;
                    swapped = ::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0 ||
                              (errno == ENOENT &&
                               ::renameat2(AT_FDCWD, other.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0);
                });
                report = StorageCleaner::remove({{.path = name, .identity = mine}}, true, home.env);
            }
            if (looks < swapAt) break;
            EXPECT_TRUE(swapped);
            for (const auto& failure : report.failures) EXPECT_EQ(failure.reason, "Changed since it was listed");
            const std::string theirsNow = ItemIdentity::at(name) == theirs ? name : other;
            EXPECT_EQ(ItemIdentity::at(theirsNow), theirs);
            EXPECT_EQ(described(theirsNow), theirsBefore);
            if (report.removed.empty()) {
                const std::string ours = theirsNow == name ? other : name;
                EXPECT_EQ(StorageCleaner::remove({{.path = ours, .identity = mine}}, true, home.env).removed,
                          std::vector<std::string>{ours});
            }
            EXPECT_EQ(ItemIdentity::at(theirsNow), theirs);
            for (const auto& entry : fs::directory_iterator(home / "Downloads"))
                EXPECT_EQ(entry.path(), theirsNow);
        }
}

TEST(StorageCleaner, PermanentRemovalNeverFollowsLinksInsideTheTree) {
    Home home;
    TempDir outside;
    outside.write("keep/precious.txt", "precious");
    home.dir.write("home/build/out/a.o", "object");
    home.dir.write("home/build/out/deep/b.o", "object");
    fs::create_symlink(outside / "keep", home / "build/out/linked-folder");
    fs::create_symlink(outside / "keep/precious.txt", home / "build/linked-file");

    const uint64_t held = allocated(home / "build/out/a.o") + allocated(home / "build/out/deep/b.o");
    const auto report = StorageCleaner::remove({{.path = home / "build", .bytes = 12'288}}, true, home.env);
    EXPECT_EQ(report.removed, std::vector<std::string>{home / "build"});
    EXPECT_EQ(report.freed, held) << "what left the disk, not the size given";
    EXPECT_EQ(report.trashed, 0u);
    EXPECT_TRUE(report.failures.empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(home / "build")));
    EXPECT_EQ(read(outside / "keep/precious.txt"), "precious");
}

// A user deleting a folder for good in which some can't go (a read-only module cache, a folder
// they may not enter): what went is counted as it went, what stayed is said with the first
// reason, and the report keeps the folder among its failures, as it still stands. A file whose
// blocks another link keeps frees nothing; two links inside the folder free their blocks once.
TEST(StorageCleaner, APermanentDeleteStoppedPartWaySaysWhatWentAndWhatStayed) {
    Home home;
    const std::string block(10'000, 'b');
    uint64_t expected = 0;
    for (int i = 0; i < 20; ++i) expected += allocated(home.dir.write("home/go/src/f" + std::to_string(i) + ".go", block));
    for (int i = 0; i < 5; ++i) home.dir.write("home/go/pkg/mod/locked/m" + std::to_string(i) + ".zip", block);
    home.dir.write("home/go/sealed/secret", block);
    expected += allocated(home.dir.write("home/go/twin", block));
    fs::create_hard_link(home / "go/twin", home / "go/src/twin-link");
    home.dir.write("home/keep/original.bin", block);
    fs::create_hard_link(home / "keep/original.bin", home / "go/linked.bin");
    // Removed whole beside it, with links of its own.
    const uint64_t wholeBytes = allocated(home.dir.write("home/build/out.o", block));
    fs::create_hard_link(home / "build/out.o", home / "build/copy.o");
    giveToOrdinaryUser(home.path, home.dir.path());
    fs::permissions(home / "go/pkg/mod/locked", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(home / "go/sealed", fs::perms::none);

    const std::vector<StorageCleaner::Item> items{{.path = home / "go", .bytes = 1}, {.path = home / "build", .bytes = 1}};
    const int answer = asOrdinaryUser([&] {
        const auto report = StorageCleaner::remove(items, true, home.env);
        const RemovalReport wanted{.removed = {home / "build"},
                                   .freed = expected + wholeBytes,
                                   .failures = {{.path = home / "go",
                                                 .reason = "Permission denied",
                                                 .partly = true,
                                                 .freed = expected,
                                                 .stayedFiles = 5,
                                                 .stayedFolders = 5}}};
        if (report == wanted) return 0;
        std::fprintf(stderr, "freed %llu of %llu, removed %zu\n", static_cast<unsigned long long>(report.freed),
                     static_cast<unsigned long long>(wanted.freed), report.removed.size());
        for (const auto& f : report.failures)
            std::fprintf(stderr, "%s: %s, partly %d, freed %llu, stayed %lld files %lld folders\n", f.path.c_str(),
                         f.reason.c_str(), f.partly, static_cast<unsigned long long>(f.freed),
                         static_cast<long long>(f.stayedFiles), static_cast<long long>(f.stayedFolders));
        return 1;
    });
    for (const char* folder : {"go/sealed", "go/pkg/mod/locked"}) fs::permissions(home / folder, fs::perms::owner_all);
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(fs::exists(home / "go/src"));
    EXPECT_FALSE(fs::exists(home / "go/linked.bin"));
    EXPECT_TRUE(fs::exists(home / "go/pkg/mod/locked/m4.zip"));
    EXPECT_TRUE(fs::exists(home / "go/sealed/secret"));
    EXPECT_EQ(read(home / "keep/original.bin"), block);
    EXPECT_FALSE(fs::exists(home / "build"));
}

// A folder deleted in part whose name another program takes meanwhile (it makes "Old" again while
// the old one is being deleted): what stayed cannot have its name back, so it stays under the name
// it was deleted under, and the report says where. Here what stayed is a subfolder another
// program swapped for a folder of the user's after the listing: it changed while being removed.
TEST(StorageCleaner, WhatStayedOfAFolderWhoseNameWasTakenIsNamedWhereItIs) {
    Home home;
    const std::string old = home / "Downloads/Old";
    const uint64_t went = allocated(home.dir.write("home/Downloads/Old/a.bin", std::string(20'000, 'a')));
    home.dir.write("home/Downloads/Old/sub/b.txt", "mine");
    home.dir.write("home/keep/k.txt", "kept");
    const std::string staged = home / ("Downloads/" + TreeRemoval::stagedName("Old", 1));
    bool acted = false;
    RemovalReport report;
    {
        AtRemovalMoments other([&](TreeRemoval::Moment moment, int, const char*) {
            if (moment != TreeRemoval::Moment::listed || acted) return;
            acted = ::renameat2(AT_FDCWD, (staged + "/sub").c_str(), AT_FDCWD, (home / "keep").c_str(),
                                RENAME_EXCHANGE) == 0;
            home.dir.write("home/Downloads/Old/new.txt", "new");
        });
        report = StorageCleaner::remove({{.path = old}}, true, home.env);
    }
    ASSERT_TRUE(acted);
    EXPECT_EQ(report, (RemovalReport{.freed = went,
                                     .failures = {{.path = old,
                                                   .reason = "It changed while it was being removed; try again",
                                                   .partly = true,
                                                   .freed = went,
                                                   .stayedFiles = 1,
                                                   .stayedFolders = 2,
                                                   .leftAt = staged}}}));
    EXPECT_EQ(read(old + "/new.txt"), "new");
    EXPECT_EQ(read(staged + "/sub/k.txt"), "kept");
    EXPECT_EQ(read(home / "keep/b.txt"), "mine");
}

// The program quits while it deletes a folder: the stop comes as the walk has emptied one
// subfolder and listed the other. The folder stands under its own name again with what the walk
// had not reached, the report says how far it went, and the items after it are left as they were.
TEST(StorageCleaner, ARemovalStoppedPartWayLeavesTheFolderUnderItsOwnName) {
    Home home;
    const std::string old = home / "Downloads/Old";
    home.dir.write("home/Downloads/Old/one/a.bin", std::string(20'000, 'a'));
    home.dir.write("home/Downloads/Old/two/b.bin", std::string(20'000, 'b'));
    const std::string next = home.dir.write("home/Downloads/next.txt", "next");
    std::atomic<bool> stopped = false;
    int listed = 0;
    RemovalReport report;
    {
        // The top folder, then its first subfolder, then the second: stop there.
        AtRemovalMoments quit([&](TreeRemoval::Moment moment, int, const char*) {
            if (moment == TreeRemoval::Moment::listed && ++listed == 3) stopped = true;
        });
        report = StorageCleaner::remove({{.path = old}, {.path = next}}, true, home.env, [&] { return stopped.load(); });
    }
    ASSERT_EQ(listed, 3);
    ASSERT_EQ(report.failures.size(), 2u);
    const RemovalFailure& part = report.failures[0];
    EXPECT_EQ(part.path, old);
    EXPECT_TRUE(part.partly && part.stopped);
    EXPECT_EQ(part.reason, "The removal was stopped part-way; the rest of it stayed");
    EXPECT_GT(part.freed, 0u);
    EXPECT_EQ(part.freed, report.freed);
    EXPECT_TRUE(part.leftAt.empty());
    EXPECT_EQ(report.failures[1], (RemovalFailure{.path = next,
                                                  .reason = "The removal was stopped before it got to it",
                                                  .stopped = true}));
    EXPECT_TRUE(report.removed.empty());
    // One subfolder went whole, the other stayed whole, and no name of the removal's own is left.
    EXPECT_EQ(fs::exists(old + "/one") + fs::exists(old + "/two"), 1);
    EXPECT_TRUE(fs::exists(old + "/one/a.bin") || fs::exists(old + "/two/b.bin"));
    auto names = DirList::names(home / "Downloads");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Old", "next.txt"}));
}

// A deletion cut short by a kill leaves the item's remains beside it under the name it was
// deleted under; the user asks again for the path listed before. The report names where the
// remains are when they are that item (or, with nothing listed, whatever stands there under that
// name), never nothing; an item merely gone, or another item under such a name, is gone as ever.
TEST(StorageCleaner, AnItemWhoseDeletionWasCutShortSaysWhereItsRemainsAre) {
    struct Case {
        const char* label;
        int number;    // the staged name's number; 0: nothing stands there
        bool listed;   // the request carries the identity taken when it was listed
        bool otherItem; // what stands under the staged name is another item than the listed one
        bool told;
    };
    const Case cases[] = {
        {"remains of the listed folder", 1, true, false, true},
        {"remains under a later number, the first ones another item's", 3, true, false, true},
        {"remains, nothing listed (the command line)", 1, false, false, true},
        {"another item under the staged name", 1, true, true, false},
        {"merely gone", 0, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Home home;
        const std::string old = home / "Downloads/Old";
        home.dir.write("home/Downloads/Old/left.bin", "left");
        const auto identity = ItemIdentity::at(old);
        ASSERT_TRUE(identity);
        const std::string staged = home / ("Downloads/" + TreeRemoval::stagedName("Old", std::max(c.number, 1)));
        for (int number = 1; number < c.number; ++number)
            fs::create_directories(home / ("Downloads/" + TreeRemoval::stagedName("Old", number)));
        if (c.otherItem) {
            fs::create_directories(staged);
            fs::remove_all(old);
        } else if (c.number > 0) {
            fs::rename(old, staged);
        } else {
            fs::remove_all(old);
        }
        for (bool permanently : {true, false}) {
            const auto report = StorageCleaner::remove(
                {{.path = old, .identity = c.listed ? identity : std::nullopt}}, permanently, home.env);
            const RemovalReport expected{
                .failures = c.told ? std::vector<RemovalFailure>{{.path = old,
                                                                  .reason = "An earlier deletion of it was cut short",
                                                                  .leftAt = staged}}
                                   : std::vector<RemovalFailure>{}};
            EXPECT_EQ(report, expected) << (permanently ? "deleted" : "trashed");
        }
        if (c.number > 0) {
            EXPECT_EQ(read(staged + "/left.bin"), c.otherItem ? "<missing>" : "left");
        }
    }
}

TEST(StorageCleaner, TrashedItemsAreListedAndRestoredByTheFileManager) {
    Home home;
    const std::string file = home.dir.write("home/work/report.pdf", "first");
    home.dir.write("home/work/folder/inside.txt", "inside");
    home.dir.write("home/work/my notes \u00FC%.txt", "notes");

    const auto report = StorageCleaner::remove({{.path = file, .bytes = 10},
                                                {.path = home / "work/folder", .bytes = 20},
                                                {.path = home / "work/my notes \u00FC%.txt", .bytes = 30},
                                                {.path = home / "work/gone.txt", .bytes = 40}},
                                               false, home.env);
    EXPECT_TRUE(report.failures.empty()) << report.failures.front().reason;
    EXPECT_EQ(report.removed.size(), 3u) << "a vanished item is neither removed nor a failure";
    EXPECT_EQ(report.trashed, 60u);
    EXPECT_EQ(report.freed, 0u);
    EXPECT_EQ(read(home.trash("files/report.pdf")), "first");
    EXPECT_EQ(read(home.trash("files/folder/inside.txt")), "inside");
    const std::string info = read(home.trash("info/my notes \u00FC%.txt.trashinfo"));
    EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + home.path + "/work/my%20notes%20%C3%BC%25.txt\nDeletionDate="))
        << info;

    // The same name again: the newcomer gets a number before its extension.
    home.dir.write("home/work/report.pdf", "second");
    ASSERT_TRUE(StorageCleaner::remove({{.path = file, .bytes = 1}}, false, home.env).failures.empty());
    EXPECT_EQ(read(home.trash("files/report 2.pdf")), "second");
    EXPECT_TRUE(fs::exists(home.trash("info/report 2.pdf.trashinfo")));
    EXPECT_EQ(read(home.trash("files/report.pdf")), "first");

    auto listed = gioTrash(home);
    if (!listed) GTEST_SKIP() << "gio cannot list the Trash here (gvfs missing)";
    EXPECT_EQ(originals(*listed, home), (std::vector<std::string>{home / "work/folder", home / "work/my notes \u00FC%.txt",
                                                            file, file}));
    // Restoring as a file manager does puts the item back where it was.
    ASSERT_TRUE(gioTrash(home, "--restore 'trash:///folder'"));
    EXPECT_EQ(read(home / "work/folder/inside.txt"), "inside");
    EXPECT_FALSE(fs::exists(home.trash("info/folder.trashinfo")));
}

// A removal beside another removal of the same files (a second window, a file manager), the other
// taking the items just after the first one's n-th look at one of them: whatever the other took
// first is gone as asked, not "No such file or directory", in either way of removing.
TEST(StorageCleaner, ItemsAnotherRemovalTookFirstAreNoFailure) {
    for (const bool permanently : {true, false})
        for (int takenAt = 1;; ++takenAt) {
            SCOPED_TRACE(std::string(permanently ? "deleted" : "trashed") + ", taken after look " +
                         std::to_string(takenAt));
            Home home;
            std::vector<StorageCleaner::Item> items;
            for (int i = 0; i < 3; ++i)
                items.push_back({.path = home.dir.write("home/Downloads/f" + std::to_string(i), "x")});
            int looks = 0;
            int mostLooks = 0;
            std::vector<RemovalReport> reports;
            RemovalReport report;
            {
                AtRemovalMoments other([&](TreeRemoval::Moment moment, int dirfd, const char*) {
                    if (moment != TreeRemoval::Moment::looked) return;
                    // Each item's first look is at its path as written.
                    if (dirfd == AT_FDCWD) looks = 0;
                    mostLooks = std::max(mostLooks, ++looks);
                    if (looks == takenAt) reports.push_back(StorageCleaner::remove(items, !permanently, home.env));
                });
                report = StorageCleaner::remove(items, permanently, home.env);
            }
            if (mostLooks < takenAt) break;
            ASSERT_FALSE(reports.empty());
            size_t trashed = 0;
            size_t removed = report.removed.size();
            if (!permanently) trashed += report.removed.size();
            for (const auto& other : reports) {
                removed += other.removed.size();
                if (permanently) trashed += other.removed.size();
                for (const auto& failure : other.failures) ADD_FAILURE() << failure.path << ": " << failure.reason;
            }
            for (const auto& failure : report.failures) ADD_FAILURE() << failure.path << ": " << failure.reason;
            EXPECT_EQ(removed, items.size());
            EXPECT_TRUE(holdsNothing(home / "Downloads"));
            // What a Move to Trash says it moved is in the Trash.
            std::error_code ec;
            EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(home.trash("files"), ec),
                                                         fs::directory_iterator())),
                      trashed);
        }
}

// An item already in the Trash, named there or reached through a link to the Trash's files (a
// shortcut in Downloads): Move to Trash leaves it where it is, with its info, and says so; only
// deleting it erases it, info and all. Where each lies is judged alike before and during removal.
TEST(StorageCleaner, ItemsAlreadyInTheTrashStayUnlessDeletedForGood) {
    Home home;
    for (const char* name : {"old.log", "e.pdf", "keep.log"}) home.dir.write(std::string("home/") + name, name);
    ASSERT_TRUE(StorageCleaner::remove({{.path = home / "old.log"}, {.path = home / "e.pdf"}, {.path = home / "keep.log"}},
                                       false, home.env)
                    .failures.empty());
    fs::create_directories(home / "Downloads");
    fs::create_directory_symlink(home.trash("files"), home / "Downloads/tl");
    const std::string direct = home.trash("files/old.log"), viaLink = home / "Downloads/tl/e.pdf";

    EXPECT_EQ(StorageCleaner::inTrash({direct, viaLink, home / "Downloads/tl", home.trash("files"),
                                       home.trash("info/e.pdf.trashinfo"), home / "Downloads/none.txt"},
                                      home.env),
              (std::vector<bool>{true, true, false, false, false, false}));

    const auto kept = StorageCleaner::remove({{.path = direct, .bytes = 1}, {.path = viaLink, .bytes = 2}}, false, home.env);
    EXPECT_EQ(kept, (RemovalReport{.alreadyInTrash = {direct, viaLink}}));
    for (const char* name : {"old.log", "e.pdf"}) {
        EXPECT_EQ(read(home.trash("files/") + name), name);
        EXPECT_TRUE(fs::exists(home.trash("info/") + name + ".trashinfo")) << name;
    }

    const uint64_t held = allocated(direct) + allocated(home.trash("files/e.pdf"));
    const auto deleted = StorageCleaner::remove({{.path = direct, .bytes = 1}, {.path = viaLink, .bytes = 2}}, true, home.env);
    EXPECT_EQ(deleted, (RemovalReport{.removed = {direct, viaLink}, .freed = held}));
    for (const char* name : {"old.log", "e.pdf"}) {
        EXPECT_FALSE(fs::exists(home.trash("files/") + name)) << name;
        EXPECT_FALSE(fs::exists(home.trash("info/") + name + ".trashinfo")) << name;
    }
    EXPECT_TRUE(fs::exists(home.trash("info/keep.log.trashinfo")));
    if (auto listed = gioTrash(home)) {
        EXPECT_EQ(originals(*listed, home), std::vector<std::string>{home / "keep.log"});
    }

    EXPECT_EQ(StorageCleaner::remove({}, false, home.env), RemovalReport{});

    // The Trash's own folders stay, even reached through a link: without "info" nothing in it
    // could be restored.
    fs::create_directory_symlink(home.trash("info"), home / "shortcut");
    const auto refused = StorageCleaner::remove({{.path = home.trash("info")},
                                                 {.path = home.trash("files")},
                                                 {.path = home.data + "/Trash"},
                                                 {.path = home / "shortcut/keep.log.trashinfo"}},
                                                true, home.env);
    EXPECT_TRUE(refused.removed.empty());
    ASSERT_EQ(refused.failures.size(), 4u);
    for (const auto& failure : refused.failures) EXPECT_EQ(failure.reason, kTrashNeeds) << failure.path;
    EXPECT_EQ(read(home.trash("files/keep.log")), "keep.log");
    EXPECT_TRUE(fs::exists(home.trash("info/keep.log.trashinfo")));
}

TEST(StorageCleaner, NamesTooLongForAnInfoFileAreStoredShorter) {
    Home home;
    const std::string longName = std::string(246, 'n') + ".pdf"; // 250 bytes
    home.dir.write("home/work/" + longName, "long");
    home.dir.write("home/work/" + std::string(255, 'm'), "longest");
    const auto report = StorageCleaner::remove(
        {{.path = home / ("work/" + longName)}, {.path = home / ("work/" + std::string(255, 'm'))}}, false, home.env);
    ASSERT_TRUE(report.failures.empty()) << report.failures.front().reason;
    const std::string stored = std::string(241, 'n') + ".pdf";
    EXPECT_EQ(read(home.trash("files/" + stored)), "long");
    EXPECT_TRUE(read(home.trash("info/" + stored + ".trashinfo"))
                    .starts_with("[Trash Info]\nPath=" + home.path + "/work/" + longName + "\n"))
        << "the info keeps the whole name";
    EXPECT_EQ(read(home.trash("files/" + std::string(245, 'm'))), "longest");

    // A second item shortened to the same name is numbered within the limit.
    home.dir.write("home/work/" + longName, "again");
    ASSERT_TRUE(StorageCleaner::remove({{.path = home / ("work/" + longName)}}, false, home.env).failures.empty());
    EXPECT_EQ(read(home.trash("files/" + std::string(239, 'n') + " 2.pdf")), "again");

    if (auto listed = gioTrash(home)) {
        EXPECT_EQ(originals(*listed, home),
                  (std::vector<std::string>{home / ("work/" + std::string(255, 'm')), home / ("work/" + longName),
                                            home / ("work/" + longName)}));
    }
}

// A link goes to the Trash as a link, whatever it points at, and what it points at stays. It is
// an item moved there like any other, though its size is next to nothing.
TEST(StorageCleaner, ALinkGoesToTheTrashAsALink) {
    Home home;
    home.dir.write("home/Downloads/target.bin", "target");
    fs::create_directories(home / "Downloads/folder");
    fs::create_symlink("target.bin", home / "Downloads/alias");
    fs::create_directory_symlink(home / "Downloads/folder", home / "Downloads/folder-alias");
    fs::create_symlink("nowhere", home / "Downloads/dangling");
    const std::vector<std::string> links{home / "Downloads/alias", home / "Downloads/folder-alias",
                                         home / "Downloads/dangling"};
    const auto report =
        StorageCleaner::remove({{.path = links[0]}, {.path = links[1]}, {.path = links[2]}}, false, home.env);
    EXPECT_EQ(report, (RemovalReport{.removed = links, .trashedItems = 3}));
    EXPECT_EQ(fs::read_symlink(home.trash("files/alias")), "target.bin");
    EXPECT_EQ(fs::read_symlink(home.trash("files/folder-alias")), home / "Downloads/folder");
    EXPECT_EQ(fs::read_symlink(home.trash("files/dangling")), "nowhere");
    EXPECT_TRUE(read(home.trash("info/alias.trashinfo")).starts_with("[Trash Info]\nPath=" + links[0] + "\n"));
    EXPECT_EQ(read(home / "Downloads/target.bin"), "target");
    EXPECT_TRUE(fs::is_directory(home / "Downloads/folder"));
}

// Paths longer than PATH_MAX, which a scan reaches and Large Files lists: their folders are
// opened one by one, so what lies there goes to the Trash, out of it and away for good, and the
// rules hold down there as anywhere (a link on the way to the keys is followed and refused).
TEST(StorageCleaner, ItemsDeeperThanTheLongestPathAreRemoved) {
    Home home;
    home.dir.write("home/.ssh/id_ed25519", "private key");
    const std::string top = home / "Downloads/deep";
    fs::create_directories(top);
    struct Cleanup {
        std::string downloads;
        // std::filesystem can't take such paths whole.
        ~Cleanup() { TreeRemoval::removeAt(UniqueFd(::open(downloads.c_str(), O_RDONLY | O_DIRECTORY)).get(), "deep"); }
    } cleanup{home / "Downloads"};
    const std::string name(250, 'd');
    std::string deep = top;
    UniqueFd at(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; i < 20 && at; ++i) {
        ASSERT_EQ(::mkdirat(at.get(), name.c_str(), 0755), 0);
        at = UniqueFd(::openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        deep += "/" + name;
    }
    ASSERT_TRUE(at);
    ASSERT_GT(deep.size(), 4096u);
    auto write = [&](const char* file, const std::string& text) {
        UniqueFd fd(::openat(at.get(), file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        return fd && ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    };
    ASSERT_TRUE(write("a.bin", "a") && write("b.bin", "b") && write("c.bin", "c"));
    ASSERT_EQ(::mkdirat(at.get(), "sub", 0755), 0);
    ASSERT_TRUE(write("sub/inner.bin", std::string(10'000, 'i')));
    ASSERT_EQ(::symlinkat((home / ".ssh").c_str(), at.get(), "keys"), 0);
    ASSERT_EQ(::symlinkat(home.trash("files").c_str(), at.get(), "tl"), 0);

    // Chosen as the command-line tool chooses, by what stands there and what it holds.
    EXPECT_EQ(StorageCleaner::verdict(deep + "/a.bin", home.env), Verdict::allow());
    const auto identity = ItemIdentity::at(deep + "/a.bin");
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->type(), ItemIdentity::Type::file);
    struct stat st {};
    ASSERT_EQ(::fstatat(at.get(), "a.bin", &st, 0), 0);
    const uint64_t bytes = StorageScanner::measure(deep + "/a.bin").bytes;
    EXPECT_EQ(bytes, static_cast<uint64_t>(st.st_blocks) * 512);
    auto report = StorageCleaner::remove(
        {{.path = deep + "/a.bin", .bytes = bytes, .identity = identity}, {.path = deep + "/keys/id_ed25519"}}, false,
        home.env);
    EXPECT_EQ(report, (RemovalReport{.removed = {deep + "/a.bin"},
                                     .trashed = bytes,
                                     .trashedItems = 1,
                                     .failures = {{.path = deep + "/keys/id_ed25519", .reason = kNeeded}}}));
    EXPECT_EQ(read(home.trash("files/a.bin")), "a");
    EXPECT_TRUE(read(home.trash("info/a.bin.trashinfo")).starts_with("[Trash Info]\nPath=" + deep + "/a.bin\n"));
    EXPECT_EQ(read(home / ".ssh/id_ed25519"), "private key");

    // A folder down there is listed and measured as the explorer does, and deleted whole.
    std::vector<std::string> listed;
    for (const auto& row : StorageScanner::listing(deep)) listed.push_back(row.name);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"b.bin", "c.bin", "sub"}));
    const auto folder = StorageScanner::measure(deep + "/sub");
    EXPECT_EQ(folder.files, 1);
    EXPECT_GE(folder.bytes, 10'000u);
    ASSERT_EQ(::fstatat(at.get(), "b.bin", &st, 0), 0);
    report = StorageCleaner::remove({{.path = deep + "/b.bin", .bytes = 1}, {.path = deep + "/sub", .bytes = folder.bytes}},
                                    true, home.env);
    EXPECT_EQ(report, (RemovalReport{.removed = {deep + "/b.bin", deep + "/sub"},
                                     .freed = static_cast<uint64_t>(st.st_blocks) * 512 + folder.bytes}));
    EXPECT_NE(::fstatat(at.get(), "b.bin", &st, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_NE(::fstatat(at.get(), "sub", &st, AT_SYMLINK_NOFOLLOW), 0);

    // The Trash reached from down there: what is in it stays when trashed, and goes when deleted.
    const std::string viaLink = deep + "/tl/a.bin";
    EXPECT_EQ(StorageCleaner::inTrash({viaLink, deep + "/c.bin"}, home.env), (std::vector<bool>{true, false}));
    EXPECT_EQ(StorageCleaner::remove({{.path = viaLink}}, false, home.env), RemovalReport{.alreadyInTrash = {viaLink}});
    EXPECT_EQ(read(home.trash("files/a.bin")), "a");
    EXPECT_EQ(StorageCleaner::remove({{.path = viaLink}}, true, home.env).removed, std::vector<std::string>{viaLink});
    EXPECT_FALSE(fs::exists(home.trash("files/a.bin")));
    EXPECT_FALSE(fs::exists(home.trash("info/a.bin.trashinfo")));
}

// Something mounted inside a chosen folder: a bind mount of another folder of the same disk (the
// user's ~/Data at ~/proj/build/inner), a volume of its own, a bind mount of a single file, a bind
// mount two folders deep. It is no part of the folder: not in its size; Delete Immediately deletes
// the rest, keeps it whole and names it, counting the folders that stay around it; Move to Trash leaves the folder where it is and says why;
// and emptying a Trash that already holds such a folder (moved there before removals knew better)
// deletes the rest only, keeping the mount and the item holding it, named. Chosen itself, it stays
// as it is.
TEST(StorageCleaner, WhatIsMountedInsideAChosenFolderStaysWhole) {
    enum class Kind { folder, volume, file };
    struct Case {
        const char* what;
        std::string at; // the mount point, below the chosen folder
        Kind kind;
    };
    const std::vector<Case> cases{{"a bind mount of a folder of the same disk", "inner", Kind::folder},
                                  {"a volume of its own", "inner", Kind::volume},
                                  {"a bind mount of a single file", "notes.txt", Kind::file},
                                  {"a bind mount two folders deep", "sub/deeper/inner", Kind::folder}};
    enum class Act { deleteImmediately, moveToTrash, emptyTrash };
    for (const auto& c : cases)
        for (const Act act : {Act::deleteImmediately, Act::moveToTrash, Act::emptyTrash}) {
            const std::string label = std::string(c.what) + (act == Act::deleteImmediately ? ", deleted immediately"
                                                             : act == Act::moveToTrash     ? ", moved to the Trash"
                                                                                           : ", in the Trash emptied");
            Home home;
            const std::string chosen = act == Act::emptyTrash ? home.trash("files/build") : home / "proj/build";
            const std::string point = chosen + "/" + c.at;
            const std::string relative = chosen.substr(home.path.size() + 1);
            const uint64_t own = allocated(home.dir.write("home/" + relative + "/a.o", std::string(10'000, 'a'))) +
                                 allocated(home.dir.write("home/" + relative + "/sub/b.o", std::string(5'000, 'b')));
            if (act == Act::emptyTrash)
                home.dir.write("home/.local/share/Trash/info/build.trashinfo",
                               "[Trash Info]\nPath=" + home / "proj/build" + "\nDeletionDate=2024-05-01T10:00:00\n");
            home.dir.write("home/Data/keep.txt", "kept");
            home.dir.write("home/Data/more/deep.txt", "kept too");
            const int status = withPrivateMounts([&] {
                ChildChecks check{.label = label};
                bool mounted = false;
                if (c.kind == Kind::file) {
                    std::ofstream(point) << "";
                    mounted = ::mount((home / "Data/keep.txt").c_str(), point.c_str(), nullptr, MS_BIND, nullptr) == 0;
                } else {
                    fs::create_directories(point);
                    mounted = c.kind == Kind::volume
                                  ? mountVolume(point) && (std::ofstream(point + "/keep.txt") << "kept").good()
                                  : ::mount((home / "Data").c_str(), point.c_str(), nullptr, MS_BIND, nullptr) == 0;
                }
                if (!mounted) return 10;
                const std::string whole = contentsOf(point);
                const std::vector<TreeRemoval::Mount> kept{{.path = point, .folder = c.kind != Kind::file}};
                switch (act) {
                case Act::deleteImmediately: {
                    const uint64_t measured = StorageScanner::measure(chosen).bytes;
                    check(measured == own, "its size leaves out what is mounted: " + std::to_string(measured));
                    uint64_t row = 0;
                    for (const auto& entry : StorageScanner::listing(home / "proj"))
                        if (entry.name == "build") row = entry.bytes;
                    check(row == own, "its row's size leaves it out too: " + std::to_string(row));
                    const auto report = StorageCleaner::remove({{.path = chosen, .bytes = measured}}, true, home.env);
                    // The folder itself stays, and each folder between it and the mount.
                    const auto between = std::count(c.at.begin(), c.at.end(), '/');
                    const std::vector<RemovalFailure> partly{{.path = chosen,
                                                              .reason = "Another volume is mounted inside it",
                                                              .partly = true,
                                                              .freed = own,
                                                              .stayedFolders = 1 + between}};
                    check(report == RemovalReport{.freed = own, .failures = partly, .mounts = kept},
                          described(report.failures, report.mounts, report.freed));
                    // What leads to it stays, and nothing else.
                    std::vector<std::string> left;
                    for (const auto& entry : fs::directory_iterator(chosen)) left.push_back(entry.path().filename());
                    check(left == std::vector<std::string>{fs::path(c.at).begin()->string()}, "what leads to it stays");
                    check(!fs::exists(chosen + "/a.o") && !fs::exists(chosen + "/sub/b.o"), "the rest went");
                    break;
                }
                case Act::moveToTrash: {
                    const auto report = StorageCleaner::remove({{.path = chosen, .bytes = own}}, false, home.env);
                    const std::vector<RemovalFailure> refused{
                        {.path = chosen,
                         .reason = "Another volume is mounted inside it, at \u201C" + c.at +
                                   "\u201D; unmount it first, or choose Delete Immediately, which keeps what is mounted"}};
                    check(report == RemovalReport{.failures = refused},
                          described(report.failures, report.mounts, report.freed));
                    check(read(chosen + "/a.o") == std::string(10'000, 'a') && holdsNothing(home.trash("files")),
                          "the folder stays where it is");
                    break;
                }
                case Act::emptyTrash: {
                    const auto report = StorageCleaner::emptyTrash(home.env, {});
                    check(report == StorageCleaner::EmptyReport{.freed = own, .mounts = kept, .keptItems = {chosen}},
                          described(report.failures, report.mounts, report.freed));
                    check(!fs::exists(chosen + "/a.o") && fs::exists(home.trash("info/build.trashinfo")),
                          "the rest went; the item holding it stays in the Trash, with its info");
                    break;
                }
                }
                // Chosen itself, where it is mounted: nothing is removed or moved.
                if (act != Act::emptyTrash) {
                    const auto deleted = StorageCleaner::remove({{.path = point}}, true, home.env);
                    check(deleted == RemovalReport{.mounts = kept},
                          "deleted itself: " + described(deleted.failures, deleted.mounts, deleted.freed));
                    const auto trashed = StorageCleaner::remove({{.path = point}}, false, home.env);
                    check(trashed == RemovalReport{.failures = {{.path = point,
                                                                 .reason = "Another volume is mounted here; unmount it first"}}},
                          "trashed itself: " + described(trashed.failures, trashed.mounts, trashed.freed));
                }
                check(isMountPoint(point), "it is still mounted");
                check(contentsOf(point) == whole, "what is mounted is whole: " + contentsOf(point));
                check(read(home / "Data/keep.txt") == "kept" && read(home / "Data/more/deep.txt") == "kept too",
                      "the folder bound there is whole");
                return check.status();
            });
            if (status == kNoPrivateMounts) GTEST_SKIP() << noPrivateMountsReason();
            EXPECT_EQ(status, 0) << label;
        }
}

TEST(StorageCleaner, EmptyingTheTrash) {
    Home home;
    EXPECT_EQ(StorageCleaner::emptyTrash(home.env, {}), StorageCleaner::EmptyReport{}) << "no Trash yet is nothing to do";
    home.dir.write("home/a.txt", "a");
    home.dir.write("home/tree/b/c.txt", "c");
    ASSERT_TRUE(StorageCleaner::remove({{.path = home / "a.txt"}, {.path = home / "tree"}}, false, home.env)
                    .failures.empty());
    home.dir.write("home/.local/share/Trash/directorysizes", "4096 0 tree\n");

    const auto emptied = StorageCleaner::emptyTrash(home.env, {});
    EXPECT_TRUE(emptied.failures.empty());
    EXPECT_GT(emptied.freed, 0u) << "what the Trash held, measured";
    EXPECT_TRUE(fs::is_empty(home.trash("files")));
    EXPECT_TRUE(fs::is_empty(home.trash("info")));
    EXPECT_FALSE(fs::exists(home.trash("directorysizes")));
    if (auto listed = gioTrash(home)) {
        EXPECT_TRUE(originals(*listed, home).empty());
    }

    // An item that cannot be deleted keeps its info and the message says why.
    home.dir.write("home/stuck/inner.txt", "stuck");
    home.dir.write("home/loose.txt", "loose");
    ASSERT_TRUE(StorageCleaner::remove({{.path = home / "stuck"}, {.path = home / "loose.txt"}}, false, home.env)
                    .failures.empty());
    giveToOrdinaryUser(home.path, home.dir.path());
    if (::geteuid() == 0) ::chown(home.trash("files/stuck").c_str(), 0, 0);
    fs::permissions(home.trash("files/stuck"), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    if (::geteuid() != 0) fs::permissions(home.trash("files/stuck"), fs::perms::owner_read | fs::perms::owner_exec);
    const int answer = asOrdinaryUser([&] {
        const auto report = StorageCleaner::emptyTrash(home.env, {});
        return report.failures == std::vector<RemovalFailure>{{.path = home.data + "/Trash", .reason = "Permission denied"}}
                   ? 0
                   : 1;
    });
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(fs::exists(home.trash("files/stuck/inner.txt")));
    EXPECT_TRUE(fs::exists(home.trash("info/stuck.trashinfo")));
    EXPECT_FALSE(fs::exists(home.trash("files/loose.txt")));
    EXPECT_FALSE(fs::exists(home.trash("info/loose.txt.trashinfo")));
}

namespace {

// Whether the open folder is the one at a path ending in `suffix`.
bool folderEndsWith(int dirfd, const std::string& suffix) {
    return FileRead::link("/proc/self/fd/" + std::to_string(dirfd)).value_or("").ends_with(suffix);
}

} // namespace

// The program quits while the Trash is being emptied: the stop, raised part-way (here as the
// emptying looks at its 5,000th file of 20,000), ends it between two entries. What went is measured;
// the rest stays in the Trash with its info, counted, and a file manager lists just that, as what
// went took its info along;
// a folder being emptied stays under its own name with what was not reached. Emptied again, the
// rest goes, and the info that what went left behind with it.
TEST(StorageCleaner, EmptyingTheTrashStopsBetweenTwoEntries) {
    Home home;
    const std::string files = home.trash("files"), info = home.trash("info");
    fs::create_directories(files);
    fs::create_directories(info);
    const auto trashed = [&](const std::string& name) {
        std::ofstream(info + "/" + name + ".trashinfo") << Trash::infoText(home / name, 1.7e9);
    };
    constexpr int kFiles = 20'000, kReached = 5'000;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i);
        std::ofstream(files + "/" + name) << "x";
        trashed(name);
    }
    struct stat one {};
    ASSERT_EQ(::stat((files + "/f0").c_str(), &one), 0);

    std::atomic<bool> stop = false;
    int looked = 0;
    {
        AtRemovalMoments count([&](TreeRemoval::Moment moment, int, const char*) {
            if (moment == TreeRemoval::Moment::looked && ++looked == kReached) stop = true;
        });
        const auto report = StorageCleaner::emptyTrash(home.env, {}, [&] { return stop.load(); });
        EXPECT_TRUE(report.stopped);
        EXPECT_TRUE(report.failures.empty());
        EXPECT_EQ(report.freed, static_cast<uint64_t>(kReached) * static_cast<uint64_t>(one.st_blocks) * 512);
        EXPECT_EQ(report.stayedItems, kFiles - kReached);
        EXPECT_TRUE(report.keptItems.empty()) << "counted, not named";
    }
    const auto left = namesIn(files);
    ASSERT_EQ(left.size(), static_cast<size_t>(kFiles - kReached)) << "the one looked at last went, nothing after it";
    for (const auto& name : left) EXPECT_TRUE(fs::exists(info + "/" + name + ".trashinfo")) << name;
    // And what went took its info along: a reader of the info, as trash-list is, lists no ghost.
    EXPECT_EQ(namesIn(info).size(), left.size());
    if (haveCommand("trash-list")) {
        std::istringstream lines(commandOutput("cd / && env HOME='" + home.path + "' XDG_DATA_HOME='" + home.data +
                                               "' trash-list 2>/dev/null"));
        size_t listed = 0;
        for (std::string line; std::getline(lines, line);) listed += line.find(home.path + "/f") != std::string::npos;
        EXPECT_EQ(listed, left.size()) << "what trash-list lists";
    }
    if (auto listed = gioTrash(home)) {
        EXPECT_EQ(originals(*listed, home).size(), left.size()) << "a file manager lists what stays, and nothing else";
    }

    // A folder being emptied when the stop comes, at its third file of ten.
    EXPECT_TRUE(StorageCleaner::emptyTrash(home.env, {}).failures.empty());
    fs::create_directories(files + "/album");
    for (int i = 0; i < 10; ++i) std::ofstream(files + "/album/t" + std::to_string(i)) << "t";
    trashed("album");
    int inside = 0;
    stop = false;
    {
        AtRemovalMoments count([&](TreeRemoval::Moment moment, int dirfd, const char*) {
            if (moment == TreeRemoval::Moment::looked && folderEndsWith(dirfd, "/files/album") && ++inside == 3) stop = true;
        });
        const auto report = StorageCleaner::emptyTrash(home.env, {}, [&] { return stop.load(); });
        EXPECT_EQ(report, (StorageCleaner::EmptyReport{
                              .freed = 3 * static_cast<uint64_t>(one.st_blocks) * 512, .stopped = true, .stayedItems = 1}));
    }
    EXPECT_EQ(namesIn(files), std::vector<std::string>{"album"});
    EXPECT_EQ(namesIn(files + "/album").size(), 7u);
    EXPECT_EQ(namesIn(info), std::vector<std::string>{"album.trashinfo"});

    // Once more, unstopped: everything goes.
    const auto rest = StorageCleaner::emptyTrash(home.env, {});
    EXPECT_FALSE(rest.stopped);
    EXPECT_TRUE(rest.failures.empty());
    EXPECT_TRUE(fs::is_empty(files));
    EXPECT_TRUE(fs::is_empty(info));
}

// XDG_DATA_HOME outside home (here a /tmp folder beside it): the Trash there is still the user's
// own, so what went into it can be deleted for good and the Trash emptied, entry by entry as the
// storage page does and all at once. Everything else there stays outside home.
TEST(StorageCleaner, ATrashOutsideHomeIsStillTheUsers) {
    TempDir dir;
    const std::string base = fs::canonical(dir.path()).string();
    const std::string home = base + "/home", data = base + "/data";
    const std::string trash = data + "/Trash";
    fs::create_directories(home);
    const Env env = Env::make(home, data);
    for (const char* name : {"home/a.txt", "home/tree/b.txt", "home/c.txt"}) dir.write(name, "x");
    ASSERT_TRUE(StorageCleaner::remove({{.path = home + "/a.txt"}, {.path = home + "/tree"}, {.path = home + "/c.txt"}},
                                       false, env)
                    .failures.empty());
    ASSERT_TRUE(fs::exists(trash + "/files/tree/b.txt"));

    struct Case { std::string path, reason; };
    dir.write("outside/keep.txt", "kept");
    fs::create_directory_symlink(base + "/outside", trash + "/files/elsewhere");
    dir.write("data/other.txt", "kept");
    for (const auto& c : std::vector<Case>{{trash, kTrashNeeds},
                                           {trash + "/files", kTrashNeeds},
                                           {trash + "/info", kTrashNeeds},
                                           {trash + "/info/c.txt.trashinfo", kTrashNeeds},
                                           {trash + "/files/elsewhere/keep.txt", kResolvesOutside},
                                           {data + "/other.txt", kOutside},
                                           {trash + "/files/a.txt", ""},
                                           {trash + "/files/elsewhere", ""}})
        EXPECT_EQ(StorageCleaner::verdict(c.path, env),
                  c.reason.empty() ? Verdict::allow() : Verdict::refuse(c.reason))
            << c.path;

    // "Delete Permanently" on one trashed item.
    auto report = StorageCleaner::remove({{.path = trash + "/files/a.txt", .bytes = 1}}, true, env);
    EXPECT_TRUE(report.failures.empty()) << report.failures.front().reason;
    EXPECT_FALSE(fs::exists(trash + "/info/a.txt.trashinfo"));

    // Emptying entry by entry.
    report = StorageCleaner::remove({{.path = trash + "/files/elsewhere"}, {.path = trash + "/files/tree"}}, true, env);
    EXPECT_EQ(report.removed.size(), 2u);
    EXPECT_TRUE(report.failures.empty()) << report.failures.front().reason;
    EXPECT_EQ(read(base + "/outside/keep.txt"), "kept") << "a link is removed, never followed";
    EXPECT_TRUE(fs::exists(trash + "/files/c.txt")) << "not asked for";

    // And all at once.
    EXPECT_TRUE(StorageCleaner::emptyTrash(env, {}).failures.empty());
    EXPECT_TRUE(fs::is_empty(trash + "/files"));
    EXPECT_TRUE(fs::is_empty(trash + "/info"));
    EXPECT_EQ(read(data + "/other.txt"), "kept");
}

TEST(StorageCleaner, RefusedAndFailedItemsAreReportedInOrder) {
    Home home;
    home.dir.write("home/ok.txt", "ok");
    home.dir.write("home/shared/locked.txt", "locked");
    home.dir.write("home/shared/also-locked.txt", "locked");
    giveToOrdinaryUser(home.path, home.dir.path());
    // A folder the user may read but not change.
    if (::geteuid() == 0) ::chown((home / "shared").c_str(), 0, 0);
    fs::permissions(home / "shared", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    if (::geteuid() != 0) fs::permissions(home / "shared", fs::perms::owner_read | fs::perms::owner_exec);

    const std::vector<StorageCleaner::Item> items{{.path = home / ".bashrc", .bytes = 1},
                                                  {.path = home / "shared/locked.txt", .bytes = 2},
                                                  {.path = home / "ok.txt", .bytes = 3}};
    const int answer = asOrdinaryUser([&] {
        const auto trashed = StorageCleaner::remove(items, false, home.env);
        const auto deleted = StorageCleaner::remove({{.path = home / "shared/also-locked.txt", .bytes = 4}}, true, home.env);
        const RemovalReport expected{.removed = {home / "ok.txt"},
                                     .trashed = 3,
                                     .trashedItems = 1,
                                     .failures = {{.path = home / ".bashrc", .reason = kHidden},
                                                  {.path = home / "shared/locked.txt", .reason = "Permission denied"}}};
        const RemovalReport expectedDelete{
            .failures = {{.path = home / "shared/also-locked.txt", .reason = "Permission denied"}}};
        return (trashed == expected ? 0 : 1) | (deleted == expectedDelete ? 0 : 2);
    });
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(fs::exists(home / "shared/locked.txt"));
    EXPECT_TRUE(fs::exists(home / "shared/also-locked.txt"));
    EXPECT_TRUE(fs::exists(home.trash("files/ok.txt")));
}

TEST(StorageCleaner, ItemsOnAnotherFileSystemUseThatVolumesTrash) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a second file system needs root";
    Home home;
    const std::string volume = home / "volume";
    fs::create_directories(volume);
    // ext4 on a loop device is what file managers list; tmpfs still shows the layout.
    const std::string image = home.dir / "volume.img";
    const bool ext4 = commandOutput("truncate -s 8M '" + image + "' && mkfs.ext4 -q '" + image + "' && mount -o loop '" +
                                    image + "' '" + volume + "' && echo ok 2>/dev/null")
                          .starts_with("ok");
    if (!ext4 && commandOutput("mount -t tmpfs -o size=4m tmpfs '" + volume + "' && echo ok").empty())
        GTEST_SKIP() << "no second file system could be mounted";
    struct Unmount {
        std::string path;
        ~Unmount() { commandOutput("umount '" + path + "'"); }
    } unmount{volume};
    const std::string uid = std::to_string(::getuid());

    home.dir.write("home/volume/film.mkv", "film");
    auto report = StorageCleaner::remove({{.path = volume + "/film.mkv", .bytes = 5}}, false, home.env);
    ASSERT_TRUE(report.failures.empty()) << report.failures.front().reason;
    EXPECT_EQ(report.trashed, 5u);
    EXPECT_EQ(read(volume + "/.Trash-" + uid + "/files/film.mkv"), "film");
    EXPECT_TRUE(read(volume + "/.Trash-" + uid + "/info/film.mkv.trashinfo").starts_with("[Trash Info]\nPath=film.mkv\n"))
        << "paths in a volume's trash are relative to the volume";
    EXPECT_EQ(fs::status(volume + "/.Trash-" + uid).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(home.trash("files/film.mkv")));
    if (ext4)
        if (auto listed = gioTrash(home)) {
            EXPECT_EQ(originals(*listed, home), std::vector<std::string>{volume + "/film.mkv"});
        }

    // There it stays when moved to the Trash again, reached directly or through a link from home;
    // deleting it takes its info too; the volume trash's own folders stay.
    const std::string trashed = volume + "/.Trash-" + uid + "/files/film.mkv";
    fs::create_directory_symlink(volume + "/.Trash-" + uid + "/files", home / "stick-trash");
    const std::string viaLink = home / "stick-trash/film.mkv";
    EXPECT_EQ(StorageCleaner::inTrash({trashed, viaLink}, home.env), (std::vector<bool>{true, true}));
    report = StorageCleaner::remove({{.path = trashed, .bytes = 5}, {.path = viaLink, .bytes = 5}}, false, home.env);
    EXPECT_EQ(report, (RemovalReport{.alreadyInTrash = {trashed, viaLink}}));
    EXPECT_EQ(read(trashed), "film");
    EXPECT_TRUE(fs::exists(volume + "/.Trash-" + uid + "/info/film.mkv.trashinfo"));
    const uint64_t held = allocated(trashed);
    report = StorageCleaner::remove({{.path = volume + "/.Trash-" + uid + "/info", .bytes = 1}, {.path = viaLink, .bytes = 5}},
                                    true, home.env);
    EXPECT_EQ(report.removed, std::vector<std::string>{viaLink});
    EXPECT_EQ(report.freed, held);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures.front().reason, kTrashNeeds);
    EXPECT_FALSE(fs::exists(volume + "/.Trash-" + uid + "/info/film.mkv.trashinfo"));
    EXPECT_TRUE(fs::is_directory(volume + "/.Trash-" + uid + "/info"));

    // A shared, sticky .Trash takes precedence over .Trash-$uid.
    fs::create_directory(volume + "/.Trash");
    fs::permissions(volume + "/.Trash", fs::perms::all | fs::perms::sticky_bit);
    home.dir.write("home/volume/sub/song.ogg", "song");
    report = StorageCleaner::remove({{.path = volume + "/sub/song.ogg"}}, false, home.env);
    ASSERT_TRUE(report.failures.empty()) << report.failures.front().reason;
    EXPECT_EQ(read(volume + "/.Trash/" + uid + "/files/song.ogg"), "song");
    EXPECT_TRUE(read(volume + "/.Trash/" + uid + "/info/song.ogg.trashinfo").starts_with("[Trash Info]\nPath=sub/song.ogg\n"));

    // Neither usable (no sticky bit, and .Trash-$uid taken by a file): a clear failure, nothing copied.
    fs::permissions(volume + "/.Trash", fs::perms::owner_all);
    fs::remove_all(volume + "/.Trash-" + uid);
    home.dir.write("home/volume/.Trash-" + uid, "not a folder");
    home.dir.write("home/volume/stays.txt", "stays");
    report = StorageCleaner::remove({{.path = volume + "/stays.txt"}}, false, home.env);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures.front().reason,
              "The volume at ~/volume has no Trash that can take this item: Not a directory");
    EXPECT_EQ(read(volume + "/stays.txt"), "stays");
    EXPECT_FALSE(fs::exists(home.trash("files/stays.txt")));
}

// A FAT-family volume through FUSE (no no-replace rename, no hard links): a file and a folder go
// to the volume's Trash whole, with their info, as trash-list sees them; a second item of the same
// name never replaces the first. fusefat would empty a folder it renamed onto another, so there
// a folder may be refused instead, its content kept.
TEST(StorageCleaner, MoveToTrashOnAFatVolumeThroughFuse) {
    Home home;
    std::string skipped;
    const auto runs = onFuseVolumes(home.path, [&home](FuseVolume kind, const std::string& volume) {
        ChildChecks check{.label = nameOf(kind)};
        const std::string trash = volume + "/.Trash-" + std::to_string(::getuid());
        fs::create_directories(volume + "/album/trip");
        std::ofstream(volume + "/report.pdf") << "first";
        std::ofstream(volume + "/album/trip/x.jpg") << "x";
        auto report =
            StorageCleaner::remove({{.path = volume + "/report.pdf"}, {.path = volume + "/album"}}, false, home.env);
        const bool folderTrashed = report.failures.empty();
        check(!report.removed.empty() && report.removed.front() == volume + "/report.pdf" && report.failures.size() <= 1,
              report.failures.empty() ? "trashed" : report.failures.front().reason);
        check(read(trash + "/files/report.pdf") == "first", "the file in the Trash");
        check(read(trash + "/info/report.pdf.trashinfo").starts_with("[Trash Info]\nPath=report.pdf\nDeletionDate="),
              "its info");
        check(kind == FuseVolume::fat || folderTrashed, "the folder trashed");
        // Refused, it says what to do instead.
        check(folderTrashed || report.failures.front().reason ==
                                   "This volume can't move folders into its Trash; choose Delete Immediately, or "
                                   "move the files in it to the Trash",
              "why the folder stays");
        check(read((folderTrashed ? trash + "/files" : volume) + "/album/trip/x.jpg") == "x", "the folder's content");
        check(!folderTrashed || read(trash + "/info/album.trashinfo").starts_with("[Trash Info]\nPath=album\n"),
              "the folder's info");

        std::ofstream(volume + "/report.pdf") << "second";
        report = StorageCleaner::remove({{.path = volume + "/report.pdf"}}, false, home.env);
        check(report.failures.empty() && read(trash + "/files/report 2.pdf") == "second" &&
                  read(trash + "/files/report.pdf") == "first" && fs::exists(trash + "/info/report 2.pdf.trashinfo"),
              "the same name again");

        std::multiset<std::string> listed;
        std::istringstream lines(commandOutput("cd / && env HOME='" + home.path + "' XDG_DATA_HOME='" + home.data +
                                               "' trash-list 2>/dev/null"));
        for (std::string line; std::getline(lines, line);)
            if (const auto at = line.find(volume + "/"); at != std::string::npos) listed.insert(line.substr(at));
        std::multiset<std::string> expected{volume + "/report.pdf", volume + "/report.pdf"};
        if (folderTrashed) expected.insert(volume + "/album");
        check(!haveCommand("trash-list") || listed == expected, "what trash-list lists");
        return check.status();
    }, skipped);
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << nameOf(kind);
}

// Whatever is wrong with the home Trash, an item on another volume goes to that volume's own
// Trash; an item on the home Trash's device is refused with what is wrong, named with its path.
TEST(StorageCleaner, AnItemOnAnotherVolumeUsesItsTrashWhateverTheHomeTrash) {
    struct Case {
        const char* state;
        std::function<void(const Home&)> make;
        std::function<std::string(const Home&)> reason;
        bool rootsTrash = false; // the Trash stays root's
    };
    auto trash = [](const Home& home) { return home.data + "/Trash"; };
    const std::string shown = "~/.local/share/Trash"; // as the reasons write it, home as "~"
    const std::vector<Case> cases{
        {"a file", [](const Home& h) { h.dir.write("home/.local/share/Trash", "not a folder"); },
         [&](const Home&) { return "The Trash folder " + shown + " is not a folder"; }},
        {"a link to nowhere", [](const Home& h) {
             fs::create_directories(h.data);
             fs::create_symlink(h.data + "/gone", h.data + "/Trash");
         },
         [&](const Home&) { return "The Trash folder " + shown + " is a link that doesn't lead to a folder"; }},
        {"files a file", [](const Home& h) { h.dir.write("home/.local/share/Trash/files", "not a folder"); },
         [&](const Home&) { return "The Trash folder " + shown + "/files is not a folder"; }},
        {"info a link", [](const Home& h) {
             fs::create_directories(h.data + "/Trash/files");
             fs::create_directories(h / "elsewhere");
             fs::create_directory_symlink(h / "elsewhere", h.data + "/Trash/info");
         },
         [&](const Home&) { return "The Trash folder " + shown + "/info is a link, not a folder"; }},
        {"data a file", [](const Home& h) { h.dir.write("home/.local/share", "not a folder"); },
         [&](const Home&) { return "The Trash folder " + shown + " can't be made: ~/.local/share is not a folder"; }},
        {"another user's", [](const Home& h) { fs::create_directories(h.data + "/Trash/files"); },
         [&](const Home&) { return "The Trash folder " + shown + " belongs to another user"; }, true},
    };
    for (const auto& c : cases) {
        Home home;
        const int status = withPrivateMounts([&] {
            const std::string volume = home / "volume";
            fs::create_directories(volume);
            if (!mountVolume(volume)) return 10;
            home.dir.write("home/volume/film.mkv", "film");
            home.dir.write("home/notes.txt", "notes");
            c.make(home);
            giveToOrdinaryUser(home.path, home.dir.path());
            if (c.rootsTrash) ::chown(trash(home).c_str(), 0, 0);
            return asOrdinaryUser([&] {
                const std::string uid = std::to_string(::getuid());
                const auto report = StorageCleaner::remove({{.path = volume + "/film.mkv", .bytes = 4},
                                                            {.path = home / "notes.txt", .bytes = 5}},
                                                           false, home.env);
                const RemovalReport wanted{.removed = {volume + "/film.mkv"},
                                           .trashed = 4,
                                           .trashedItems = 1,
                                           .failures = {{.path = home / "notes.txt", .reason = c.reason(home)}}};
                if (report != wanted) {
                    for (const auto& f : report.failures) std::fprintf(stderr, "%s: %s\n", f.path.c_str(), f.reason.c_str());
                    return 1;
                }
                if (read(volume + "/.Trash-" + uid + "/files/film.mkv") != "film") return 2;
                return read(home / "notes.txt") == "notes" ? 0 : 3;
            });
        });
        if (status == kNoPrivateMounts) GTEST_SKIP() << "mounting a volume needs root";
        EXPECT_EQ(status, 0) << c.state;
    }
}

// A read-only volume takes nothing into a Trash and gives nothing up; on a full volume the
// Trash cannot record an item (its info file needs room), while deleting for good still frees.
TEST(StorageCleaner, ReadOnlyAndFullVolumes) {
    Home home;
    const int status = withPrivateMounts([&] {
        const std::string locked = home / "locked";
        const std::string full = home / "full";
        for (const auto& volume : {locked, full}) {
            fs::create_directories(volume);
            if (!mountVolume(volume, "size=1m")) return 10;
        }
        home.dir.write("home/locked/a.txt", "a");
        home.dir.write("home/locked/tree/b.txt", "b");
        if (::mount(nullptr, locked.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return 11;
        const auto readOnly = StorageCleaner::remove({{.path = locked + "/a.txt"}}, false, home.env);
        if (readOnly.failures != std::vector<RemovalFailure>{{.path = locked + "/a.txt",
                                                              .reason = "The volume at ~/locked has no Trash that can "
                                                                        "take this item: Read-only file system"}})
            return 12;
        const auto kept = StorageCleaner::remove({{.path = locked + "/tree"}}, true, home.env);
        if (kept.failures != std::vector<RemovalFailure>{{.path = locked + "/tree", .reason = "Read-only file system"}} ||
            kept.freed != 0)
            return 13;

        // Full to the last block; the home Trash on it too.
        const Env fullHome = Env::make(full, full + "/data");
        fs::create_directories(full + "/data/Trash/files");
        fs::create_directories(full + "/data/Trash/info");
        const uint64_t held = allocated(home.dir.write("home/full/old.iso", std::string(100'000, 'o')));
        home.dir.write("home/full/notes.txt", "notes");
        {
            std::ofstream filler(full + "/filler", std::ios::binary);
            const std::string chunk(4096, 'f');
            while (filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size())) && filler.flush()) {}
        }
        const auto trashed = StorageCleaner::remove({{.path = full + "/notes.txt"}}, false, fullHome);
        // The Trash is there and says why it can't take the item: the full volume, never a missing Trash.
        if (trashed.failures != std::vector<RemovalFailure>{{.path = full + "/notes.txt",
                                                             .reason = "The Trash at ~/data/Trash can't take this item: "
                                                                       "the volume is full; choose Delete Immediately, "
                                                                       "or make room first"}})
            return 14;
        const auto elsewhere = StorageCleaner::remove({{.path = full + "/notes.txt"}}, false, home.env);
        if (elsewhere.failures != std::vector<RemovalFailure>{{.path = full + "/notes.txt",
                                                               .reason = "The Trash on ~/full can't take this item: the "
                                                                         "volume is full; choose Delete Immediately, or "
                                                                         "make room first"}})
            return 15;
        if (read(full + "/notes.txt") != "notes" || !fs::is_empty(full + "/data/Trash/info")) return 16;
        const auto deleted = StorageCleaner::remove({{.path = full + "/old.iso"}}, true, fullHome);
        if (deleted.removed != std::vector<std::string>{full + "/old.iso"} || deleted.freed != held) return 17;
        return 0;
    });
    if (status == kNoPrivateMounts) GTEST_SKIP() << "mounting volumes needs root";
    EXPECT_EQ(status, 0);
}

TEST(StorageCleaner, ItemsInABindMountUseTheTrashAtItsTop) {
    if (::geteuid() != 0) GTEST_SKIP() << noPrivateMountsReason();
    Home home;
    // The same file system as the home trash, mounted a second time: rename refuses to cross.
    const std::string source = home.dir.mkdir("elsewhere");
    const std::string bound = home / "bound";
    fs::create_directories(bound);
    if (::mount(source.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mount failed: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{bound};
    const std::string uid = std::to_string(::getuid());

    home.dir.write("home/bound/films/film.mkv", "film");
    const auto report = StorageCleaner::remove({{.path = bound + "/films/film.mkv", .bytes = 5}}, false, home.env);
    ASSERT_TRUE(report.failures.empty()) << report.failures.front().reason;
    EXPECT_EQ(report.trashed, 5u);
    EXPECT_EQ(read(bound + "/.Trash-" + uid + "/files/film.mkv"), "film");
    EXPECT_TRUE(read(bound + "/.Trash-" + uid + "/info/film.mkv.trashinfo").starts_with("[Trash Info]\nPath=films/film.mkv\n"))
        << "relative to the mount's top, not to the file system's";
    EXPECT_FALSE(fs::exists(home.dir / ".Trash-" + uid));
    EXPECT_FALSE(fs::exists("/.Trash-" + uid + "/files/film.mkv"));
}

TEST(StorageCleaner, CleanupToolsAndTheirResultTexts) {
    TempDir dir;
    const std::string pidFile = dir / "tool.pid";
    const std::string thousand(1000, 'x');
    struct Case {
        std::string name, body;
        bool success;
        std::string output;
    };
    const std::vector<Case> cases{
        {"quiet-fail", "exit 3", false, "Exited with status 3."},
        {"quiet-ok", "exit 0", true, "Done."},
        {"blank-ok", "printf '  \\n\\n'", true, "Done."},
        {"chatty", "printf '%s' '" + thousand.substr(0, 400) + "'; printf 'y%.0s' $(seq 600); echo", true,
         std::string(600, 'y')},
        {"error-text", "echo 'Cannot connect to the daemon.' >&2; exit 1", false, "Cannot connect to the daemon."},
        {"signalled", "kill -9 $$", false, "Exited with status 9."},
        {"sleepy", "echo $$ > '" + pidFile + "'; sleep 30 & sleep 30", false, "Timed out."},
        // 16 MiB of output, far more than is kept: its end is what shows, whatever came before.
        {"flooding", "head -c 16777216 /dev/zero | tr '\\0' x; echo; echo 'Removed 3 caches.'; exit 0", true,
         std::string(582, 'x') + "\nRemoved 3 caches."},
    };
    for (const auto& c : cases) {
        const CleanupCommand command{.title = "Run " + c.name, .executables = {dir / "missing", script(dir, c.name, c.body)}};
        const auto start = std::chrono::steady_clock::now();
        // Time enough for a shell to start on a loaded two-core machine; only the sleepy tool uses it up.
        EXPECT_EQ(StorageCleaner::run(command, 4.0), (StorageCleaner::CommandOutcome{c.success, c.output})) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << c.name;
    }
    // The tool timed out: its whole group, the background sleep too, is gone.
    const auto group = Text::parseInt(read(pidFile));
    ASSERT_TRUE(group);
    bool alive = true;
    for (int i = 0; i < 200 && alive; ++i) {
        alive = ::kill(-static_cast<pid_t>(*group), 0) == 0;
        if (alive) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(alive);

    // The last 600 characters, not bytes.
    const CleanupCommand accents{.title = "Accents",
                                 .executables = {script(dir, "accents", "printf 'a%.0s' $(seq 100); printf '\\303\\251%.0s' $(seq 700)")}};
    std::string expected;
    for (int i = 0; i < 600; ++i) expected += "\u00E9";
    EXPECT_EQ(StorageCleaner::run(accents, 5).output, expected);

    // A launch that fails gives the system's reason.
    const std::string badInterpreter = dir / "bad-interpreter";
    std::ofstream(badInterpreter) << "#!/nonexistent/shell\n";
    fs::permissions(badInterpreter, fs::perms::owner_all);
    const CleanupCommand unlaunchable{.title = "Run it", .executables = {badInterpreter}};
    EXPECT_EQ(StorageCleaner::run(unlaunchable, 5),
              (StorageCleaner::CommandOutcome{false, "No such file or directory."}));

    const CleanupCommand missing{.title = "Run brew cleanup", .executables = {dir / "nope", dir / "nada"}};
    EXPECT_EQ(StorageCleaner::run(missing, 5),
              (StorageCleaner::CommandOutcome{false, "Run brew cleanup isn't available: the tool isn't installed."}));
}

// A copied stick inside a backup keeps its ".Trash-$uid" folder: what lies there is the user's
// file like any other, and Move to Trash keeps it recoverable. Only a volume's own Trash, at the
// top of its mount, holds trashed items: Move to Trash leaves them there, deleting erases them.
TEST(StorageCleaner, VolumeTrashesAreTrashesAndCopiesOfThemAreNot) {
    Home home;
    const std::string uid = std::to_string(::getuid());
    const std::string wedding = home.dir.write("home/Backups/old-usb-stick/.Trash-" + uid + "/files/wedding.mov", "vows");
    const std::string party = home.dir.write("home/Backups/old-usb-stick/.Trash/" + uid + "/files/party.mov", "dance");
    const auto report = StorageCleaner::remove(
        {{.path = wedding, .bytes = 31'000'000}, {.path = party, .bytes = 5'000'000}}, false, home.env);
    ASSERT_TRUE(report.failures.empty()) << report.failures.front().reason;
    EXPECT_EQ(report.trashed, 36'000'000u);
    EXPECT_EQ(report.freed, 0u);
    EXPECT_EQ(read(home.trash("files/wedding.mov")), "vows");
    EXPECT_EQ(read(home.trash("files/party.mov")), "dance");
    EXPECT_TRUE(read(home.trash("info/wedding.mov.trashinfo")).find("Path=" + wedding + "\n") != std::string::npos);

    const int status = withPrivateMounts([&] {
        const std::string stick = home / "stick";
        fs::create_directories(stick);
        if (!mountVolume(stick)) return 10;
        const std::string trash = stick + "/.Trash-" + uid;
        home.dir.write("home/stick/.Trash-" + uid + "/files/old.mov", "old");
        home.dir.write("home/stick/.Trash-" + uid + "/info/old.mov.trashinfo", "[Trash Info]\nPath=old.mov\n");
        if (StorageCleaner::verdict(trash + "/info", home.env) != Verdict::refuse(kTrashNeeds)) return 11;
        const std::string item = trash + "/files/old.mov";
        if (StorageCleaner::remove({{.path = item, .bytes = 7}}, false, home.env) != RemovalReport{.alreadyInTrash = {item}})
            return 12;
        if (read(item) != "old" || !fs::exists(trash + "/info/old.mov.trashinfo")) return 13;
        const uint64_t held = allocated(item);
        if (StorageCleaner::remove({{.path = item, .bytes = 7}}, true, home.env) !=
            RemovalReport{.removed = {item}, .freed = held})
            return 14;
        if (fs::exists(item) || fs::exists(trash + "/info/old.mov.trashinfo")) return 15;
        return 0;
    });
    if (status == kNoPrivateMounts) GTEST_SKIP() << noPrivateMountsReason();
    EXPECT_EQ(status, 0);
}

// A second path to a protected folder (a bind mount of ~/.ssh, of Documents, of the Trash's own
// folders) reaches nothing the rules protect: they know those folders by device and inode.
TEST(StorageCleaner, ProtectedFoldersAreKnownByIdentity) {
    Home home;
    const std::string key = home.dir.write("home/.ssh/id_ed25519", "private key");
    home.dir.write("home/Documents/report.pdf", "report");
    fs::create_directories(home.trash("info"));
    for (const char* name : {"bindssh", "docs", "bindinfo"}) fs::create_directories(home / name);

    const int status = withPrivateMounts([&] {
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {home / ".ssh", home / "bindssh"}, {home / "Documents", home / "docs"}, {home.trash("info"), home / "bindinfo"}})
            if (::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0) return 10;
        struct Case {
            std::string path;
            std::optional<std::string> refusal;
        };
        int failed = 0;
        for (const auto& c : std::vector<Case>{{home / "bindssh/id_ed25519", kNeeded},
                                               {home / "bindssh", kNeeded},
                                               {home / "docs", standardFolder("Documents")},
                                               {home / "docs/report.pdf", std::nullopt},
                                               {home / "bindinfo", kTrashNeeds}}) {
            const auto verdict = StorageCleaner::verdict(c.path, home.env);
            if (verdict != (c.refusal ? Verdict::refuse(*c.refusal) : Verdict::allow())) {
                std::fprintf(stderr, "%s: %s\n", c.path.c_str(), verdict.reason.c_str());
                ++failed;
            }
        }
        if (failed) return 11;
        const auto report = StorageCleaner::remove({{.path = home / "bindssh/id_ed25519", .bytes = 1}}, false, home.env);
        if (report.failures != std::vector<RemovalFailure>{{.path = home / "bindssh/id_ed25519", .reason = kNeeded}}) return 12;
        if (read(key) != "private key" || fs::exists(home.trash("files/id_ed25519"))) return 13;
        return 0;
    });
    if (status == kNoPrivateMounts) GTEST_SKIP() << noPrivateMountsReason();
    EXPECT_EQ(status, 0);
}

// Empty Trash empties every Trash of the user's on the mounted volumes, and names each one it
// could not empty; a folder merely named like a Trash is left alone.
TEST(StorageCleaner, EmptyingEveryTrashOfTheUsers) {
    Home home;
    const std::string uid = std::to_string(::getuid());
    const std::string copy = home.dir.write("home/Backups/stick/.Trash-" + uid + "/files/keep.mov", "keep");
    home.dir.write("home/old.txt", std::string(5000, 'o'));
    ASSERT_TRUE(StorageCleaner::remove({{.path = home / "old.txt"}}, false, home.env).failures.empty());

    const int status = withPrivateMounts([&] {
        const std::string stick = home / "stick";
        const std::string locked = home / "locked";
        for (const auto& volume : {stick, locked}) {
            fs::create_directories(volume);
            if (!mountVolume(volume)) return 10;
        }
        home.dir.write("home/stick/film.mkv", std::string(20'000, 'f'));
        home.dir.write("home/locked/song.ogg", "song");
        if (!StorageCleaner::remove({{.path = stick + "/film.mkv"}, {.path = locked + "/song.ogg"}}, false, home.env)
                 .failures.empty())
            return 11;
        if (!fs::exists(stick + "/.Trash-" + uid + "/files/film.mkv")) return 12;
        if (::mount(nullptr, locked.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return 13;

        // Only the volumes of this test: the machine's own Trashes are nobody's test data.
        std::vector<MountEntry> mounts;
        for (auto& mount : MountInfo::read())
            if (mount.mountPoint.starts_with(home.path + "/")) mounts.push_back(std::move(mount));
        const auto report = StorageCleaner::emptyTrash(home.env, mounts);
        if (report.failures !=
            std::vector<RemovalFailure>{{.path = locked + "/.Trash-" + uid, .reason = "Read-only file system"}}) {
            for (const auto& f : report.failures) std::fprintf(stderr, "%s: %s\n", f.path.c_str(), f.reason.c_str());
            return 14;
        }
        if (report.freed < 25'000) return 15;
        if (!fs::is_empty(home.trash("files")) || !fs::is_empty(stick + "/.Trash-" + uid + "/files")) return 16;
        if (!fs::exists(locked + "/.Trash-" + uid + "/files/song.ogg")) return 17;
        if (read(copy) != "keep") return 18;
        return 0;
    });
    if (status == kNoPrivateMounts) GTEST_SKIP() << noPrivateMountsReason();
    EXPECT_EQ(status, 0);
}

// Empty Trash while trash-empty and a second emptier of ours work on the same Trash: what another
// took first is no failure, the Trash ends empty, and each run counts only what it deleted, so
// together they never claim more than the Trash held.
TEST(StorageCleaner, EmptyingTheTrashBesideOtherEmptiers) {
    // trash-empty empties every volume's Trash of the user running it: only a user who has none runs it.
    if (::geteuid() != 0) GTEST_SKIP() << "trash-empty may run only as the ordinary test user, which needs root";
    std::string trashEmpty = commandOutput("command -v trash-empty 2>/dev/null");
    while (!trashEmpty.empty() && trashEmpty.back() == '\n') trashEmpty.pop_back();
    if (trashEmpty.empty()) GTEST_SKIP() << "trash-empty (trash-cli) is not installed";

    for (int round = 0; round < 3; ++round) {
        Home home;
        // Items as a file manager leaves them: folders of small files, each with its info.
        uint64_t held = 0;
        for (int i = 0; i < 120; ++i) {
            const std::string name = "folder " + std::to_string(i);
            for (int j = 0; j < 12; ++j)
                held += allocated(home.dir.write("home/.local/share/Trash/files/" + name + (j % 2 ? "/inner/" : "/") +
                                                     std::to_string(j) + ".bin",
                                                 std::string(5000, 'x')));
            home.dir.write("home/.local/share/Trash/info/" + name + ".trashinfo",
                           "[Trash Info]\nPath=" + home / name + "\nDeletionDate=2024-05-01T10:00:00\n");
        }
        giveToOrdinaryUser(home.path, home.dir.path());

        const int answer = asOrdinaryUser([&] {
            const std::string homeVariable = "HOME=" + home.path, dataVariable = "XDG_DATA_HOME=" + home.data;
            char* const argv[] = {const_cast<char*>(trashEmpty.c_str()), nullptr};
            char* const envp[] = {const_cast<char*>(homeVariable.c_str()), const_cast<char*>(dataVariable.c_str()),
                                  const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>("LANG=C.UTF-8"), nullptr};
            const pid_t other = ::fork();
            if (other == 0) {
                const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
                ::dup2(quiet, STDOUT_FILENO);
                ::dup2(quiet, STDERR_FILENO);
                ::execve(argv[0], argv, envp);
                ::_exit(127);
            }
            // Ours start together once trash-empty is at work.
            auto infoCount = [&] {
                std::error_code ec;
                return std::distance(fs::directory_iterator(home.trash("info"), ec), fs::directory_iterator());
            };
            for (int i = 0; i < 5000 && infoCount() == 120; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::array<StorageCleaner::EmptyReport, 2> reports;
            std::atomic<int> ready{0};
            std::vector<std::thread> ours;
            for (auto& report : reports)
                ours.emplace_back([&] {
                    for (++ready; ready < 2;) {}
                    report = StorageCleaner::emptyTrash(home.env, {});
                });
            for (auto& thread : ours) thread.join();
            int status = 0;
            ::waitpid(other, &status, 0);

            int failed = 0;
            for (const auto& report : reports)
                for (const auto& failure : report.failures) {
                    std::fprintf(stderr, "%s: %s\n", failure.path.c_str(), failure.reason.c_str());
                    failed = 1;
                }
            if (reports[0].freed + reports[1].freed > held) {
                std::fprintf(stderr, "freed %llu + %llu of %llu held\n", static_cast<unsigned long long>(reports[0].freed),
                             static_cast<unsigned long long>(reports[1].freed), static_cast<unsigned long long>(held));
                failed |= 2;
            }
            if (!fs::is_empty(home.trash("files")) || !fs::is_empty(home.trash("info"))) failed |= 4;
            return failed;
        });
        EXPECT_EQ(answer, 0) << "round " << round;
    }
}

// What the organizer asks: a folder at or below a protected tree or a Trash is kept whole, however
// it is reached (a link, a bind mount of the tree, of a folder inside it, of home, a volume's
// Trash); a folder that merely holds one, or a link to one, is not.
TEST(StorageCleaner, ProtectedAreasAreKeptWholeHoweverTheyAreReached) {
    Home home;
    const std::string uid = std::to_string(::getuid());
    const std::string profile = home / ".mozilla/firefox/abc.default";
    home.dir.write("home/.mozilla/firefox/abc.default/places.sqlite", "history");
    home.dir.write("home/.mozilla/firefox/abc.default/storage/default/ls", "");
    for (const char* folder : {".ssh", ".gnupg", ".password-store", ".aws", ".kube", ".docker",
                               ".var/app/org.mozilla.firefox/config", ".var/app/org.mozilla.firefox/cache", "Downloads",
                               "links", "bindssh", "profile", "h", "stick", "tb"})
        fs::create_directories(home / folder);
    fs::create_directory_symlink(home / ".ssh", home / "Downloads/keys");
    fs::create_directory_symlink(profile, home / "links/profile");
    fs::create_directories(home.trash("files/old"));

    struct Case {
        std::string path;
        std::optional<std::string> reason;
    };
    auto check = [](const StorageCleaner::ProtectedAreas& areas, const std::vector<Case>& cases) {
        int failed = 0;
        for (const auto& c : cases)
            if (areas.reason(c.path) != c.reason) {
                std::fprintf(stderr, "%s: %s\n", c.path.c_str(), areas.reason(c.path).value_or("(organizable)").c_str());
                ++failed;
            }
        return failed;
    };
    const StorageCleaner::ProtectedAreas areas(home.env);
    EXPECT_EQ(check(areas, {{profile, kNeeded},
                            {home / ".mozilla", kNeeded},
                            {home / ".ssh", kNeeded},
                            {home / ".ssh/not-made-yet", kNeeded},
                            {home / ".gnupg", kNeeded},
                            {home / ".password-store", kNeeded},
                            {home / ".aws", kNeeded},
                            {home / ".kube", kNeeded},
                            {home / ".docker", kNeeded},
                            {home / ".var/app/org.mozilla.firefox/config", kNeeded},
                            {home / ".var/app/org.mozilla.firefox/cache", std::nullopt},
                            {home.trash("files"), kTrashNeeds},
                            {home.trash("files/old"), kTrashNeeds},
                            {home / "Downloads/keys", kNeeded},
                            {home / "links/profile", kNeeded},
                            {home / "links/profile/../../Downloads", std::nullopt},
                            {home.path, std::nullopt},
                            {home / "Downloads", std::nullopt},
                            {home / "links", std::nullopt}}),
              0);

    const int status = withPrivateMounts([&] {
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {home / ".ssh", home / "bindssh"}, {profile, home / "profile"}, {home.path, home / "h"}})
            if (::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0) return 10;
        if (!mountVolume(home / "stick")) return 11;
        const std::string trash = home / ("stick/.Trash-" + uid);
        fs::create_directories(trash + "/files/old");
        if (::mount((trash + "/files").c_str(), (home / "tb").c_str(), nullptr, MS_BIND, nullptr) != 0) return 12;
        // Built after the mounts, as a run is: the volume's Trash is one of the user's now.
        const StorageCleaner::ProtectedAreas mounted(home.env);
        if (check(mounted, {{home / "bindssh", kNeeded},
                            {home / "profile", kNeeded},
                            {home / "profile/storage/default", kNeeded},
                            {home / "h/.aws", kNeeded},
                            {home / "h/Downloads", std::nullopt},
                            {trash + "/files", kTrashNeeds},
                            {trash + "/files/old", kTrashNeeds},
                            {home / "tb/old", kTrashNeeds},
                            {home / "stick", std::nullopt}}) != 0)
            return 13;
        // Removal asks the same rule: a bind mount of a folder inside the profile reaches nothing.
        if (StorageCleaner::verdict(home / "profile/places.sqlite", home.env) != Verdict::refuse(kNeeded)) return 14;
        return 0;
    });
    if (status == kNoPrivateMounts) GTEST_SKIP() << "bind mounts need root";
    EXPECT_EQ(status, 0);
}

namespace {

// linux/fs.h's, which can't be included beside sys/mount.h.
constexpr unsigned long kGetFlags = _IOR('f', 1, long);
constexpr unsigned long kSetFlags = _IOW('f', 2, long);
constexpr int kImmutable = 0x10;   // FS_IMMUTABLE_FL
constexpr int kAppendOnly = 0x20;  // FS_APPEND_FL

// Sets or clears a mark (kImmutable, kAppendOnly) on a file or folder; false where the
// volume has no such attributes or the process may not set them (only root may).
bool setMark(const std::string& path, int flag, bool on) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    int flags = 0;
    if (!fd || ::ioctl(fd.get(), kGetFlags, &flags) != 0) return false;
    flags = on ? flags | flag : flags & ~flag;
    return ::ioctl(fd.get(), kSetFlags, &flags) == 0;
}

// Marks paths for the life of a test, cleared however it ends, so the temporary folder can go.
struct Marks {
    std::vector<std::pair<std::string, int>> set;
    bool add(const std::string& path, int flag) {
        if (!setMark(path, flag, true)) return false;
        set.emplace_back(path, flag);
        return true;
    }
    ~Marks() {
        for (const auto& [path, flag] : set) setMark(path, flag, false);
    }
};

} // namespace

// What is immutable (chattr +i) or append-only (+a) can't be moved or deleted, not
// even by root: the reason says so in plain words and who can clear it, for the item itself, the
// folder holding it, and something inside a folder deleted part-way, and for a Trash that can't
// be emptied of one.
TEST(StorageCleaner, MarkedItemsSayWhyTheyStay) {
    Home home;
    Marks marks;
    const std::string locked = home.dir.write("home/work/locked.txt", "locked");
    const std::string logged = home.dir.write("home/work/log.txt", "log");
    const std::string inKept = home.dir.write("home/kept/inside.txt", "inside");
    const std::string tree = home / "tree";
    home.dir.write("home/tree/loose.txt", std::string(20'000, 'l'));
    const std::string deep = home.dir.write("home/tree/sub/deep.txt", "deep");
    if (!marks.add(locked, kImmutable)) GTEST_SKIP() << "this volume or user can't make files immutable";
    ASSERT_TRUE(marks.add(logged, kAppendOnly));
    ASSERT_TRUE(marks.add(home / "kept", kImmutable));
    ASSERT_TRUE(marks.add(deep, kImmutable));

    const std::string itself = "It is immutable, so nothing can move or delete it; an administrator can clear that "
                               "with \u201C" "chattr -i\u201D";
    for (const bool permanently : {false, true}) {
        const auto report = StorageCleaner::remove({{.path = locked}, {.path = logged}, {.path = inKept}}, permanently,
                                                   home.env);
        EXPECT_EQ(report.failures,
                  (std::vector<RemovalFailure>{
                      {.path = locked, .reason = itself},
                      {.path = logged,
                       .reason = "It is append-only, so nothing can move or delete it; an administrator can clear "
                                 "that with \u201C" "chattr -a\u201D"},
                      {.path = inKept,
                       .reason = "Its folder is immutable, so nothing can be taken out of it; an administrator can "
                                 "clear that with \u201C" "chattr -i\u201D"}}))
            << permanently;
    }

    const auto partly = StorageCleaner::remove({{.path = tree}}, true, home.env);
    ASSERT_EQ(partly.failures.size(), 1u);
    const RemovalFailure& failure = partly.failures.front();
    EXPECT_EQ(failure.reason, "Something in it is immutable and can't be deleted; an administrator can clear that "
                              "with \u201C" "chattr -i\u201D");
    EXPECT_TRUE(failure.partly);
    EXPECT_EQ(failure.stayedFiles, 1);
    EXPECT_EQ(failure.stayedFolders, 2) << "the folder itself and the one holding the marked file";
    EXPECT_FALSE(fs::exists(tree + "/loose.txt"));

    // In the Trash, a marked file keeps the Trash from being emptied of it.
    ASSERT_TRUE(setMark(deep, kImmutable, false));
    ASSERT_TRUE(StorageCleaner::remove({{.path = tree}}, false, home.env).failures.empty());
    ASSERT_TRUE(marks.add(home.trash("files/tree/sub/deep.txt"), kImmutable));
    const auto emptied = StorageCleaner::emptyTrash(home.env, {});
    EXPECT_EQ(emptied.failures, (std::vector<RemovalFailure>{
                                    {.path = home.data + "/Trash",
                                     .reason = "Something in it is immutable and can't be deleted; an administrator "
                                               "can clear that with \u201C" "chattr -i\u201D"}}));
}

// Deleting a folder while another program moves one of its subfolders away: the walk can't go
// back up from there and stops, and what stands of the folder afterwards is counted whole, not
// only what the walk met.
TEST(StorageCleaner, AWalkStoppedPartWayCountsWhatStays) {
    Home home;
    const std::string proj = home / "proj";
    for (const char* folder : {"a", "b", "c"})
        for (int i = 0; i < 4; ++i)
            home.dir.write("home/proj/" + std::string(folder) + "/deep/f" + std::to_string(i), std::string(5'000, 'x'));
    const std::string away = home.dir.mkdir("away");
    std::string moved;
    RemovalReport report;
    {
        AtRemovalMoments other([&](TreeRemoval::Moment moment, int dirfd, const char*) {
            if (moment != TreeRemoval::Moment::listed || !moved.empty()) return;
            const auto at = FileRead::link("/proc/self/fd/" + std::to_string(dirfd));
            // The first subfolder the walk enters, below the folder being deleted, goes elsewhere.
            if (!at || !at->ends_with("/deep")) return;
            moved = *at;
            ::rename(at->c_str(), (away + "/deep").c_str());
        });
        report = StorageCleaner::remove({{.path = proj}}, true, home.env);
    }
    ASSERT_FALSE(moved.empty());
    ASSERT_EQ(report.failures.size(), 1u);
    int64_t files = 0;
    int64_t folders = 1;
    for (const auto& entry : fs::recursive_directory_iterator(proj)) (entry.is_directory() ? folders : files) += 1;
    EXPECT_GT(files, 0) << "the walk stopped before the rest";
    EXPECT_EQ(report.failures.front().stayedFiles, files);
    EXPECT_EQ(report.failures.front().stayedFolders, folders);
}

// Two or more volumes mounted inside a folder keep it out of the Trash, and each is named (the
// first three, then how many more), with what to do.
TEST(StorageCleaner, MoveToTrashNamesEveryVolumeMountedInside) {
    Home home;
    home.dir.write("home/Data/keep.txt", "kept");
    const int status = withPrivateMounts([&] {
        ChildChecks check{.label = "mounted inside"};
        const std::string proj = home / "proj";
        auto bind = [&](const std::string& at) {
            fs::create_directories(proj + "/" + at);
            return ::mount((home / "Data").c_str(), (proj + "/" + at).c_str(), nullptr, MS_BIND, nullptr) == 0;
        };
        if (!bind("inner") || !bind("b/deep")) return 10;
        auto reason = [&] {
            const auto report = StorageCleaner::remove({{.path = proj}}, false, home.env);
            return report.failures.size() == 1 ? report.failures.front().reason : std::string("no failure");
        };
        const std::string two = reason();
        check(two == "Other volumes are mounted inside it, at \u201Cinner\u201D and \u201C" "b/deep\u201D; unmount them "
                     "first, or choose Delete Immediately, which keeps what is mounted",
              two);
        if (!bind("c") || !bind("d") || !bind("e")) return 11;
        const std::string five = reason();
        check(five.starts_with("Other volumes are mounted inside it, at \u201C") &&
                  five.find("\u201D and 2 more places; unmount them first") != std::string::npos,
              five);
        return check.status();
    });
    if (status == kNoPrivateMounts) GTEST_SKIP() << noPrivateMountsReason();
    EXPECT_EQ(status, 0);
}

// A volume mounted while a removal is under way is seen by the items after it, though the mount
// table is read once for the request: a folder it was mounted in meanwhile stays out of the Trash.
TEST(StorageCleaner, AVolumeMountedDuringARemovalIsSeenByTheItemsAfterIt) {
    Home home;
    home.dir.write("home/a.txt", "a");
    home.dir.write("home/proj/inner/keep.txt", "kept");
    const int status = withPrivateMounts([&] {
        ChildChecks check{.label = "mounted meanwhile"};
        bool mounted = false;
        RemovalReport report;
        {
            AtRemovalMoments mountMeanwhile([&](TreeRemoval::Moment moment, int, const char* name) {
                if (!mounted && moment == TreeRemoval::Moment::looked && name == home / "a.txt")
                    mounted = mountVolume(home / "proj/inner");
            });
            report = StorageCleaner::remove({{.path = home / "a.txt"}, {.path = home / "proj"}}, false, home.env);
        }
        if (!mounted) return 10;
        check(report.removed == std::vector<std::string>{home / "a.txt"}, "the file before it went");
        check(report.failures == std::vector<RemovalFailure>{{.path = home / "proj",
                                                              .reason = "Another volume is mounted inside it, at "
                                                                        "\u201Cinner\u201D; unmount it first, or choose "
                                                                        "Delete Immediately, which keeps what is mounted"}},
              "the folder it was mounted in stays: " + (report.failures.empty() ? "" : report.failures.front().reason));
        check(fs::is_directory(home / "proj/inner"), "where it was");
        return check.status();
    });
    if (status == kNoPrivateMounts) GTEST_SKIP() << noPrivateMountsReason();
    EXPECT_EQ(status, 0);
}

namespace {

// Why no btrfs volume can be made here, or empty when one can.
std::string btrfsMissing() {
    if (!haveCommand("mkfs.btrfs") || !haveCommand("btrfs"))
        return "btrfs-progs isn't installed (scripts/install-deps --tests installs it)";
    if (FileRead::file("/proc/filesystems").value_or("").find("\tbtrfs\n") == std::string::npos)
        return "this kernel has no btrfs";
    return {};
}

// What withBtrfsVolume answers when the volume could not be made and mounted.
constexpr int kNoBtrfsVolume = 10;

// Runs `body` in a child with a mount namespace of its own, with a fresh btrfs volume (an image
// beside home) mounted at home/vol; its answer is the child's.
int withBtrfsVolume(const Home& home, const std::function<int(const std::string& volume)>& body) {
    const std::string image = home.dir.path() + "/btrfs.img";
    return withPrivateMounts([&] {
        const std::string volume = home / "vol";
        fs::create_directories(volume);
        if (commandOutput("truncate -s 128M '" + image + "' && mkfs.btrfs -q '" + image + "' >/dev/null 2>&1 && mount -o loop '" +
                          image + "' '" + volume + "' && echo made") != "made\n")
            return kNoBtrfsVolume;
        const int status = body(volume);
        commandOutput("umount '" + volume + "'");
        return status;
    });
}

// A subvolume made at `path`, relative to `folder`, which the command is run in.
bool subvolumeAt(const std::string& folder, const std::string& path) {
    return commandOutput("cd '" + folder + "' && btrfs -q subvolume create '" + path + "' && echo made") == "made\n";
}

} // namespace

// A btrfs subvolume is a volume of its own where nothing is mounted, and no unmount frees it.
// Move to Trash says what it is, of a subvolume and of a folder holding one (the rename would
// carry it along, for an Empty Trash to keep). A folder's size leaves out a subvolume inside it
// (Delete Immediately keeps it, so the question states what can go); a delete keeps one holding
// files whole and names it as a subvolume, and takes an empty one, which an ordinary user may
// delete, and the empty stand-in a snapshot holds for a subvolume of what it copied. Emptying a
// Trash that one got into (another program's move) says the same.
TEST(StorageCleaner, ABtrfsSubvolumeIsAVolumeOfItsOwn) {
    if (const auto missing = btrfsMissing(); !missing.empty()) GTEST_SKIP() << missing;
    Home home;
    const int status = withBtrfsVolume(home, [&](const std::string& volume) {
        ChildChecks check{.label = "btrfs"};
        auto subvolume = [&volume](const std::string& path) { return subvolumeAt(volume, path); };
        fs::create_directories(volume + "/proj");
        fs::create_directories(volume + "/w4");
        if (!subvolume("sub") || !subvolume("proj/snap") || !subvolume("w4/empty") || !subvolume("base")) return 12;
        fs::create_directories(volume + "/base/dir");
        if (!subvolume("base/dir/inner")) return 12;
        std::ofstream(volume + "/sub/big", std::ios::binary) << std::string(1'000'000, 'b');
        std::ofstream(volume + "/proj/snap/big", std::ios::binary) << std::string(1'000'000, 'b');
        std::ofstream(volume + "/proj/own", std::ios::binary) << std::string(200'000, 'o');
        std::ofstream(volume + "/w4/own", std::ios::binary) << "own";
        // A snapshot of a subvolume holding another holds an empty stand-in for it.
        if (commandOutput("btrfs -q subvolume snapshot '" + volume + "/base' '" + volume + "/copy' && echo made") != "made\n")
            return 12;
        ::sync();
        const uint64_t own = allocated(volume + "/proj/own");

        std::map<std::string, uint64_t> rows;
        for (const auto& entry : StorageScanner::listing(volume)) rows[entry.name] = entry.bytes;
        check(rows.contains("proj") && rows["proj"] == own, "the rows leave subvolumes out");

        const auto reasonOf = [](const RemovalReport& report) {
            return report.failures.size() == 1 ? report.failures.front().reason : std::string("not one failure");
        };
        const std::string sub = reasonOf(StorageCleaner::remove({{.path = volume + "/sub"}}, false, home.env));
        check(sub == "It is a btrfs subvolume, a volume of its own, which the Trash doesn't take; \u201Csudo btrfs "
                     "subvolume delete\u201D removes a subvolume whatever it holds, and Delete Immediately only an empty one",
              sub);
        const std::string holding = reasonOf(StorageCleaner::remove({{.path = volume + "/proj"}}, false, home.env));
        check(holding == "A btrfs subvolume, a volume of its own, is inside it, at \u201Csnap\u201D, which the Trash doesn't "
                         "take; choose Delete Immediately to delete everything else in it, or remove the subvolume first: "
                         "\u201Csudo btrfs subvolume delete\u201D removes a subvolume whatever it holds, and Delete "
                         "Immediately only an empty one",
              holding);
        check(fs::exists(volume + "/proj/own") && fs::exists(volume + "/proj/snap/big"), "nothing of it moved");

        const auto deleted = StorageCleaner::remove({{.path = volume + "/proj", .bytes = own}}, true, home.env);
        check(deleted.mounts == std::vector<TreeRemoval::Mount>{{.path = volume + "/proj/snap", .subvolume = true}} &&
                  !fs::exists(volume + "/proj/own") && fs::exists(volume + "/proj/snap/big"),
              "the subvolume inside is kept whole and named as one, the rest went");

        giveToOrdinaryUser(home.path, home.dir.path());
        const int ordinary = asOrdinaryUser([&] {
            const std::vector<std::string> paths{volume + "/w4", volume + "/copy/dir"};
            const auto report = StorageCleaner::remove({{.path = paths[0]}, {.path = paths[1]}}, true, home.env);
            return report.removed == paths && report.mounts.empty() ? 0 : 1;
        });
        check(ordinary == 0 && !fs::exists(volume + "/w4") && !fs::exists(volume + "/copy/dir"),
              "an empty subvolume and a stand-in go with their folder");

        // A Trash on the volume, which another program moved a folder holding a subvolume into.
        const Env onVolume = Env::make(home.path, volume + "/share");
        const std::string trash = volume + "/share/Trash";
        fs::create_directories(trash + "/files/w3");
        fs::create_directories(trash + "/info");
        std::ofstream(trash + "/files/w3/own") << "own";
        if (!subvolume("share/Trash/files/w3/inner")) return 12;
        std::ofstream(trash + "/files/w3/inner/big") << "big";
        std::ofstream(trash + "/info/w3.trashinfo") << "[Trash Info]\nPath=" + home.path + "/w3\nDeletionDate=2024-05-01T10:00:00\n";
        const auto emptied = StorageCleaner::emptyTrash(onVolume, {});
        check(emptied.mounts == std::vector<TreeRemoval::Mount>{{.path = trash + "/files/w3/inner", .subvolume = true}} &&
                  emptied.keptItems == std::vector<std::string>{trash + "/files/w3"} && emptied.failures.empty(),
              "the Trash keeps the subvolume, and names it as one");
        return check.status();
    });
    if (status == kNoPrivateMounts) GTEST_SKIP() << noPrivateMountsReason();
    if (status == kNoBtrfsVolume) GTEST_SKIP() << "no btrfs image could be made and mounted here (a loop device?)";
    EXPECT_EQ(status, 0);
}

// Where btrfs can't say where a subvolume is (deeper below the folder than its answer's 3.8 KB
// take), the others it found still keep the folder out of the Trash, and a folder where it finds
// none stays out too, saying what Delete Immediately keeps. So does every folder where btrfs lists
// no subvolumes at all, as a kernel before 4.18 (here, one that refuses the request); Delete
// Immediately takes it.
TEST(StorageCleaner, AFolderBtrfsCantTellOfStaysOutOfTheTrash) {
    if (const auto missing = btrfsMissing(); !missing.empty()) GTEST_SKIP() << missing;
    Home home;
    const int status = withBtrfsVolume(home, [&](const std::string& volume) {
        ChildChecks check{.label = "btrfs can't tell"};
        // A chain of folders whose path, 16 names of 240 bytes, is longer than btrfs answers with.
        auto deep = [](const std::string& top) {
            std::string path = top;
            for (int i = 0; i < 16; ++i) path += "/" + std::string(239, static_cast<char>('a' + i)) + "d";
            fs::create_directories(path);
            return path;
        };
        fs::create_directories(volume + "/proj");
        if (!subvolumeAt(volume, "proj/near") || !subvolumeAt(deep(volume + "/proj"), "far") ||
            !subvolumeAt(deep(volume + "/lone"), "far"))
            return 12;
        fs::create_directories(volume + "/plain");
        std::ofstream(volume + "/plain/own.txt") << "own";
        const auto reasonOf = [&home](const std::string& path) {
            const auto report = StorageCleaner::remove({{.path = path}}, false, home.env);
            return report.failures.size() == 1 && report.removed.empty() ? report.failures.front().reason
                                                                        : std::string("not one failure");
        };
        const std::string untold = "Quillmere can't tell whether a btrfs subvolume, which the Trash doesn't take, is "
                                   "inside it; choose Delete Immediately, which keeps every subvolume inside that holds "
                                   "anything";
        const std::string near = reasonOf(volume + "/proj");
        check(near.starts_with("A btrfs subvolume, a volume of its own, is inside it, at \u201Cnear\u201D, which the "
                               "Trash doesn't take;"),
              "the one found still named: " + near);
        const std::string lone = reasonOf(volume + "/lone");
        check(lone == untold, "none found: " + lone);
        check(fs::exists(volume + "/proj/near") && fs::exists(volume + "/lone"), "nothing moved");

        const int refused = inChild([&] {
            if (!refuseIoctl(BTRFS_IOC_GET_SUBVOL_ROOTREF)) return 13;
            const std::string plain = reasonOf(volume + "/plain");
            if (plain != untold) std::fprintf(stderr, "btrfs lists nothing: %s\n", plain.c_str());
            const auto deleted = StorageCleaner::remove({{.path = volume + "/plain"}}, true, home.env);
            return plain == untold && deleted.removed == std::vector<std::string>{volume + "/plain"} ? 0 : 1;
        });
        check(refused == 0, "btrfs lists nothing: answered " + std::to_string(refused));
        return check.status();
    });
    if (status == kNoPrivateMounts) GTEST_SKIP() << noPrivateMountsReason();
    if (status == kNoBtrfsVolume) GTEST_SKIP() << "no btrfs image could be made and mounted here (a loop device?)";
    EXPECT_EQ(status, 0);
}
