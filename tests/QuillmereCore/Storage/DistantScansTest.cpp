/*
 * Checks that scans of a mounted volume match the same scans done directly in this process, and
 * that they end by naming the volume once its mount goes silent. One callback runs for each volume
 * kind: it fills the volume, compares DistantScans with StorageScanner and CleanupScanner, stops
 * the mount, repeats the calls, then lets it answer again. The direct scanners touch the volume
 * only while it answers, so the later expectations are written out by hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "Platform/Linux/WorkApart.h"
#include "Storage/CleanupScanner.h"
#include "Storage/DistantScans.h"
#include "Storage/FolderAccess.h"
#include "Storage/StorageScanner.h"
#include "support/FuseVolumes.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::test;
namespace fs = std::filesystem;

// The explorer's listing, a folder tab's scan and a cleanup category, of a folder on a stick through
// FUSE and on a share: listed by the volume's helper as they would be here, identities and all,
// while it answers; once it stops answering, each says so after the patience, the rest of a
// category listed all the same.
TEST(DistantScans, AFolderOnAVolumeThatStopsAnsweringSaysSo) {
    TempDir dir;
    const std::string home = fs::canonical(dir.path()).string() + "/home";
    fs::create_directories(home + "/local");
    std::ofstream(home + "/local/notes.txt") << "notes";
    std::string skipped;
    const auto runs = onFuseVolumes(
        home,
        [&](FuseVolume kind, const std::string& volume, FuseMount& mount) {
            ChildChecks check{.label = nameOf(kind)};
            fs::create_directories(volume + "/films/trip");
            std::ofstream(volume + "/films/trip/a.mkv") << std::string(40'000, 'a');
            std::ofstream(volume + "/films/b.mkv") << std::string(9'000, 'b');
            check(DistantScans::volumeOf(volume + "/films").has_value() && !DistantScans::volumeOf(home + "/local"),
                  "told by the mount table");

            const auto listed = DistantScans::listing(volume + "/films", {}, home);
            // The trip folder holds 40,000 bytes and b.mkv 9,000, so the folder is the first of
            // the two rows.
            check(!listed.unreached && listed.rows == StorageScanner::listing(volume + "/films", {}, home) &&
                      listed.rows.size() == 2 && listed.rows.front().identity == ItemIdentity::at(volume + "/films/trip"),
                  fmt::format("listed as here: {} rows", listed.rows.size()));
            // The same options serve both scans here and the one after the stop, so the settings
            // can't account for a difference.
            const StorageScanner::Options options{.listingDepth = 0, .findDuplicates = false, .home = home};
            const auto scanned = DistantScans::scan(volume + "/films", options);
            const auto here = StorageScanner::scan(volume + "/films", options);
            check(scanned.unreached.empty() && scanned.totalBytes == here.totalBytes && scanned.largest == here.largest &&
                      scanned.listings == here.listings && scanned.kinds == here.kinds,
                  "scanned as here");
            // One source is local and one is on the volume, so the later call can lose one and
            // keep the other.
            const CleanupCategory category{.id = "caches",
                                           .sources = {{.label = "Here", .path = home + "/local"},
                                                       {.label = "There", .path = volume + "/films"}}};
            const auto both = DistantScans::scanCategory(category, {}, home);
            check(both.unreached.empty() && both == CleanupScanner::scan(category, {}, home), "the category as here");

            mount.stopAnswering();
            AnswersAgainAfter guard(mount, 90);
            const UnreachedVolume silent{.volume = volume};
            // Comparing the whole Listing also requires that no rows come back beside the
            // unreached volume.
            check(DistantScans::listing(volume + "/films", {}, home) == DistantScans::Listing{.unreached = silent},
                  "the listing says its volume didn't answer");
            check(DistantScans::scan(volume + "/films", options).unreached == std::vector{silent},
                  "so does the folder's scan");
            const auto part = DistantScans::scanCategory(category, {}, home);
            // Only the local source contributes: its label, a middle dot and the file name make up
            // the entry's name.
            check(part.unreached == std::vector{silent} && part.entries.size() == 1 &&
                      part.entries.front().name == "Here \u00B7 notes.txt",
                  "the category lists what is here");
            check(!guard.fired(), "nothing waited on the volume");
            mount.answerAgain();
            // Work still waiting gets up to 60 seconds to finish, polled every 20 milliseconds,
            // before the callback returns. The steady clock keeps that limit unaffected by changes
            // to the system time.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (WorkApart::waiting() > 0 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return check.status();
        },
        skipped, {FuseVolume::exfat, FuseVolume::sshfsNet});
    // With no runs there is no status to judge, so the test is skipped with the reason from
    // skipped.
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << nameOf(kind);
}
