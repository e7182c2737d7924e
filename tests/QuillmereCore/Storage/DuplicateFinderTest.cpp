#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "Storage/StorageScanner.h"
#include "StorageTestSupport.h"
#include "SystemCallFaults.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::test;
namespace fs = std::filesystem;

namespace {

using PathGroups = std::set<std::set<std::string>>;

PathGroups pathGroups(const std::vector<DuplicateGroup>& groups) {
    PathGroups out;
    for (const auto& group : groups) {
        std::set<std::string> paths;
        for (const auto& file : group.files) paths.insert(file.path);
        out.insert(paths);
    }
    return out;
}

// Content that differs from block to block, so samples at different offsets differ too.
std::string patterned(size_t length, char seed) {
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>((i / 4096 * 31 + i + seed) & 0xFF);
    return text;
}

std::string sha256sum(const std::string& command) {
    const std::string out = commandOutput(command + " | sha256sum");
    return out.substr(0, out.find(' '));
}

FileEntry entryFor(const std::string& path, uint64_t bytes, std::optional<Date> modified = std::nullopt) {
    return FileEntry{.path = path, .name = StoragePath::lastComponent(path), .bytes = bytes, .modified = modified};
}

// Bytes this process has had from read calls so far, whatever it read them from.
uint64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// A file of `length` bytes with nothing written: all hole.
std::string sparseFile(const std::string& path, uint64_t length) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).close();
    fs::resize_file(path, length);
    return path;
}

} // namespace

TEST(DuplicateFinder, ScanGroupsCopiesButNotLinksOfOneFile) {
    TempDir dir;
    const std::string root = dir.mkdir("home");
    const Date now = Clock::now();
    const std::string photo = patterned(6'000'000, 1);
    dir.write("home/Pictures/beach.jpg", photo);
    dir.write("home/Backup/beach copy.jpg", photo);
    setTimes(root + "/Pictures/beach.jpg", now - 100, now - 100);
    setTimes(root + "/Backup/beach copy.jpg", now - 5000, now - 5000);
    // Three of one size, two identical.
    dir.write("home/x/one.png", patterned(7'000'000, 2));
    dir.write("home/x/two.png", patterned(7'000'000, 2));
    std::string third = patterned(7'000'000, 2);
    third.back() ^= 1;
    dir.write("home/x/three.png", third);
    // Two paths of one file are not copies; a third, real copy is.
    dir.write("home/links/a.tif", patterned(8'000'000, 3));
    fs::create_hard_link(root + "/links/a.tif", root + "/links/a-link.tif");
    dir.write("home/links/a copy.tif", patterned(8'000'000, 3));
    dir.write("home/solo/b.tif", patterned(9'000'000, 4));
    fs::create_hard_link(root + "/solo/b.tif", root + "/solo/b-link.tif");

    StorageScanner::Options options;
    options.home = root;
    const auto result = StorageScanner::scan(root, options);
    ASSERT_EQ(result.duplicates.size(), 3u);

    const auto& tif = result.duplicates[0];
    ASSERT_EQ(tif.files.size(), 2u);
    EXPECT_EQ(tif.bytesEach, allocated(root + "/links/a.tif"));
    std::set<std::string> tifPaths{tif.files[0].path, tif.files[1].path};
    EXPECT_TRUE(tifPaths.contains(root + "/links/a copy.tif"));

    EXPECT_EQ(pathGroups({result.duplicates[1]}), (PathGroups{{root + "/x/one.png", root + "/x/two.png"}}));

    const auto& beach = result.duplicates[2];
    ASSERT_EQ(beach.files.size(), 2u);
    EXPECT_EQ(beach.files[0].path, root + "/Backup/beach copy.jpg") << "the older copy comes first";
    EXPECT_EQ(beach.bytesEach, allocated(root + "/Pictures/beach.jpg"));
    EXPECT_EQ(beach.reclaimable(), beach.bytesEach);
    EXPECT_EQ(result.duplicateReclaimable(), tif.bytesEach + result.duplicates[1].bytesEach + beach.bytesEach);
}

