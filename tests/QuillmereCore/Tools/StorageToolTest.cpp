#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "Platform/Command.h"
#include "Platform/Linux/FileRead.h"
#include "support/TempDir.h"

using namespace quillmere;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const std::string kTool = std::string(QUILLMERE_TOOLS_DIR) + "/quillmere-storage";

struct Run {
    int status = -1;
    json out;
};

// The tool with a temporary home and XDG folders, never the real ones.
Run storage(const std::string& home, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share",
                                 "XDG_CONFIG_HOME=" + home + "/.config", "XDG_CACHE_HOME=" + home + "/.cache", kTool};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const auto result = Command::execute("/usr/bin/env", all, 30);
    if (!result || !result->exitStatus) return {};
    return {.status = *result->exitStatus, .out = json::parse(result->output, nullptr, false)};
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

    EXPECT_EQ(storage(home, {"empty-trash"}).out["emptied"], true);
    EXPECT_TRUE(fs::is_empty(home + "/.local/share/Trash/files"));
}
