#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "Platform/Linux/FileRead.h"
#include "QuillmereCore/Storage/StorageTestSupport.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

using namespace quillmere;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

test::ToolRun storage(const std::string& home, const std::vector<std::string>& arguments) {
    return test::runTool("quillmere-storage", home, arguments);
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
        "partly": true, "freed": )" + std::to_string(freed) + R"(, "stayed": {"files": 3, "folders": 0}}])"))
        << run.out.dump();
    EXPECT_FALSE(fs::exists(home + "/go/src"));
    EXPECT_TRUE(fs::exists(home + "/go/pkg/mod/locked/m2"));
}
