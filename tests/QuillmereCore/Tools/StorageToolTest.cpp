#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/mount.h>

#include <nlohmann/json.hpp>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/MountInfo.h"
#include "QuillmereCore/Storage/StorageTestSupport.h"
#include "Storage/FolderAccess.h"
#include "support/FuseVolumes.h"
#include "support/PrivateMounts.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

using namespace quillmere;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

test::ToolRun storage(const std::string& home, const std::vector<std::string>& arguments) {
    return test::runTool("quillmere-storage", home, arguments);
}

// Runs `checks` once for each kind of volume, mounted below a fresh folder that is the tool's home,
// in a child with a mount namespace of its own. Passes when every kind tried passed.
using VolumeChecks = std::function<void(const std::string& home, test::FuseVolume, const std::string& volume,
                                        test::FuseMount&, test::ChildChecks&)>;
void onVolumes(const std::vector<test::FuseVolume>& kinds, const VolumeChecks& checks) {
    test::TempDir dir;
    const std::string home = fs::canonical(dir.path()).string();
    std::string skipped;
    const auto runs = test::onFuseVolumes(
        home,
        [&](test::FuseVolume kind, const std::string& volume, test::FuseMount& mount) {
            test::ChildChecks check{.label = test::nameOf(kind)};
            checks(home, kind, volume, mount, check);
            return check.status();
        },
        skipped, kinds);
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}

} // namespace

TEST(StorageTool, VerdictTrashAndCleanScan) {
    test::TempDir dir;
    const std::string home = fs::canonical(dir.path()).string();
    dir.write(".ssh/id_ed25519", "key");
    dir.write("work/old.iso", "image");

    auto refused = storage(home, {"verdict", home + "/.ssh/id_ed25519"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out["reason"], "Linux or another app needs this location.");
    EXPECT_EQ(storage(home, {"verdict", home + "/work/old.iso"}).out["allowed"], true);

    auto trashed = storage(home, {"trash", home + "/work/old.iso"});
    EXPECT_EQ(trashed.status, 0);
    EXPECT_EQ(trashed.out["removed"], json::array({home + "/work/old.iso"}));
    EXPECT_EQ(FileRead::file(home + "/.local/share/Trash/files/old.iso"), "image");

    auto scan = storage(home, {"clean-scan", "trash"});
    EXPECT_EQ(scan.status, 0);
    EXPECT_EQ(scan.out["access"], "ok");
    ASSERT_EQ(scan.out["entries"].size(), 1u);
    EXPECT_EQ(scan.out["entries"][0]["path"], home + "/.local/share/Trash/files/old.iso");
    EXPECT_EQ(storage(home, {"clean-scan", "docker"}).out["access"], "missing");
    EXPECT_EQ(storage(home, {"clean-scan", "nonesuch"}).status, 2);

    EXPECT_EQ(storage(home, {"empty-trash", "--root", home + "/no-volumes"}).out["emptied"], true);
    EXPECT_TRUE(fs::is_empty(home + "/.local/share/Trash/files"));
}

TEST(StorageTool, NamesThatAreNotUtf8NeverStopACommand) {
    test::TempDir dir;
    const std::string home = fs::canonical(dir.path()).string();
    const std::string odd = "\xFF photo.jpg";
    const std::string shown = "\uFFFD photo.jpg";
    dir.write("work/" + odd, "pixels");
    dir.write("Applications/\xFE.AppImage", "app");
    auto endsWithShown = [&](const json& path) { return path.is_string() && path.get<std::string>().ends_with(shown); };

    const auto scan = storage(home, {"scan", home + "/work", "--full"});
    ASSERT_EQ(scan.status, 0);
    EXPECT_EQ(scan.out["fileCount"], 1);
    EXPECT_TRUE(endsWithShown(scan.out["listings"][home + "/work"][0]["path"])) << scan.out.dump();
    const auto list = storage(home, {"list", home + "/work"});
    ASSERT_EQ(list.status, 0);
    EXPECT_EQ(list.out["rows"][0]["name"], shown);
    const auto apps = storage(home, {"apps"});
    ASSERT_EQ(apps.status, 0);
    bool appListed = false;
    for (const auto& app : apps.out) appListed |= app["name"] == "\uFFFD";
    EXPECT_TRUE(appListed) << apps.out.dump();
    const auto verdict = storage(home, {"verdict", home + "/work/" + odd});
    ASSERT_EQ(verdict.status, 0);
    EXPECT_TRUE(endsWithShown(verdict.out["path"]));

    // The file moves once and the report says so: the tool does not die after moving it.
    const auto trashed = storage(home, {"trash", home + "/work/" + odd});
    ASSERT_EQ(trashed.status, 0);
    ASSERT_EQ(trashed.out["removed"].size(), 1u);
    EXPECT_TRUE(endsWithShown(trashed.out["removed"][0]));
    EXPECT_EQ(FileRead::file(home + "/.local/share/Trash/files/" + odd), "pixels") << "stored under its own bytes";
    const auto cleanScan = storage(home, {"clean-scan", "trash"});
    ASSERT_EQ(cleanScan.status, 0);
    ASSERT_EQ(cleanScan.out["entries"].size(), 1u);
    EXPECT_TRUE(endsWithShown(cleanScan.out["entries"][0]["path"]));
    EXPECT_EQ(storage(home, {"empty-trash", "--root", home + "/no-volumes"}).out["emptied"], true);
    EXPECT_FALSE(fs::exists(home + "/.local/share/Trash/files/" + odd));
}

// Asked for help, the tool lists its commands and what its exit status says; a command it doesn't
// know is a mistake, told on standard error.
TEST(StorageTool, HelpListsTheCommands) {
    test::TempDir dir;
    for (const char* asked : {"--help", "-h", "help"}) {
        const auto help = test::runTool("quillmere-storage", dir.path(), {asked}, true);
        EXPECT_EQ(help.status, 0) << asked;
        EXPECT_TRUE(help.text.starts_with("usage: quillmere-storage COMMAND [ARGS]\n")) << help.text;
        EXPECT_NE(help.text.find("trash and empty-trash exit 1 when something stayed"), std::string::npos) << help.text;
        EXPECT_EQ(help.text.find("unknown command"), std::string::npos) << help.text;
    }
    const auto unknown = test::runTool("quillmere-storage", dir.path(), {"--nonesuch"}, true);
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.text.starts_with("unknown command: --nonesuch\nusage:")) << unknown.text;
}