TEST(DuplicateFinder, GroupLimitsOrderAndVanishedFiles) {
    TempDir dir;
    // Thirteen identical files: only the first twelve are read.
    std::vector<FileEntry> thirteen;
    for (int i = 0; i < 13; ++i) {
        const std::string path = dir.write(fmt::format("same/{:02}", i), "identical");
        thirteen.push_back(entryFor(path, 9000, 1000.0 - i));
    }
    // A file with no date sorts last; one that vanished drops out.
    thirteen[0].modified.reset();
    auto groups = StorageScanner::duplicates({{9000, thirteen}});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].files.size(), 12u);
    EXPECT_EQ(groups[0].files.front().path, thirteen[11].path) << "oldest first";
    EXPECT_EQ(groups[0].files.back().path, thirteen[0].path) << "no date last";
    EXPECT_EQ(groups[0].bytesEach, 9000u);

    const std::string lone = dir.write("pair/lone", "content");
    const std::string gone = dir / "pair/gone";
    EXPECT_TRUE(StorageScanner::duplicates({{7, {entryFor(lone, 7), entryFor(gone, 7)}}}).empty());

    // 600 size groups of two identical files: only the 500 holding the most bytes are read.
    StorageScanner::SizeGroups many;
    for (uint64_t i = 0; i < 600; ++i) {
        const std::string content = "group " + std::to_string(i);
        many[1000 + i] = {entryFor(dir.write(fmt::format("many/{}a", i), content), 1000 + i),
                          entryFor(dir.write(fmt::format("many/{}b", i), content), 1000 + i)};
    }
    groups = StorageScanner::duplicates(many);
    ASSERT_EQ(groups.size(), 500u);
    EXPECT_EQ(groups.front().bytesEach, 1599u);
    EXPECT_EQ(groups.back().bytesEach, 1100u);

    EXPECT_TRUE(StorageScanner::duplicates(many, [] { return true; }).empty())
        << "cancelled before the loop, nothing is read";
}

