/*
 * Runs the scanner over small trees built in temporary folders and compares totals, listings,
 * largest and stale files, duplicates and build folders with values worked out from the tree.
 * Sizes are allocated bytes rather than file lengths, so many expectations are read back from the
 * file system. Two tests repeat a sequential scan with parallel ones and demand equal results, so
 * anything that depends on thread order shows up. Permission cases scan as an ordinary user in a
 * child process, because root can read the folders anyway.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <grp.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "Platform/Linux/TreeRemoval.h"
#include "Platform/Linux/UniqueFd.h"
#include "Storage/FolderAccess.h"
#include "Storage/StorageCleaner.h"
#include "Storage/StorageScanner.h"
#include "StorageTestSupport.h"
#include "SystemCallFaults.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::test;
namespace fs = std::filesystem;

namespace {

constexpr double kDay = 86'400;

// Sets home explicitly because folder kinds such as .cache are matched against it. The other
// options keep their defaults, which several tests rely on.
StorageScanner::Options optionsWithHome(const std::string& home) {
    StorageScanner::Options options;
    options.home = home;
    return options;
}

// Gives a pointer into the list, or null when the path is absent; it is valid for as long as the
// vector it came from.
const FileEntry* findEntry(const std::vector<FileEntry>& list, const std::string& path) {
    for (const auto& entry : list)
        if (entry.path == path) return &entry;
    return nullptr;
}

// Allocated bytes and file count of the tree as find reports them, each inode once.
std::pair<uint64_t, int64_t> findTotals(const std::string& root) {
    // %D:%i names a file by device and inode, so the names of a hard-linked file share one map key
    // and count once. Folders and symlinks are left out, as in the scanner's own totals. %b counts
    // units of 512 bytes whatever the file system's block size, hence the factor below.
    std::istringstream lines(commandOutput("find '" + root + "' ! -type d ! -type l -printf '%D:%i %b\\n'"));
    std::map<std::string, uint64_t> blocksOfInode;
    std::string inode;
    uint64_t blocks = 0;
    while (lines >> inode >> blocks) blocksOfInode[inode] = blocks;
    uint64_t bytes = 0;
    for (const auto& [_, b] : blocksOfInode) bytes += b * 512;
    return {bytes, static_cast<int64_t>(blocksOfInode.size())};
}

} // namespace

TEST(StorageScanner, TotalsMatchFindAndLinksAreNotFollowed) {
    TempDir dir;
    TempDir outside;
    const std::string root = dir.mkdir("tree");
    // Targets outside the tree: following either link would add 70 MB.
    allocate(outside / "big.bin", 50'000'000);
    allocate(outside / "bigdir/inner.bin", 20'000'000);
    fs::create_symlink(outside / "big.bin", root + "/link-to-file.bin");
    fs::create_symlink(outside / "bigdir", root + "/link-to-dir");
    {
        // Sparse: 100 MB long, three blocks on disk.
        std::ofstream(root + "/sparse.img").close();
        fs::resize_file(root + "/sparse.img", 100'000'000);
        for (uint64_t offset : {0ull, 50'000'000ull, 99'999'000ull}) patch(root + "/sparse.img", offset, "x");
    }
    allocate(root + "/a/clip.mov", 7'000'000);
    dir.write("tree/a/b/note.txt", "hello");
    dir.write("tree/empty.txt", "");
    dir.mkdir("tree/emptydir");
    allocate(root + "/a/photo.jpg", 6'000'000);
    dir.mkdir("tree/c");
    fs::create_hard_link(root + "/a/photo.jpg", root + "/c/photo-link.jpg");
    allocate(root + "/Thing.app/Contents/bin", 3'000'000);

    const auto result = StorageScanner::scan(root, optionsWithHome(dir / "home"));
    const auto [findBytes, findFiles] = findTotals(root);
    EXPECT_EQ(result.totalBytes, findBytes);
    EXPECT_EQ(result.fileCount, findFiles) << "the hard-linked pair counts once";
    // 7 + 6 + 3 MB and a few small blocks stay under 20 MB; counting the sparse file by its length
    // would add 100 MB.
    EXPECT_LT(result.totalBytes, 20'000'000u) << "the sparse file counts its allocated blocks only";
    EXPECT_EQ(result.unreadable, 0);
    EXPECT_EQ(result.root, root);

    int photoRows = 0;
    for (const auto& [folder, rows] : result.listings)
        for (const auto& row : rows) {
            EXPECT_EQ(row.name.find("link-to"), std::string::npos) << row.path;
            if (row.name == "photo.jpg" || row.name == "photo-link.jpg") ++photoRows;
        }
    EXPECT_EQ(photoRows, 1) << "one inode shows up at one path";
    EXPECT_EQ(result.kinds.at(StorageKind::video).bytes, allocated(root + "/a/clip.mov"));
    // Counts the file inside Thing.app and not the bundle itself; a bundle with two files gives 2
    // in the packages test.
    EXPECT_EQ(result.kinds.at(StorageKind::applications).count, 1);
}

TEST(StorageScanner, LargestStaleAndHistogramBoundaries) {
    TempDir dir;
    const std::string root = dir.mkdir("files");
    const Date now = Clock::now();
    struct Made { std::string name; uint64_t bytes; double daysAgo; };
    // Several rows sit close to a limit: 30 days plus 60 seconds and 30 days less an hour for age,
    // 243 × 4096 = 995,328 and 245 × 4096 = 1,003,520 bytes for the first size step.
    for (const auto& m : std::vector<Made>{{"big.pdf", 25'000'000, 0},
                                           {"smaller.pdf", 24'990'000, 0},
                                           {"old.pdf", 20'000'000, 400},
                                           {"recent.pdf", 20'000'000, 300},
                                           {"code.swift", 20'000'000, 400},
                                           {"edge30.bin", 1, 30 + 60 / kDay},
                                           {"under30.bin", 1, 30 - 1 / 24.0},
                                           {"tiny.bin", 243 * 4096, 0},
                                           {"mid.bin", 245 * 4096, 0},
                                           {"huge.iso", 1'000'000'000, 0}}) {
        allocate(root + "/" + m.name, m.bytes);
        // Set after the content is written, since writing would renew the modification date. Both
        // dates are moved because the later of the two counts as last use.
        if (m.daysAgo > 0) setTimes(root + "/" + m.name, now - m.daysAgo * kDay, now - m.daysAgo * kDay);
    }
    auto options = optionsWithHome(dir / "home");
    // Taken from the disk because allocation rounds up: with 4,096-byte blocks, 25,000,000 bytes
    // occupy 6,104 blocks, or 25,001,984 bytes.
    options.largeThreshold = allocated(root + "/big.pdf");
    options.findDuplicates = false;
    const auto result = StorageScanner::scan(root, options);

    std::vector<std::string> largest;
    for (const auto& entry : result.largest) largest.push_back(entry.name);
    EXPECT_EQ(largest, (std::vector<std::string>{"huge.iso", "big.pdf"}))
        << "a file of exactly the threshold counts, one a little smaller does not";
    ASSERT_EQ(result.stale.size(), 1u) << "300 days is not stale, and source files never are";
    EXPECT_EQ(result.stale[0].name, "old.pdf");

    auto counts = [](const std::array<KindTotal, 5>& buckets) {
        std::vector<int64_t> out;
        for (const auto& b : buckets) out.push_back(b.count);
        return out;
    };
    // In order: the two 1-byte files and tiny, then mid, then the five from 20 to 25 MB, nothing
    // in the fourth step, then huge.
    EXPECT_EQ(counts(result.sizeBuckets), (std::vector<int64_t>{3, 1, 5, 0, 1}));
    // Nine files have an age: six used within 30 days, then edge30, then recent at 300 days and
    // old at 400.
    EXPECT_EQ(counts(result.ageBuckets), (std::vector<int64_t>{6, 1, 1, 1, 0}))
        << "a file last used 30 days ago is in the second age bucket; source files have no age";
    EXPECT_EQ(result.sizeBuckets[4].bytes, allocated(root + "/huge.iso"));
    EXPECT_EQ(result.kinds.at(StorageKind::developer).count, 1);
}

TEST(StorageScanner, FolderKindsPackagesAndBuildFolders) {
    TempDir dir;
    // Home is the scan root here, so home-relative folder rules apply to the tree.
    const std::string home = dir.mkdir("home");
    const Date longAgo = Clock::now() - 400 * kDay;
    // A forced kind reaches the files below: cached video is a cache, never stale or a duplicate.
    for (auto name : {"clip.mp4", "clip2.mp4"}) {
        allocate(home + "/.cache/videos/" + name, 30'000'000);
        setTimes(home + "/.cache/videos/" + name, longAgo, longAgo);
    }
    allocate(home + "/Apps/Tool.app/Contents/payload.mov", 30'000'000);
    allocate(home + "/Apps/Tool.app/Contents/payload2.mov", 30'000'000);
    allocate(home + "/Media/Album.photoslibrary/db.dat", 1'000'000);
    dir.write("home/code/webapp/package.json", "");
    allocate(home + "/code/webapp/node_modules/lib/big.js", 10'000'000);
    // A node_modules within node_modules belongs to the outer one: its bytes are in that
    // artifact's total and it gets no entry of its own.
    allocate(home + "/code/webapp/node_modules/lib/node_modules/inner/x.js", 1);
    dir.write("home/code/small/package.json", "");
    allocate(home + "/code/small/node_modules/x.js", 2441 * 4096); // just under 10 MB
    // dist counts as build output when a project marker lies beside it. Here there is none, so
    // even 12 MB stay an ordinary folder.
    allocate(home + "/code/nomarker/dist/out.bin", 12'000'000);
    dir.write("home/code/rust/Cargo.toml", "");
    allocate(home + "/code/rust/target/debug/app", 12'000'000);

    const auto result = StorageScanner::scan(home, optionsWithHome(home));

    const auto* clip = findEntry(result.largest, home + "/.cache/videos/clip.mp4");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->kind, StorageKind::caches);
    EXPECT_TRUE(result.stale.empty());
    EXPECT_TRUE(result.duplicates.empty()) << "cached files and files inside bundles are never duplicates";

    EXPECT_FALSE(findEntry(result.largest, home + "/Apps/Tool.app/Contents/payload.mov"));
    const auto* bundle = findEntry(result.largest, home + "/Apps/Tool.app");
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->isDirectory);
    EXPECT_EQ(bundle->kind, StorageKind::applications);
    EXPECT_EQ(bundle->bytes, allocated(home + "/Apps/Tool.app/Contents/payload.mov") * 2);
    EXPECT_EQ(result.kinds.at(StorageKind::applications).count, 2);
    const auto& media = result.listings.at(home + "/Media");
    ASSERT_EQ(media.size(), 1u);
    EXPECT_TRUE(media[0].isPackage);
    EXPECT_FALSE(media[0].isBrowsable());
    EXPECT_EQ(media[0].kind, StorageKind::images);

    ASSERT_EQ(result.artifacts.size(), 2u) << "no marker beside dist, the small and nested folders stay out";
    // Ordered by size: 12 MB of target comes before 10 MB plus one block in node_modules. The name
    // joins the project folder and the build folder, so the node_modules of two projects can be
    // told apart.
    EXPECT_EQ(result.artifacts[0].name, "rust/target");
    EXPECT_EQ(result.artifacts[0].note, "Rust/Maven build output; rebuilt on the next build.");
    EXPECT_EQ(result.artifacts[1].name, "webapp/node_modules");
    EXPECT_EQ(result.artifacts[1].path, home + "/code/webapp/node_modules");
    EXPECT_EQ(result.artifacts[1].kind, StorageKind::developer);
    EXPECT_EQ(result.artifacts[1].bytes, allocated(home + "/code/webapp/node_modules/lib/big.js") +
                                             allocated(home + "/code/webapp/node_modules/lib/node_modules/inner/x.js"));
    EXPECT_FALSE(result.artifacts[1].accessed);
    // big.js, both x.js files and target/debug/app, which has no extension and gets its kind from
    // the folder.
    EXPECT_EQ(result.kinds.at(StorageKind::developer).count, 4);
    EXPECT_EQ(result.kinds.at(StorageKind::other).count, 2) << "Cargo.toml, and out.bin in an unmarked dist folder";

    // Histograms see only files outside bundles and build folders.
    int64_t histogram = 0;
    for (const auto& bucket : result.sizeBuckets) histogram += bucket.count;
    // The 13 are two clips, two payloads, db.dat, three files in webapp, two in small, out.bin,
    // Cargo.toml and app. The histogram keeps six: the clips, the two package.json files,
    // Cargo.toml and out.bin. The x.js in small is left out too, although its folder is below the
    // artifact size.
    EXPECT_EQ(result.fileCount, 13);
    EXPECT_EQ(histogram, 6);
}

TEST(StorageScanner, ListingsFoldSmallChildrenAndStopAtTheirDepth) {
    TempDir dir;
    const std::string root = dir.mkdir("root");
    // Size grows with the number, so the order is known: f100 is the largest, and the cut after 70
    // rows falls between f31 and f30.
    for (int i = 1; i <= 100; ++i) allocate(root + "/many/f" + std::to_string(i), i * 4096);
    for (int i = 0; i < 70; ++i) dir.write("root/seventy/f" + std::to_string(i), "x");
    dir.write("root/zeros/empty.txt", "");
    dir.mkdir("root/zeros/emptydir");
    dir.write("root/d1/d2/d3/d4/deep.txt", "x");
    const uint64_t block = allocated(root + "/seventy/f0");

    const auto result = StorageScanner::scan(root, optionsWithHome(dir / "home"));
    const auto& many = result.listings.at(root + "/many");
    ASSERT_EQ(many.size(), 71u);
    const auto& remainder = many.back();
    EXPECT_TRUE(remainder.isRemainder);
    EXPECT_EQ(remainder.name, "30 smaller items");
    EXPECT_EQ(remainder.path, root + "/many/\u2026more");
    EXPECT_EQ(remainder.bytes, 465 * block) << "the thirty smallest: 1 + 2 + … + 30 blocks";
    EXPECT_EQ(remainder.fileCount, 30);
    EXPECT_EQ(remainder.kind, StorageKind::other);
    EXPECT_FALSE(remainder.isBrowsable());
    EXPECT_EQ(many[0].name, "f100");
    EXPECT_EQ(many[69].name, "f31");
    EXPECT_EQ(result.listings.at(root + "/seventy").size(), 70u);
    EXPECT_TRUE(result.listings.at(root + "/zeros").empty()) << "empty files and folders have no rows";

    std::set<std::string> rootRows;
    for (const auto& row : result.listings.at(root)) rootRows.insert(row.name);
    // zeros has a listing of its own but no row here, because a folder holding 0 bytes is dropped
    // from its parent's rows.
    EXPECT_EQ(rootRows, (std::set<std::string>{"many", "seventy", "d1"}));
    EXPECT_EQ(result.fileCount, 172) << "empty files still count";

    // The root is depth 0, so d3 is depth 3 and still gets a listing; d4 shows up as a row in it
    // but has no listing itself.
    EXPECT_TRUE(result.listings.contains(root + "/d1/d2/d3"));
    EXPECT_EQ(result.listings.at(root + "/d1/d2/d3").front().name, "d4");
    EXPECT_FALSE(result.listings.contains(root + "/d1/d2/d3/d4")) << "listings stop at depth 3";

    auto options = optionsWithHome(dir / "home");
    // The root's own depth of 0 is already past a limit of -1, so not even the root is listed.
    options.listingDepth = -1;
    EXPECT_TRUE(StorageScanner::scan(root, options).listings.empty());
}

// Every entry a removal may be asked for carries the item the walk saw at its path, so the
// removal can tell it from whatever is put there later.
TEST(StorageScanner, EntriesCarryTheItemsTheWalkSaw) {
    TempDir dir;
    const std::string home = dir.mkdir("home");
    allocate(home + "/Downloads/big.iso", 30'000'000);
    for (auto copy : {"/Documents/a.pdf", "/Documents/b.pdf"}) {
        allocate(home + copy, 6'000'000);
        patch(home + copy, 0, "same");
    }
    allocate(home + "/Apps/Tool.app/Contents/payload", 30'000'000);
    dir.write("home/code/webapp/package.json", "");
    allocate(home + "/code/webapp/node_modules/lib.js", 11'000'000);
    auto options = optionsWithHome(home);
    options.staleAge = -1000; // everything is stale

    const auto result = StorageScanner::scan(home, options);
    std::vector<std::pair<std::string, ItemIdentity>> seen;
    for (const auto* list : {&result.largest, &result.stale, &result.artifacts})
        for (const auto& e : *list) seen.emplace_back(e.path, e.chosen());
    for (const auto& group : result.duplicates)
        for (const auto& e : group.files) seen.emplace_back(e.path, e.chosen());
    for (const auto& [folder, rows] : result.listings)
        for (const auto& row : rows)
            if (!row.isRemainder) seen.emplace_back(row.path, row.chosen());
    // Keeps the loop below from passing on empty lists.
    ASSERT_GE(seen.size(), 12u);
    for (const auto& [path, identity] : seen) {
        EXPECT_TRUE(identity.inode()) << path;
        EXPECT_EQ(identity, ItemIdentity::at(path)) << path;
    }
    EXPECT_EQ(findEntry(result.largest, home + "/Apps/Tool.app")->chosen().type(), ItemIdentity::Type::folder);
}

// Ties in size and low keep limits make the result sensitive to the order in which branches
// finish, so equal results need ties to be broken by something other than arrival.
TEST(StorageScanner, ParallelAndSequentialWalksAgree) {
    TempDir dir;
    const std::string root = dir.mkdir("root");
    int serial = 0;
    for (int top = 0; top < 6; ++top)
        for (int sub = 0; sub < 5; ++sub)
            for (int file = 0; file < 8; ++file) {
                const std::string path =
                    fmt::format("{}/t{}/s{}/f{}.{}", root, top, sub, file, file % 2 ? "jpg" : "txt");
                // 7919 leaves 39 when divided by 40, so forty consecutive serials run through all
                // forty sizes: serial 0 gives 1 block, serial 1 gives 40, serial 2 gives 39. With
                // 240 files, six share each size.
                const int size = 1 + (serial++ * 7919) % 40; // in blocks, many ties
                // Every fifth file repeats the content of another of its size.
                allocate(path, static_cast<uint64_t>(size) * 4096);
                // serial has been increased by now. Files of one size lie 40 serials apart, so all
                // six or none are multiples of five: serials 4, 44 and so on to 204 have become 5,
                // 45 and so on to 205, and these six 37-block files all begin with "same".
                patch(path, 0, serial % 5 == 0 ? std::string("same") : std::to_string(serial));
            }
    auto options = optionsWithHome(dir / "home");
    options.largeThreshold = 1;
    options.staleThreshold = 1;
    options.staleAge = -1000; // everything is stale
    // Seven cuts through a tie: six files have 40 blocks, so one of the six with 39 must be picked
    // the same way in each run.
    options.keepLargest = 7;
    options.keepStale = 5;
    options.duplicateMinimum = 1;
    options.maxListingChildren = 3;

    auto comparable = [](ScanResult r) {
        r.finished = 0;
        r.duration = 0;
        return r;
    };
    // Reading files for fingerprints moves their access dates once (relatime); let that happen first.
    StorageScanner::scan(root, options);
    options.parallelDepth = 0;
    const auto sequential = comparable(StorageScanner::scan(root, options));
    ASSERT_EQ(sequential.largest.size(), 7u);
    ASSERT_EQ(sequential.stale.size(), 5u);
    ASSERT_FALSE(sequential.duplicates.empty());
    // Folders reach depth 2 here, so 9 lies beyond the whole tree. Three runs at each depth give
    // the threads a chance to finish in different orders.
    for (int64_t depth : {2, 3, 9}) {
        options.parallelDepth = depth;
        for (int run = 0; run < 3; ++run)
            EXPECT_EQ(comparable(StorageScanner::scan(root, options)), sequential) << "parallel depth " << depth;
    }
}

TEST(StorageScanner, HardLinksAreChargedWhereASequentialWalkChargesThem) {
    TempDir dir;
    const std::string root = dir.mkdir("root");
    // Eight folders hold links to the same twelve files, each at another depth and behind
    // another amount of work, so in parallel the branches reach them in no fixed order.
    std::vector<std::string> shared;
    // The originals lie in store, beside root and not in it, so the scan meets these inodes
    // through the links alone.
    for (int k = 0; k < 12; ++k)
        shared.push_back(allocate(fmt::format("{}/store/f{}.bin", dir.path(), k), static_cast<uint64_t>(k + 1) * 4096));
    for (int t = 0; t < 8; ++t) {
        std::string folder = fmt::format("{}/t{}", root, t);
        for (int level = 0; level < t; ++level) folder += "/x";
        // t0 gets 420 padding files and has its links at the top; t7 gets no padding and has its
        // links seven folders down.
        for (int f = 0; f < (7 - t) * 60; ++f) dir.write(fmt::format("root/t{}/pad/p{}.txt", t, f), "p");
        fs::create_directories(folder);
        for (int k = 0; k < 12; ++k) fs::create_hard_link(shared[k], fmt::format("{}/f{}.bin", folder, k));
    }
    auto options = optionsWithHome(dir / "home");
    options.parallelDepth = 0;
    auto comparable = [](ScanResult r) {
        r.finished = 0;
        r.duration = 0;
        return r;
    };
    const auto sequential = comparable(StorageScanner::scan(root, options));
    int charged = 0;
    for (const auto& row : sequential.listings.at(root)) {
        // The digit at the end of the row's name gives its padding back: t2 has (7 - 2) × 60 = 300
        // files, or 312 if the twelve links are charged to it. A number in between fails, so the
        // twelve can't be split among folders.
        const int64_t padding = (7 - (row.name.back() - '0')) * 60;
        if (row.fileCount == padding + 12) ++charged;
        else EXPECT_EQ(row.fileCount, padding) << row.name;
    }
    EXPECT_EQ(charged, 1) << "one folder holds all twelve files";
    options.parallelDepth = 2;
    for (int run = 0; run < 5; ++run)
        EXPECT_EQ(comparable(StorageScanner::scan(root, options)), sequential) << "run " << run;
}

// Thirty nested folders with 200-character names give a path of over 6,000 bytes, past the 4,096
// that Linux accepts in one call. The totals can match only if the walk gets down there without
// opening whole paths.
TEST(StorageScanner, TreesDeeperThanPathMaxAreCountedWhole) {
    TempDir dir;
    const std::string root = dir.mkdir("deep");
    const std::string name(200, 'd');
    // Made through descriptors: past 4,096 bytes a path cannot be opened whole.
    uint64_t expected = 0;
    std::string deepest = root;
    {
        UniqueFd at(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (int level = 0; level <= 30; ++level) {
            // Levels 0, 6, 12, 18, 24 and 30 get a file, six in total.
            if (level % 6 == 0) {
                UniqueFd file(::openat(at.get(), "part.bin", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
                ASSERT_TRUE(file);
                ASSERT_EQ(::posix_fallocate(file.get(), 0, 1'000'000), 0);
                struct stat st {};
                ::fstat(file.get(), &st);
                expected += static_cast<uint64_t>(st.st_blocks) * 512;
            }
            if (level == 30) break;
            ASSERT_EQ(::mkdirat(at.get(), name.c_str(), 0755), 0);
            // The child is opened relative to the old descriptor before the assignment replaces
            // it, so each call takes a single name.
            at = UniqueFd(::openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ASSERT_TRUE(at);
            deepest += "/" + name;
        }
    }
    ASSERT_GT(deepest.size(), 6'000u);
    // Declared after dir, so it is destroyed first and removes the deep tree while its parent
    // still exists; it also runs when a later ASSERT returns early. Removal starts from a
    // descriptor because the deepest paths are too long to pass whole.
    struct Cleanup {
        std::string parent;
        ~Cleanup() {
            UniqueFd fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            TreeRemoval::removeAt(fd.get(), "deep");
        }
    } cleanup{dir.path()};

    const auto result = StorageScanner::scan(root, optionsWithHome(dir / "home"));
    EXPECT_EQ(result.totalBytes, expected);
    EXPECT_EQ(result.fileCount, 6);
    EXPECT_EQ(result.unreadable, 0);
    const auto measured = StorageScanner::measure(root, {}, dir / "home");
    EXPECT_EQ(measured.bytes, expected);
    EXPECT_EQ(measured.files, 6);
    const auto rows = StorageScanner::listing(root, {}, dir / "home");
    // One row is the root's part.bin, the other the folder chain, which comes first with the
    // remaining five files.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, name);
    EXPECT_EQ(rows[0].fileCount, 5);
}

TEST(StorageScanner, SkipSetFromMountsAndFixedFolders) {
    // Network, FUSE and tmpfs mounts are expected in the set, while the overlay root and the ext4
    // disk at /data must stay scannable. Expected entries such as /proc and /mnt are absent from
    // this table, so they have to be skipped whatever is mounted.
    const auto mounts = MountInfo::parse("1 0 0:1 / / rw - overlay overlay rw\n"
                                         "2 1 0:2 / /dev/shm rw - tmpfs tmpfs rw\n"
                                         "3 1 0:3 / /home/ada/remote rw - fuse.sshfs host:/ rw\n"
                                         "4 1 0:4 / /srv/share rw - nfs4 srv:/x rw\n"
                                         "5 1 8:1 / /data rw - ext4 /dev/sdb1 rw\n");
    const auto skip = StorageScanner::skipSet("/home/ada", mounts);
    for (auto path : {"/proc", "/sys", "/run", "/dev", "/mnt", "/media", "/snap", "/dev/shm", "/home/ada/remote",
                      "/srv/share", "/home/ada/Library/CloudStorage"})
        EXPECT_TRUE(skip.contains(path)) << path;
    for (auto path : {"/", "/home", "/data", "/home/ada"}) EXPECT_FALSE(skip.contains(path)) << path;
}

TEST(StorageScanner, SkippedFoldersAreNeverEnteredButMayBeTheRoot) {
    TempDir dir;
    const std::string root = dir.mkdir("root");
    dir.write("root/kept/a.txt", "a");
    dir.write("root/skipme/b.txt", "b");
    auto walkTotals = [&](const std::string& folder) {
        StorageScanner::Context ctx(optionsWithHome(dir / "home"), {}, {}, dir / "home", {root + "/skipme"});
        StorageScanner::Accumulator acc;
        return StorageScanner::walk(folder, 0, std::nullopt, false, false, ctx, acc).files;
    };
    EXPECT_EQ(walkTotals(root), 1);
    // Being in the skip set stops a folder from being entered as a child, not from being the one
    // the walk starts with.
    EXPECT_EQ(walkTotals(root + "/skipme"), 1);
}

TEST(StorageScanner, UnreadableFoldersAndFileRoots) {
    TempDir dir;
    const std::string root = dir.mkdir("root");
    dir.write("root/open/file.txt", "visible");
    allocate(root + "/locked/secret.bin", 1'000'000);
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root + "/locked", fs::perms::owner_all);
    const bool asRoot = ::geteuid() == 0;
    // Run as root, mode 0700 is enough, as the child becomes a different user. Run as an ordinary
    // user, the child is still the owner, so the mode has to be 0.
    if (!asRoot) fs::permissions(root + "/locked", fs::perms::none);

    // The tool scans as an ordinary user: root ignores file modes. It runs from a copy beside the
    // tree, since the build folder may sit where that user cannot reach (a checkout under /root).
    const std::string tool = dir / "quillmere-storage";
    fs::copy_file(std::string(QUILLMERE_TOOLS_DIR) + "/quillmere-storage", tool);
    fs::permissions(tool, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const std::string home = root;
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        // The user id goes last, because giving it up also gives up the right to change groups.
        // Exit code 90 means the switch failed and 91 that the tool did not start, so neither
        // passes for a scan result.
        if (asRoot && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                       ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(90);
        ::execl(tool.c_str(), "quillmere-storage", "scan", root.c_str(), "--home", home.c_str(), nullptr);
        ::_exit(91);
    }
    ::close(out[1]);
    // End of file arrives once every write end is closed, which is why the parent has just closed
    // its own copy. Reading before waitpid also keeps a child with more output than the pipe holds
    // from blocking for good.
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << text;
    const auto json = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << text;
    // The fallback of -1 matches no expected count, so a missing key fails.
    EXPECT_EQ(json.value("unreadable", -1), 1);
    EXPECT_EQ(json.value("fileCount", -1), 1);
    EXPECT_EQ(json.value("totalBytes", uint64_t{0}), allocated(root + "/open/file.txt"));
    EXPECT_EQ(json["kinds"]["documents"]["count"], 1);

    // A root that is a file can't be listed as a folder: it counts as one unreadable item and adds
    // no bytes, files or listings. A missing root is counted as unreadable too.
    const auto fileRoot = StorageScanner::scan(root + "/open/file.txt", optionsWithHome(dir / "home"));
    EXPECT_EQ(fileRoot.unreadable, 1);
    EXPECT_EQ(fileRoot.totalBytes, 0u);
    EXPECT_EQ(fileRoot.fileCount, 0);
    EXPECT_TRUE(fileRoot.listings.empty());
    EXPECT_EQ(StorageScanner::scan(dir / "missing", optionsWithHome(dir / "home")).unreadable, 1);
}

// A folder whose listing breaks off, or that stops letting its entries be looked at while it is
// listed, is unreadable: what it gave before still counts, and the rest is not dropped unsaid.
TEST(StorageScanner, AFolderThatTurnsUnreadableWhileListedCountsAsUnreadable) {
    struct Case {
        const char* name;
        bool failingRead;   // readdir fails with EIO from the twelfth entry on
        bool madeUnsearchable; // the folder's modes drop to 0 after eleven entries (as its owner)
    };
    for (const Case& c : {Case{"read fails", true, false}, Case{"made unsearchable", false, true}}) {
        TempDir dir;
        const std::string root = dir.mkdir("root");
        for (int i = 0; i < 100; ++i) dir.write(fmt::format("root/box/{:03}.txt", i), std::string(4096, 'b'));
        // These five stay readable in both cases, so subtracting 5 from the file count leaves
        // those seen in box.
        for (int i = 0; i < 5; ++i) dir.write(fmt::format("root/other/{}.txt", i), std::string(4096, 'o'));
        giveToOrdinaryUser(root, dir.path());
        struct stat box {};
        ASSERT_EQ(::stat((root + "/box").c_str(), &box), 0);
        auto options = optionsWithHome(dir / "home");
        options.parallelDepth = 0; // the child below has no worker threads

        // Returns 128 × unreadable + the files counted in the box.
        const int answer = asOrdinaryUser([&] {
            // fault must stay in scope during the scan. In the second case its callback clears the
            // mode through a descriptor; a folder that is already open can still be listed then,
            // but looking up names in it is refused.
            ListingFault fault(box.st_ino, 11,
                               c.madeUnsearchable ? std::function<void(int)>([](int fd) { ::fchmod(fd, 0); })
                                                  : std::function<void(int)>(),
                               c.failingRead);
            const auto result = StorageScanner::scan(root, options);
            // For example, 137 means one unreadable folder and nine files: 137 / 128 = 1,
            // remainder 9. The largest valid answer is 128 + 100 = 228, clear of the 255 that
            // marks an impossible count.
            const int64_t inBox = result.fileCount - 5;
            return inBox < 0 || inBox > 100 || result.unreadable > 1 ? 255
                                                                      : static_cast<int>(128 * result.unreadable + inBox);
        });
        ASSERT_NE(answer, 90) << c.name << ": could not drop to the ordinary user";
        ASSERT_NE(answer, 255) << c.name;
        EXPECT_EQ(answer / 128, 1) << c.name << ": the folder is counted unreadable";
        // Eleven entries, of which up to two are "." and "..".
        EXPECT_GE(answer % 128, 9) << c.name << ": what was read before still counts";
        EXPECT_LE(answer % 128, 11) << c.name;
    }
}

TEST(StorageScanner, ProgressIsThrottledAndCancellationKeepsWhatWasGathered) {
    TempDir dir;
    const std::string root = dir.mkdir("root");
    dir.write("root/top1.txt", "a");
    dir.write("root/top2.jpg", "b");
    for (int i = 0; i < 40; ++i) dir.write("root/sub" + std::to_string(i) + "/f.txt", "c");
    auto options = optionsWithHome(dir / "home");
    options.parallelDepth = 0;

    std::mutex lock;
    std::vector<std::pair<double, ScanProgress>> reports;
    auto progress = [&](const ScanProgress& p) {
        std::lock_guard guard(lock);
        reports.emplace_back(Monotonic::now(), p);
    };
    // A slow cancellation test stretches the walk over several progress periods.
    auto slow = [] {
        // If called once per folder, 41 folders × 15 ms come to about 0.6 s, three times the 0.2 s
        // between reports.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        return false;
    };
    const double started = Monotonic::now();
    const auto full = StorageScanner::scan(root, options, slow, progress);
    const double elapsed = Monotonic::now() - started;
    EXPECT_EQ(full.fileCount, 42);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[0].second.current, root) << "the first report follows the root's own files";
    EXPECT_EQ(reports[0].second.files, 2);
    // More than 0.2 s apart by the scanner's clock. Seen from the callbacks a gap may look a little
    // shorter (a loaded machine can delay one callback more than the next); their count cannot.
    EXPECT_LE(static_cast<double>(reports.size() - 1) * 0.2, elapsed);
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i].first - reports[i - 1].first, 0.15) << i;

    // Stopping at the first report: the root's files are kept, no subfolder is entered, and
    // duplicates are not looked for.
    dir.write("root/dupe-a.bin", std::string(6'000'000, 'd'));
    dir.write("root/dupe-b.bin", std::string(6'000'000, 'd'));
    std::stop_source stop;
    const auto cancelled = StorageScanner::scan(root, options, stop.get_token(),
                                                [&](const ScanProgress&) { stop.request_stop(); });
    // The four are top1, top2 and the new pair, all in the root. The stop is requested before the
    // first subfolder would be entered, so none of the forty f.txt files is added.
    EXPECT_EQ(cancelled.fileCount, 4);
    EXPECT_TRUE(cancelled.duplicates.empty());
    // Shows that the pair is a real duplicate, so the empty list above is due to the cancellation.
    EXPECT_EQ(StorageScanner::scan(root, options).duplicates.size(), 1u);
    options.findDuplicates = false;
    EXPECT_TRUE(StorageScanner::scan(root, options).duplicates.empty());
}

TEST(StorageScanner, AccumulatorMergeKeepsFirstListingAndPrunes) {
    StorageScanner::Options options;
    options.keepLargest = 1;
    StorageScanner::Accumulator a;
    a.listings["/x"] = {FolderEntry{.path = "/x/first"}};
    a.add(StorageKind::images, 10);
    StorageScanner::Accumulator b;
    b.listings["/x"] = {FolderEntry{.path = "/x/second"}};
    b.add(StorageKind::images, 5);
    // Four entries exceed 3 × keepLargest = 3, so merging trims the list to one. Both nines have
    // the same path text, so either may survive.
    for (uint64_t size : {1, 9, 3, 9}) b.largest.push_back(FileEntry{.path = std::to_string(size), .bytes = size});
    a.merge(std::move(b), options);
    EXPECT_EQ(a.listings.at("/x").front().path, "/x/first");
    EXPECT_EQ(a.kindTotals().at(StorageKind::images), (KindTotal{.bytes = 15, .count = 2}));
    ASSERT_EQ(a.largest.size(), 1u) << "more than three times the keep count is cut back";
    EXPECT_EQ(a.largest[0].path, "9");
}

// Linux packages in Downloads are installers, as the organizer files them: the Downloads tab's
// "Installers" pick and the overview's finished-installers suggestion find them.
TEST(StorageScanner, LinuxPackagesAreInstallers) {
    TempDir dir;
    const std::string downloads = fs::canonical(dir.path()).string();
    for (const auto* name : {"tool_1.0_amd64.deb", "tool-1.0.x86_64.rpm", "Krita.AppImage", "gimp.flatpakref",
                             "core_16202.snap"})
        allocate(downloads + "/" + name, 2'000'000);
    StorageScanner::Options options;
    options.home = downloads;
    // Below the 2,000,000 bytes of each package, so that all five qualify for largest and the last
    // loop has something to check.
    options.largeThreshold = 1'000'000;
    const auto result = StorageScanner::scan(downloads, options);
    // Stops here if the kind is absent, since at would throw on the missing key.
    ASSERT_EQ(result.kinds.count(StorageKind::installers), 1u);
    EXPECT_EQ(result.kinds.at(StorageKind::installers).count, 5);
    EXPECT_EQ(result.kinds.count(StorageKind::other), 0u);
    for (const auto& entry : result.largest) EXPECT_EQ(entry.kind, StorageKind::installers) << entry.name;
}