TEST(StorageTool, ScanOfAFolderThatIsNotThereSaysSo) {
    test::TempDir dir;
    const std::string home = fs::canonical(dir.path()).string();
    const auto missing = test::runTool("quillmere-storage", home, {"scan", home + "/gone"}, true);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.text, "scan: " + home + "/gone: No such file or directory\n");
    const auto file = test::runTool("quillmere-storage", home, {"scan", dir.write("plain", "")}, true);
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.text, "scan: " + home + "/plain: Not a directory\n");
}

// A user deletes their Go folder for good, and a module folder in it is read-only: the report
// counts what went and freed, and says what stayed and why.
TEST(StorageTool, APermanentDeleteStoppedPartWaySaysWhatWentAndWhatStayed) {
    test::TempDir dir;
    const std::string home = fs::canonical(dir.path()).string() + "/home";
    uint64_t freed = 0;
    for (int i = 0; i < 10; ++i) freed += test::allocated(dir.write("home/go/src/f" + std::to_string(i), std::string(9000, 's')));
    for (int i = 0; i < 3; ++i) dir.write("home/go/pkg/mod/locked/m" + std::to_string(i), "module");
    test::giveToOrdinaryUser(home, dir.path());
    fs::permissions(home + "/go/pkg/mod/locked", fs::perms::owner_read | fs::perms::owner_exec);

    const auto run = test::runTool("quillmere-storage", home, {"trash", home + "/go", "--permanently"}, false, true);
    fs::permissions(home + "/go/pkg/mod/locked", fs::perms::owner_all);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out["removed"], json::array());
    EXPECT_EQ(run.out["freed"], freed);
    EXPECT_EQ(run.out["failures"], json::parse(R"([{"path": ")" + home + R"(/go", "reason": "Permission denied",
        "partly": true, "freed": )" + std::to_string(freed) + R"(, "stayed": {"files": 3, "folders": 4}}])"))
        << run.out.dump();
    EXPECT_FALSE(fs::exists(home + "/go/src"));
    EXPECT_TRUE(fs::exists(home + "/go/pkg/mod/locked/m2"));
}