TEST(DuplicateFinder, FingerprintsAreSha256OfWholeFilesOrThreeSamples) {
    TempDir dir;
    const std::string small = dir.write("small.bin", patterned(3'000'000, 5));
    EXPECT_EQ(StorageScanner::fingerprint(small, 3'000'000), sha256sum("cat '" + small + "'"));
    EXPECT_EQ(StorageScanner::fingerprint(small, 3'000'000), StorageScanner::fingerprint(small, 3'000'000));

    const std::string large = dir.write("large.bin", patterned(40'000'000, 6));
    EXPECT_EQ(StorageScanner::fingerprint(large, 32'000'000), sha256sum("cat '" + large + "'"))
        << "exactly 32,000,000 bytes is read whole";
    const uint64_t size = 40'001'536; // allocated, a little past the end
    const std::string samples = fmt::format(
        "(dd if='{0}' bs=262144 count=1; dd if='{0}' iflag=skip_bytes,count_bytes skip={1} count=262144;"
        " dd if='{0}' iflag=skip_bytes,count_bytes skip={2} count=262144) 2>/dev/null",
        large, size / 2, size - 262'144);
    EXPECT_EQ(StorageScanner::fingerprint(large, size), sha256sum(samples));

    // A hole is hashed as the zeros it reads as.
    std::string holed = patterned(6'000'000, 7);
    std::fill(holed.begin() + 1'000'000, holed.begin() + 4'000'000, '\0');
    const std::string sparse = dir.write("holed.bin", holed);
    punchHole(sparse, 1'048'576, 2'097'152);
    ASSERT_LT(allocated(sparse), 5'000'000u);
    EXPECT_EQ(StorageScanner::fingerprint(sparse, 6'000'000), sha256sum("cat '" + sparse + "'"));

    EXPECT_FALSE(StorageScanner::fingerprint(dir / "missing", 10));
    fs::create_symlink(small, dir / "link.bin");
    EXPECT_FALSE(StorageScanner::fingerprint(dir / "link.bin", 3'000'000)) << "a path swapped for a link is not read";
}

TEST(DuplicateFinder, SampleMatchesAreConfirmedByWholeContent) {
    TempDir dir;
    const std::string root = dir.mkdir("big");
    // Forty-million-byte files of zeros; one differs in a byte none of the samples covers.
    for (auto name : {"a.bin", "b.bin", "c.bin", "sub/d.bin"}) allocate(root + "/" + name, 40'000'000);
    patch(root + "/c.bin", 10'000'000, "x");
    const uint64_t size = allocated(root + "/a.bin");
    ASSERT_EQ(allocated(root + "/c.bin"), size);
    ASSERT_EQ(StorageScanner::fingerprint(root + "/c.bin", size), StorageScanner::fingerprint(root + "/a.bin", size));

    StorageScanner::Options options;
    options.home = dir / "home";
    const auto result = StorageScanner::scan(root, options);
    EXPECT_EQ(pathGroups(result.duplicates),
              (PathGroups{{root + "/a.bin", root + "/b.bin", root + "/sub/d.bin"}}));
}

TEST(DuplicateFinder, CopiesAreFoundByLengthWhateverBlocksTheyHold) {
    TempDir dir;
    const std::string root = dir.mkdir("home");
    const Date now = Clock::now();
    // One photo three ways: written out, with blocks reserved past its end, and sparse where it
    // holds zeros.
    std::string photo = patterned(6'000'000, 1);
    std::fill(photo.begin() + 1'048'576, photo.begin() + 3'145'728, '\0');
    const std::string written = dir.write("home/a/photo.jpg", photo);
    const std::string reserved = dir.write("home/b/photo.jpg", photo);
    reservePastEnd(reserved, 2'000'000);
    const std::string sparse = dir.write("home/c/photo.jpg", photo);
    punchHole(sparse, 1'048'576, 2'097'152);
    const std::set<uint64_t> blocks{allocated(written), allocated(reserved), allocated(sparse)};
    ASSERT_EQ(blocks.size(), 3u) << "the file system kept the three allocations apart";
    setTimes(sparse, now - 3000, now - 3000);
    setTimes(written, now - 2000, now - 2000);
    setTimes(reserved, now - 1000, now - 1000);
    // Just under the minimum by length, though over it on disk: never compared.
    for (auto name : {"home/d/clip.png", "home/e/clip.png"}) reservePastEnd(dir.write(name, patterned(4'999'000, 2)), 100'000);
    ASSERT_GE(allocated(root + "/d/clip.png"), 5'000'000u);
    // Exactly the minimum by length, far under it on disk: compared.
    for (auto name : {"home/f/scan.tif", "home/g/scan.tif"}) {
        const std::string path = dir.write(name, std::string(5'000'000, '\0'));
        patch(path, 4'999'999, "z");
        punchHole(path, 0, 4'980'736);
    }
    ASSERT_LT(allocated(root + "/f/scan.tif"), 5'000'000u);

    StorageScanner::Options options;
    options.home = root;
    const auto result = StorageScanner::scan(root, options);
    EXPECT_EQ(pathGroups(result.duplicates),
              (PathGroups{{written, reserved, sparse}, {root + "/f/scan.tif", root + "/g/scan.tif"}}));
    for (const auto& group : result.duplicates)
        if (group.files.size() == 3) {
            EXPECT_EQ(group.files.front().path, sparse) << "the oldest copy first";
            EXPECT_EQ(group.bytesEach, allocated(sparse)) << "sizes shown are still blocks on disk";
            EXPECT_EQ(group.files.back().bytes, allocated(reserved));
        }
}

TEST(DuplicateFinder, AgreesWithJdupesAboveTheMinimum) {
    if (!haveCommand("jdupes")) GTEST_SKIP() << "jdupes is not installed";
    TempDir dir;
    const std::string root = dir.mkdir("set");
    const std::string base = patterned(40'000'000, 7);
    std::string offByOne = base;
    offByOne[10'000'000] ^= 1;
    dir.write("set/a.bin", base);
    dir.write("set/b.bin", base);
    dir.write("set/deep/er/c.bin", base);
    dir.write("set/d.bin", offByOne);
    dir.write("set/e.mov", patterned(6'000'000, 8));
    reservePastEnd(dir.write("set/f.mov", patterned(6'000'000, 8)), 3'000'000);
    dir.write("set/g.mov", patterned(6'000'000, 9));
    std::string holes = patterned(7'000'000, 10);
    std::fill(holes.begin() + 2'097'152, holes.begin() + 6'291'456, '\0');
    dir.write("set/h.pdf", holes);
    punchHole(dir.write("set/sub/h copy.pdf", holes), 2'097'152, 4'194'304);
    // jdupes also matches these; they are below the 5,000,000-byte minimum.
    reservePastEnd(dir.write("set/small1.jpg", patterned(4'999'000, 11)), 200'000);
    reservePastEnd(dir.write("set/small2.jpg", patterned(4'999'000, 11)), 200'000);

    StorageScanner::Options options;
    options.home = dir / "home";
    const auto ours = pathGroups(StorageScanner::scan(root, options).duplicates);

    PathGroups theirs;
    PathGroups theirsAbove;
    std::istringstream lines(commandOutput("jdupes -r -q '" + root + "'"));
    std::set<std::string> group;
    auto close = [&] {
        if (group.empty()) return;
        theirs.insert(group);
        if (fs::file_size(*group.begin()) >= options.duplicateMinimum) theirsAbove.insert(group);
        group.clear();
    };
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) close();
        else group.insert(line);
    }
    close();
    EXPECT_EQ(ours, theirsAbove);
    EXPECT_EQ(ours.size(), 3u);
    EXPECT_EQ(theirs.size(), 4u) << "jdupes sees the group under the minimum too";
}

// What removing the extra copies frees is what they hold on disk: nothing for a sparse copy
// whose blocks were never written, nothing for a copy another hard link keeps (here one outside
// the scanned folder), and one inode is one file whatever names it has.
TEST(DuplicateFinder, ReclaimableCountsBlocksOnDiskAndLinkedFilesOnce) {
    TempDir dir;
    const std::string root = dir.mkdir("home");
    const Date now = Clock::now();
    // Ten megabytes of zeros, written out once and left as a hole once.
    const std::string written = dir.write("home/a/zeros.img", std::string(10'000'000, '\0'));
    const std::string sparse = root + "/b/zeros.img";
    fs::create_directories(root + "/b");
    fs::resize_file(dir.write("home/b/zeros.img", ""), 10'000'000);
    ASSERT_EQ(allocated(sparse), 0u);
    setTimes(written, now - 2000, now - 2000);
    setTimes(sparse, now - 1000, now - 1000);
    // A photo and a copy of it that is also linked from outside the folder.
    const std::string photo = dir.write("home/c/photo.jpg", patterned(6'000'000, 5));
    const std::string linked = dir.write("home/d/photo.jpg", patterned(6'000'000, 5));
    fs::create_hard_link(linked, dir / "outside-photo.jpg");
    setTimes(photo, now - 2000, now - 2000);
    setTimes(linked, now - 1000, now - 1000);

    StorageScanner::Options options;
    options.home = root;
    const auto result = StorageScanner::scan(root, options);
    ASSERT_EQ(pathGroups(result.duplicates), (PathGroups{{written, sparse}, {photo, linked}}));
    for (const auto& group : result.duplicates) {
        EXPECT_EQ(group.reclaimable(), 0u) << group.files.front().path;
        EXPECT_EQ(group.bytesEach, allocated(group.files.front().path)) << "the kept copy's size on disk";
    }
    EXPECT_EQ(result.duplicateReclaimable(), 0u);

    // The other way round, the extra copies hold their blocks and free them.
    setTimes(sparse, now - 3000, now - 3000);
    setTimes(linked, now - 3000, now - 3000);
    const auto swapped = StorageScanner::scan(root, options);
    ASSERT_EQ(swapped.duplicates.size(), 2u);
    EXPECT_EQ(swapped.duplicateReclaimable(), allocated(written) + allocated(photo));
}

// Holes are never read, and a hole is the zeros it reads as: empty disk images of one length are
// copies, a copy that writes its zeros out is still a copy, and a byte where another file has a
// hole makes the files differ, whether or not the samples cover it.
TEST(DuplicateFinder, HolesAreNeverReadAndCountAsTheirZeros) {
    TempDir dir;
    const std::string big = dir.mkdir("big");
    constexpr uint64_t kImage = 8ull << 30;
    const std::string a = sparseFile(big + "/a.img", kImage);
    const std::string b = sparseFile(big + "/b.img", kImage);
    // Data at 3 GiB, where none of the three samples looks.
    const std::string c = sparseFile(big + "/c.img", kImage);
    patch(c, 3ull << 30, "x");
    ASSERT_EQ(StorageScanner::fingerprint(a, kImage), StorageScanner::fingerprint(c, kImage));

    StorageScanner::Options options;
    options.home = dir / "home";
    const uint64_t before = bytesReadSoFar();
    EXPECT_EQ(pathGroups(StorageScanner::scan(big, options).duplicates), (PathGroups{{a, b}}));
    EXPECT_LT(bytesReadSoFar() - before, 64u << 20) << "24 GiB of holes were read";

    // Forty-million-byte files, compared by samples and then whole: zeros written out, the same
    // zeros as a hole whose ends lie off any block boundary, data in the hole's place, and two
    // empty images.
    const std::string mixed = dir.mkdir("mixed");
    std::string content = patterned(40'000'000, 3);
    std::fill(content.begin() + 5'000'123, content.begin() + 21'000'777, '\0');
    const std::string written = dir.write("mixed/written.bin", content);
    const std::string holed = dir.write("mixed/holed.bin", content);
    punchHole(holed, 5'000'123, 15'000'000);
    ASSERT_LT(allocated(holed), allocated(written) - 14'000'000);
    content[12'582'912] = 'y';
    const std::string filled = dir.write("mixed/filled.bin", content);
    const std::string e = sparseFile(mixed + "/e.img", 40'000'000);
    const std::string f = sparseFile(mixed + "/f.img", 40'000'000);
    ASSERT_EQ(StorageScanner::fingerprint(filled, 40'000'000), StorageScanner::fingerprint(holed, 40'000'000));
    const PathGroups expected{{written, holed}, {e, f}};
    EXPECT_EQ(pathGroups(StorageScanner::scan(mixed, options).duplicates), expected);
    EXPECT_EQ(StorageScanner::contentFingerprint(written), StorageScanner::contentFingerprint(holed));
    EXPECT_NE(StorageScanner::contentFingerprint(filled), StorageScanner::contentFingerprint(holed));
    EXPECT_NE(StorageScanner::contentFingerprint(e), StorageScanner::contentFingerprint(sparseFile(mixed + "/longer", 40'000'001)))
        << "the length counts";

    // A file system that cannot tell holes from data is read whole, with the same outcome.
    NoHoleSeeking noSeeking;
    EXPECT_EQ(pathGroups(StorageScanner::scan(mixed, options).duplicates), expected);
    EXPECT_EQ(StorageScanner::contentFingerprint(written), StorageScanner::contentFingerprint(holed));
}

// A seek answer that makes no step forward (data behind where it was asked, a hole right where
// data was found) is not asked again for ever: the rest is read as it is, with the same outcome.
TEST(DuplicateFinder, SeekAnswersWithoutAStepForwardReadTheRestPlainly) {
    TempDir dir;
    std::string content = patterned(6'000'000, 6);
    std::fill(content.begin() + 1'000'000, content.begin() + 4'000'000, '\0');
    const std::string written = dir.write("written.bin", content);
    const std::string holed = dir.write("holed.bin", content);
    punchHole(holed, 1'000'000, 3'000'000);
    const std::string empty = sparseFile(dir / "empty.img", 6'000'000);
    std::vector<std::optional<std::string>> truly;
    for (const auto& path : {written, holed, empty}) {
        truly.push_back(StorageScanner::contentFingerprint(path));
        truly.push_back(StorageScanner::fingerprint(path, 6'000'000));
    }
    ASSERT_EQ(truly[0], truly[2]);

    for (const auto answer : {StuckHoleSeeking::Answer::dataBehind, StuckHoleSeeking::Answer::holeWhereAsked}) {
        StuckHoleSeeking stuck(answer);
        std::vector<std::optional<std::string>> read;
        for (const auto& path : {written, holed, empty}) {
            read.push_back(StorageScanner::contentFingerprint(path));
            read.push_back(StorageScanner::fingerprint(path, 6'000'000));
        }
        EXPECT_FALSE(stuck.exhausted()) << "asked again and again, answer " << static_cast<int>(answer);
        EXPECT_EQ(read, truly) << static_cast<int>(answer);
    }
}

// Cancellation ends the reading within the file being read, not after it, and a cancelled
// confirmation groups nothing.
TEST(DuplicateFinder, CancellationEndsTheReadingMidFile) {
    TempDir dir;
    const std::string content = patterned(48'000'000, 4);
    const std::string a = dir.write("a.bin", content);
    const std::string b = dir.write("b.bin", content);
    const uint64_t start = bytesReadSoFar();
    std::atomic<uint64_t> readAtCancel{0};
    // Stops once 8 MiB were read: well into the whole-file reading of both.
    auto isCancelled = [&] {
        const uint64_t read = bytesReadSoFar() - start;
        if (read < (8u << 20)) return false;
        uint64_t none = 0;
        readAtCancel.compare_exchange_strong(none, read);
        return true;
    };
    EXPECT_TRUE(StorageScanner::duplicates({{48'000'000, {entryFor(a, 48'000'000), entryFor(b, 48'000'000)}}}, isCancelled)
                    .empty());
    ASSERT_GT(readAtCancel.load(), 0u) << "the reading was cancelled";
    // Each of the two files had at most one more chunk on its way.
    EXPECT_LT(bytesReadSoFar() - start, readAtCancel.load() + (3u << 20));
}

// A file written while it is read may have been read half old, half new: it is left out.
TEST(DuplicateFinder, AFileWrittenWhileReadIsLeftOut) {
    TempDir dir;
    const std::string content = patterned(40'000'000, 5);
    const std::string a = dir.write("a.bin", content);
    const std::string b = dir.write("b.bin", content);
    const StorageScanner::SizeGroups groups{{40'000'000, {entryFor(a, 40'000'000), entryFor(b, 40'000'000)}}};
    ASSERT_EQ(StorageScanner::duplicates(groups).size(), 1u);

    // Ten megabytes into the reading, a quarter into the whole-file reading of a at most, a is
    // written: the same byte again, so only its times say so.
    const uint64_t start = bytesReadSoFar();
    std::atomic<bool> written{false};
    auto writeOnce = [&] {
        if (bytesReadSoFar() - start >= (10u << 20) && !written.exchange(true)) patch(a, 100, std::string(1, content[100]));
        return false;
    };
    EXPECT_TRUE(StorageScanner::duplicates(groups, writeOnce).empty());
    EXPECT_TRUE(written.load());
}
