/*
 * Checks the catalogue of cleanup rows and the scan that fills them. CleanupCatalog::make turns an
 * Env into categories with their source paths, and CleanupScanner::scan takes one category and
 * returns its entries, their total size and an access verdict. The first two tests look at the
 * catalogue and at how a category's tool is found. The others build files under a temporary home
 * and compare the scan with what was put there, each in a folder of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Storage/CleanupCatalog.h"
#include "Storage/CleanupScanner.h"
#include "Storage/FolderAccess.h"
#include "StorageTestSupport.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::test;
namespace fs = std::filesystem;
using StorageScanner::Access;

namespace {

std::vector<std::string> names(const CleanupScan& scan) {
    std::vector<std::string> out;
    for (const auto& entry : scan.entries) out.push_back(entry.name);
    return out;
}

// An unknown id is recorded as a failure and answered with an empty category, so the calling test
// carries on without touching an empty optional.
CleanupCategory category(const std::string& id, const Env& env) {
    auto found = CleanupCatalog::category(id, CleanupCatalog::make(env));
    EXPECT_TRUE(found) << id;
    return found.value_or(CleanupCategory{});
}

} // namespace

TEST(CleanupCatalog, RowsInOrderWithLinuxSources) {
    const Env env = Env::make("/home/u", "/home/u/.local/share", {}, {}, "/var/cache/u");
    const auto all = CleanupCatalog::make(env);
    std::vector<std::string> ids;
    for (const auto& row : all) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"trash", "caches", "logs", "mailcache", "derived", "devicesupport",
                                             "simcaches", "simulators", "archives", "pkgcaches", "docker", "models",
                                             "iosbackups", "iosupdates"}));
    std::vector<std::string> needing;
    for (const auto& row : all)
        if (row.needsPermission()) needing.push_back(row.id);
    // mailcache and iosbackups are in this list although they have no sources on Linux, so the
    // answer must not depend on there being a place to scan.
    EXPECT_EQ(needing, (std::vector<std::string>{"trash", "mailcache", "docker", "iosbackups"}));

    const auto trash = category("trash", env);
    EXPECT_TRUE(trash.isTrash);
    // The source is the folder that holds the trashed items, not the Trash folder above it, where
    // the freedesktop layout also keeps its info records.
    EXPECT_EQ(trash.sources, (std::vector<CleanupSource>{{.path = "/home/u/.local/share/Trash/files"}}));
    EXPECT_EQ(category("caches", env).sources.front().path, "/var/cache/u") << "XDG_CACHE_HOME is honoured";
    const auto packages = category("pkgcaches", env);
    EXPECT_EQ(packages.mode, CleanupCategory::Mode::whole);
    ASSERT_EQ(packages.sources.size(), 9u);
    EXPECT_EQ(packages.sources.front(), (CleanupSource{.label = "npm cache", .path = "/home/u/.npm"}));
    // The cache folder was set outside the home, so this shows pip following it, while npm above
    // stays in the home.
    EXPECT_EQ(packages.sources[3], (CleanupSource{.label = "pip cache (.cache)", .path = "/var/cache/u/pip"}));
    for (const auto* id : {"mailcache", "derived", "devicesupport", "simcaches", "simulators", "archives",
                           "iosbackups", "iosupdates"})
        EXPECT_TRUE(category(id, env).sources.empty()) << id << " has no place on Linux";

    EXPECT_FALSE(CleanupCatalog::category("nonesuch", all));
    EXPECT_EQ(CleanupCatalog::category("trash")->name, "Trash");
    // The raw values of these enums are the texts shown to the user, so rewording one also changes
    // what the FromString functions accept.
    EXPECT_EQ(toString(Safety::unsafe), "Use its own tool");
    EXPECT_EQ(safetyFromString("Review first"), Safety::caution);
    EXPECT_FALSE(safetyFromString("review first"));
    EXPECT_EQ(cleanupGroupFromString("Apps & Backups"), CleanupCategory::Group::personal);
    EXPECT_EQ(toString(CleanupCategory::Group::system), "System Junk");
}

TEST(CleanupCatalog, ToolsResolveToTheFirstExecutableCandidate) {
    TempDir dir;
    auto tool = [&](const std::string& name, fs::perms mode) {
        const std::string path = dir.write(name, "#!/bin/sh\n");
        fs::permissions(path, mode);
        return path;
    };
    const std::string first = tool("first", fs::perms::owner_all);
    const std::string second = tool("second", fs::perms::owner_all);
    const std::string plain = tool("plain", fs::perms::owner_read | fs::perms::owner_write);
    const std::string folder = dir.mkdir("folder");
    // The candidates fail for different reasons before first is reached: one is absent, one lacks
    // the execute bit, and one is a folder, whose execute bit only means that it can be entered.
    // The second tool shows that the search stops at the first match.
    CleanupCommand command{.title = "Run it", .executables = {dir / "missing", plain, folder, first, second}};
    EXPECT_EQ(command.resolved(), first);
    // With no usable candidate left the result is empty, not the last one tried.
    command.executables = {dir / "missing", "relative/tool", plain};
    EXPECT_FALSE(command.resolved());

    Env env = Env::make(dir / "home");
    // Set by hand so that the expected lists do not depend on the PATH of whoever runs the test.
    env.searchPath = {dir / "bin", "/usr/bin"};
    EXPECT_FALSE(category("simulators", env).command->resolved()) << "no such tool on Linux";
    // The user's PATH first, then where the tool installs itself off PATH; each place once.
    EXPECT_EQ(category("pkgcaches", env).command->executables,
              (std::vector<std::string>{dir / "bin/brew", "/usr/bin/brew", "/home/linuxbrew/.linuxbrew/bin/brew",
                                        dir / "home/.linuxbrew/bin/brew"}));
    EXPECT_EQ(category("docker", env).command->executables,
              (std::vector<std::string>{dir / "bin/docker", "/usr/bin/docker", "/usr/local/bin/docker"}));
    // The tool is created only now, after its path was already listed above: executables holds
    // mere candidates, and whether one exists is found out in resolved().
    fs::create_directories(dir / "bin");
    const std::string brew = dir.write("bin/brew", "#!/bin/sh\n");
    fs::permissions(brew, fs::perms::owner_all);
    EXPECT_EQ(category("pkgcaches", env).command->resolved(), brew) << "found on PATH";
}

TEST(CleanupScanner, ChildrenAndWholeSourcesWithLabelsAndExclusions) {
    TempDir dir;
    const std::string home = dir.mkdir("home");
    const Env env = Env::make(home);
    allocate(home + "/.cache/thumbnails/big.png", 3'000'000);
    allocate(home + "/.cache/mesa_shader_cache/index", 1'000'000);
    allocate(home + "/.cache/pip/http/wheel.whl", 2'000'000);
    allocate(home + "/.cache/Homebrew/bottle.tar.gz", 2'000'000);
    // This name and PipLike begin like the excluded Homebrew and pip except for case, so both
    // would vanish if the prefix were compared without regard to it.
    allocate(home + "/.cache/homebrew-lower/kept.bin", 500'000);
    allocate(home + "/.cache/yarn/v6/pkg.tgz", 2'000'000);
    allocate(home + "/.cache/huggingface/hub/model.bin", 2'000'000);
    allocate(home + "/.cache/PipLike/kept.bin", 600'000);

    const auto caches = CleanupScanner::scan(category("caches", env), {}, home);
    EXPECT_EQ(caches.access, Access::ok);
    EXPECT_EQ(names(caches), (std::vector<std::string>{"thumbnails", "mesa_shader_cache", "PipLike", "homebrew-lower"}))
        << "owned folders are left out by a case-sensitive name prefix";
    EXPECT_EQ(caches.bytes(), allocated(home + "/.cache/thumbnails/big.png") +
                                  allocated(home + "/.cache/mesa_shader_cache/index") +
                                  allocated(home + "/.cache/PipLike/kept.bin") +
                                  allocated(home + "/.cache/homebrew-lower/kept.bin"));

    // One row per existing, non-empty source, named by its label.
    allocate(home + "/.npm/_cacache/blob", 1'000'000);
    allocate(home + "/.cargo/registry/cache/crate.crate", 3'000'000);
    fs::create_directories(home + "/.gradle/caches");
    const auto packages = CleanupScanner::scan(category("pkgcaches", env), {}, home);
    // Larger sources come first, from 3,000,000 bytes for Cargo down to 1,000,000 for npm. Yarn,
    // pip and Homebrew were all given 2,000,000, so this list also fixes the order among equals.
    EXPECT_EQ(names(packages), (std::vector<std::string>{"Cargo registry", "Yarn cache", "pip cache (.cache)",
                                                         "Homebrew downloads", "npm cache"}));
    // In whole mode the source folder itself is the row: the one file counted lies further down,
    // and the path checked below is the registry folder, not its child.
    for (const auto& entry : packages.entries) {
        EXPECT_EQ(entry.kind, StorageKind::caches) << entry.name;
        EXPECT_TRUE(entry.isDirectory) << entry.name;
        EXPECT_EQ(entry.fileCount, 1) << entry.name;
    }
    EXPECT_EQ(packages.entries.front().path, home + "/.cargo/registry");

    // Labelled children: "label · name".
    CleanupCategory labelled{.id = "labelled",
                             .sources = {{.label = "iOS", .path = home + "/ios"}, {.label = "tvOS", .path = home + "/tv"}}};
    // The category sets no mode, yet its rows are the folders inside ios and tv, so listing
    // children is the default.
    allocate(home + "/ios/17.0/symbols", 2'000'000);
    allocate(home + "/tv/16.1/symbols", 1'000'000);
    EXPECT_EQ(names(CleanupScanner::scan(labelled, {}, home)),
              (std::vector<std::string>{"iOS \u00B7 17.0", "tvOS \u00B7 16.1"}));

    const auto models = CleanupScanner::scan(category("models", env), {}, home);
    EXPECT_EQ(names(models), std::vector<std::string>{"Hugging Face models"});
    // The comparison is with a whole default CleanupScan, not just with an empty list of entries.
    EXPECT_EQ(CleanupScanner::scan(category("models", env), [] { return true; }, home), CleanupScan{})
        << "cancelled before the first source";
}

// A category holding more than a folder's listing shows (a Trash of 2,000 items, 450 caches) has
// every item as a row, largest first, and its exclusions hold among them all.
TEST(CleanupScanner, EveryItemIsARowHoweverMany) {
    TempDir dir;
    const std::string home = dir.mkdir("home");
    const Env env = Env::make(home);
    const std::string files = home + "/.local/share/Trash/files";
    uint64_t whole = 0;
    for (int i = 0; i < 2000; ++i) {
        // 100 large items, then smaller ones, the smallest past the listed rows.
        const uint64_t size = i < 100 ? 16'384 : i < 400 ? 8'192 : 4'096;
        // Makes 100 items of 16,384 bytes, 300 of 8,192 and 1,600 of 4,096. The total is summed
        // from what each file really takes up, since a file system may round sizes.
        whole += allocated(allocate(files + "/item" + std::to_string(i), size));
    }
    const auto trash = CleanupScanner::scan(category("trash", env), {}, home);
    ASSERT_EQ(trash.entries.size(), 2000u);
    EXPECT_EQ(trash.bytes(), whole);
    EXPECT_TRUE(std::none_of(trash.entries.begin(), trash.entries.end(), [](const FolderEntry& e) { return e.isRemainder; }));
    EXPECT_TRUE(std::is_sorted(trash.entries.begin(), trash.entries.end(),
                               [](const FolderEntry& a, const FolderEntry& b) { return a.bytes > b.bytes; }));

    // A small excluded cache among 450 larger ones is left out.
    for (int i = 0; i < 450; ++i) allocate(home + "/.cache/app" + std::to_string(i) + "/data", 8'192);
    allocate(home + "/.cache/pip/http/wheel.whl", 4'096);
    // The 450 caches are made alike, so one measured folder stands for each. If the pip cache were
    // not left out, there would be 451 rows and a larger total.
    const uint64_t each = StorageScanner::measure(home + "/.cache/app0", {}, home).bytes;
    const auto caches = CleanupScanner::scan(category("caches", env), {}, home);
    EXPECT_EQ(caches.entries.size(), 450u);
    EXPECT_EQ(caches.bytes(), 450 * each);
}

// Whatever an item in the Trash holds, it is in the Trash: an empty file, a link and a folder of
// nothing its own (kept there for what is mounted inside it) are rows too, of no size, and can
// be emptied. Elsewhere a row of no size frees nothing and is left out.
TEST(CleanupScanner, EveryItemInTheTrashIsARowWhateverItHolds) {
    TempDir dir;
    const std::string home = dir.mkdir("home");
    const Env env = Env::make(home);
    const std::string files = home + "/.local/share/Trash/files";
    const uint64_t held = allocated(allocate(files + "/big.iso", 16'384));
    dir.write("home/.local/share/Trash/files/empty.txt", "");
    fs::create_directories(files + "/oldproj/inner");
    // The target does not exist, so the row has to come from the link itself and not from what it
    // points to.
    fs::create_symlink("/nowhere", files + "/link");
    const auto trash = CleanupScanner::scan(category("trash", env), {}, home);
    auto listed = names(trash);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.front(), "big.iso") << "largest first";
    // Only the first place is checked before sorting by name: the other three items all have size
    // zero, and their order among themselves is left open.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"big.iso", "empty.txt", "link", "oldproj"}));
    EXPECT_EQ(trash.bytes(), held);
    for (const auto& entry : trash.entries) {
        EXPECT_TRUE(entry.identity) << entry.name;
        EXPECT_EQ(entry.isDirectory, entry.name == "oldproj") << entry.name;
    }

    dir.write("home/.cache/empty/nothing", "");
    EXPECT_TRUE(CleanupScanner::scan(category("caches", env), {}, home).entries.empty());
}

TEST(CleanupScanner, VerdictIsMissingDeniedOrOk) {
    TempDir dir;
    const std::string home = dir.mkdir("home");
    const std::string readable = dir.mkdir("home/readable");
    const std::string refused = dir.mkdir("home/refused");
    allocate(readable + "/item.bin", 100'000);
    // The files go in before access is taken away, because afterwards an ordinary user could not
    // create anything in the refused folder.
    allocate(refused + "/secret.bin", 100'000);
    giveToOrdinaryUser(home, dir.path());
    // Root reads past permission bits, so under root the folder is given to root alone and the
    // scan below runs as another user. An ordinary user cannot give a folder away and takes all
    // permissions off it instead.
    if (::geteuid() == 0) ::chown(refused.c_str(), 0, 0);
    fs::permissions(refused, ::geteuid() == 0 ? fs::perms::owner_all : fs::perms::none);

    auto twoSources = [&](std::string first, std::string second) {
        return CleanupCategory{.id = "two", .sources = {{.path = std::move(first)}, {.path = std::move(second)}}};
    };
    struct Case {
        CleanupCategory category;
        Access expected;
        size_t rows;
    };
    // One readable source is enough for ok, whichever place it has in the list. Without one, a
    // refused source gives denied, and missing is left for categories whose sources are all absent
    // or that have none. The single row is the item in the readable folder.
    const std::vector<Case> cases{
        {twoSources(home + "/absent", home + "/gone"), Access::missing, 0},
        {CleanupCategory{.id = "none"}, Access::missing, 0},
        {twoSources(refused, home + "/absent"), Access::denied, 0},
        {twoSources(refused, readable), Access::ok, 1},
        {twoSources(readable, refused), Access::ok, 1},
    };
    for (const auto& c : cases) {
        // The child answers with the verdict in the low bits and the row count above them.
        const int answer = asOrdinaryUser([&] {
            const auto scan = CleanupScanner::scan(c.category, {}, home);
            // The verdict has two bits, so the values of Access must stay within 0 to 3. One row
            // with verdict v gives 4 + v, which the checks below take apart again.
            return static_cast<int>(scan.access) | static_cast<int>(scan.entries.size() << 2);
        });
        EXPECT_EQ(answer & 3, static_cast<int>(c.expected)) << c.category.sources.size();
        EXPECT_EQ(static_cast<size_t>(answer >> 2), c.rows);
    }
}