// A delete of ~/Old killed part-way left its remains as "Old (being deleted by Quillmere)"; the
// same delete asked again says where they are, and ends as one that kept something.
TEST(StorageTool, ADeleteAskedAgainAfterAKillSaysWhereTheRemainsAre) {
    test::TempDir dir;
    const std::string home = fs::canonical(dir.path()).string();
    dir.write("Old (being deleted by Quillmere)/left.bin", "left");
    const auto run = storage(home, {"trash", home + "/Old", "--permanently"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out["failures"], json::array({{{"path", home + "/Old"},
                                                 {"reason", "An earlier deletion of it was cut short"},
                                                 {"leftAt", home + "/Old (being deleted by Quillmere)"}}}))
        << run.out.dump();
    EXPECT_EQ(FileRead::file(home + "/Old (being deleted by Quillmere)/left.bin"), "left");
}

// The user's ~/Data bound at ~/proj/build/inner: deleting ~/proj/build for good deletes the rest,
// keeps ~/Data whole and names what it kept, with the folder that stays around it; moving it to the Trash leaves it where it is and says
// why; a Trash holding such a folder is emptied of the rest only, and not said to be emptied.
TEST(StorageTool, WhatIsMountedInsideAFolderIsKeptAndNamed) {
    test::TempDir dir;
    const std::string home = fs::canonical(dir.path()).string();
    const uint64_t own = test::allocated(dir.write("proj/build/out.o", std::string(12'000, 'o')));
    dir.write("Data/thesis.odt", "thesis");
    const uint64_t trashedOwn = test::allocated(dir.write(".local/share/Trash/files/old/out.o", std::string(7'000, 'o')));
    dir.write(".local/share/Trash/info/old.trashinfo", "[Trash Info]\nPath=" + home + "/old\nDeletionDate=2024-05-01T10:00:00\n");
    const int status = test::withPrivateMounts([&] {
        test::ChildChecks check{.label = "mounted inside"};
        for (const std::string& point : {home + "/proj/build/inner", home + "/.local/share/Trash/files/old/inner"}) {
            fs::create_directories(point);
            if (::mount((home + "/Data").c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0) return 10;
        }
        const auto deleted = storage(home, {"trash", home + "/proj/build", "--permanently"});
        check(deleted.status == 1, "a delete that kept something says so in its status");
        check(deleted.out == json::parse(R"({"removed": [], "freed": )" + std::to_string(own) +
                                         R"(, "trashed": 0, "trashedItems": 0, "alreadyInTrash": [], "failures": [{"path": ")" +
                                         home + R"(/proj/build", "reason": "Another volume is mounted inside it", "partly": true, "freed": )" +
                                         std::to_string(own) + R"(, "stayed": {"files": 0, "folders": 1}}], "kept": [{"path": ")" +
                                         home + R"(/proj/build/inner", "folder": true}]})"),
              deleted.out.dump());
        const auto trashed = storage(home, {"trash", home + "/proj/build"});
        check(trashed.status == 1 && trashed.out["failures"] ==
                                         json::parse(R"([{"path": ")" + home +
                                                     R"(/proj/build", "reason": "Another volume is mounted inside it, at \u201Cinner\u201D; unmount it first, or choose Delete Immediately, which keeps what is mounted"}])"),
              trashed.out.dump());
        const auto emptied = storage(home, {"empty-trash", "--root", home + "/no-volumes"});
        check(emptied.status == 1 && emptied.out == json::parse(R"({"emptied": false, "freed": )" + std::to_string(trashedOwn) +
                                                                R"(, "failures": [], "unreached": [], "kept": [{"path": ")" + home +
                                                                R"(/.local/share/Trash/files/old/inner", "folder": true}]})"),
              emptied.out.dump());
        check(FileRead::file(home + "/Data/thesis.odt") == "thesis" &&
                  FileRead::file(home + "/proj/build/inner/thesis.odt") == "thesis",
              "what is mounted is whole");
        return check.status();
    });
    if (status == test::kNoPrivateMounts) GTEST_SKIP() << test::noPrivateMountsReason();
    EXPECT_EQ(status, 0);
}

// The tool can't measure what lies on a share without waiting on it, so the child that moves it
// to the share's Trash measures it there: what the tool says it moved is its size, not nothing.
TEST(StorageTool, TrashCountsWhatItMovesFromAShare) {
    onVolumes({test::FuseVolume::sshfs}, [](const std::string& home, test::FuseVolume, const std::string& volume,
                                            test::FuseMount&, test::ChildChecks& check) {
        fs::create_directories(volume + "/album/trip");
        std::ofstream(volume + "/album/trip/a.jpg") << std::string(100'000, 'a');
        std::ofstream(volume + "/song.mp3") << std::string(50'000, 's');
        const uint64_t size = StorageScanner::measure(volume + "/album").bytes + StorageScanner::measure(volume + "/song.mp3").bytes;
        const auto run = storage(home, {"trash", volume + "/album", volume + "/song.mp3"});
        check(run.status == 0 && run.out["trashedItems"] == 2, "both moved: " + run.out.dump());
        check(size > 150'000 && run.out["trashed"] == size, "measured " + std::to_string(size) + ": " + run.out.dump());
    });
}

// A stick whose driver stopped answering, or a folder of another computer whose connection did,
// holds an item in its Trash: empty-trash names the volume as unreached and exits, where it once
// waited for as long as the volume did.
TEST(StorageTool, EmptyTrashExitsNamingAVolumeThatDoesNotAnswer) {
    onVolumes(
        test::kEveryFuseVolume,
        [](const std::string& home, test::FuseVolume kind, const std::string& volume, test::FuseMount& mount,
           test::ChildChecks& check) {
            const std::string trash = volume + "/.Trash-" + std::to_string(::getuid());
            fs::create_directories(trash + "/files");
            fs::create_directories(trash + "/info");
            std::ofstream(trash + "/files/film.mkv") << "film";
            std::ofstream(trash + "/info/film.mkv.trashinfo") << "[Trash Info]\nPath=film.mkv\nDeletionDate=2024-05-01T10:00:00\n";
            // The tool reads a table of this volume alone: the machine's own Trashes are nobody's test data.
            const std::string table = home + "/table-" + test::nameOf(kind);
            fs::create_directories(table + "/proc/self");
            std::string line;
            std::istringstream lines(FileRead::file("/proc/self/mountinfo").value_or(""));
            for (std::string each; std::getline(lines, each);)
                if (const auto mounts = MountInfo::parse(each); !mounts.empty() && mounts.front().mountPoint == volume)
                    line = each + "\n";
            std::ofstream(table + "/proc/self/mountinfo") << line;
            check(!line.empty(), "the volume's line in the mount table");

            mount.stopAnswering();
            test::AnswersAgainAfter guard(mount, 90);
            const auto start = std::chrono::steady_clock::now();
            const auto run = storage(home, {"empty-trash", "--root", table});
            check(std::chrono::steady_clock::now() - start < std::chrono::seconds(60) && !guard.fired(),
                  "the tool exited without the volume");
            check(run.status == 1 && run.out["unreached"] == json::array({volume}) && run.out["emptied"] == false,
                  "the volume named: " + run.out.dump());
            mount.answerAgain();
            check(FileRead::file(trash + "/files/film.mkv") == "film", "its Trash as it was");
        });
}

// The share a laptop left behind at ~/Music stops answering: the tool's Move to Trash and Delete
// Immediately of a file elsewhere exit at once, and one of a file on the share exits within
// seconds, naming the share, the file where it was.
TEST(StorageTool, TrashExitsWhileAShareAtMusicDoesNotAnswer) {
    onVolumes(
        {test::FuseVolume::exfat, test::FuseVolume::sshfsNet},
        [](const std::string& home, test::FuseVolume, const std::string& volume, test::FuseMount& mount,
           test::ChildChecks& check) {
            const std::string music = home + "/Music";
            fs::create_directories(music);
            check(::mount(volume.c_str(), music.c_str(), nullptr, MS_MOVE, nullptr) == 0, "the share at ~/Music");
            std::ofstream(music + "/song.mp3") << "song";
            fs::create_directories(home + "/stuff");
            std::ofstream(home + "/stuff/a.txt") << "a";
            std::ofstream(home + "/stuff/b.txt") << "b";

            mount.stopAnswering();
            test::AnswersAgainAfter guard(mount, 120);
            const auto start = std::chrono::steady_clock::now();
            const auto trashed = storage(home, {"trash", home + "/stuff/a.txt"});
            check(trashed.status == 0 && trashed.out["removed"] == json::array({home + "/stuff/a.txt"}),
                  "Move to Trash: " + trashed.out.dump());
            const auto deleted = storage(home, {"trash", "--permanently", home + "/stuff/b.txt"});
            check(deleted.status == 0 && !fs::exists(home + "/stuff/b.txt"), "Delete Immediately: " + deleted.out.dump());
            const auto apart = storage(home, {"trash", music + "/song.mp3"});
            check(apart.status == 1 && apart.out["removed"].empty() && apart.out["failures"].size() == 1 &&
                      apart.out["failures"][0]["reason"] == "The volume at ~/Music didn't answer, so it stayed where it was",
                  "the file on the share: " + apart.out.dump());
            check(std::chrono::steady_clock::now() - start < std::chrono::seconds(60) && !guard.fired(),
                  "the tool exited without the share");
            mount.answerAgain();
            check(FileRead::file(music + "/song.mp3") == "song", "the file where it was");
            ::umount2(music.c_str(), MNT_DETACH);
        });
}
