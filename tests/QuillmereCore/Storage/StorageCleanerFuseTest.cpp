#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/Linux/Env.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/WorkApart.h"
#include "Platform/Linux/ItemIdentity.h"
#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/MountedVolumes.h"
#include "Platform/Linux/Trash.h"
#include "Platform/Linux/VolumeTraits.h"
#include "Storage/CleanupScanner.h"
#include "Storage/ConcurrentLoop.h"
#include "Storage/DistantScans.h"
#include "Storage/StorageCleaner.h"
#include "Storage/StorageScanner.h"
#include "StorageTestSupport.h"
#include "support/FuseVolumes.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::test;
namespace fs = std::filesystem;

// Removal on volumes through FUSE as the storage page asks for it: each item with the identity its
// list took, on exFAT and FAT sticks and on a folder of another computer through sshfs.
namespace {

// A temporary home holding the volumes, its data folder inside.
struct VolumeHome {
    TempDir dir;
    std::string path = fs::canonical(dir.path()).string() + "/home";
    Env env;

    VolumeHome() {
        fs::create_directories(path);
        env = Env::make(path, path + "/.local/share");
    }
};

std::string contentOf(const std::string& path) { return FileRead::file(path).value_or("<missing>"); }

std::optional<FileTime> modifiedOf(const std::string& path) {
    const auto seen = ItemIdentity::at(path);
    return seen ? seen->modified() : std::nullopt;
}

// The user's own Trash at the top of a volume.
std::string trashOn(const std::string& volume) { return volume + "/.Trash-" + std::to_string(::getuid()); }

// What the storage list holds of an item: its path and the identity it saw.
StorageCleaner::Item listed(const std::string& path) { return {.path = path, .identity = ItemIdentity::at(path)}; }

// The mounts of this test alone: the machine's own Trashes are nobody's test data.
std::vector<MountEntry> mountsBelow(const std::string& folder) {
    std::vector<MountEntry> mounts;
    for (auto& mount : MountInfo::read())
        if (mount.mountPoint.starts_with(folder + "/")) mounts.push_back(std::move(mount));
    return mounts;
}

// A folder that is there and holds nothing.
bool nothingIn(const std::string& folder) {
    std::error_code error;
    return fs::is_empty(folder, error) && !error;
}

constexpr const char* kChanged = "Changed since it was listed";
constexpr const char* kRemounted = "Its volume was unmounted since it was listed; analyze again";
// What a child answers where the machine lets it mount no more volumes.
constexpr int kTooFewMounts = 20;
constexpr const char* kTooFewMountsReason = "this machine allows too few mounts (sysctl fs.mount-max)";
constexpr const char* kCannotTell = "Quillmere can't tell whether it was replaced since it was listed; analyze again";

std::string reasons(const std::vector<RemovalFailure>& failures) {
    std::string out;
    for (const auto& failure : failures) out += failure.path + ": " + failure.reason + "; ";
    return out;
}

// The Trash category over a test's home: its own source is the home Trash.
CleanupCategory trashCategory(const VolumeHome& home) {
    return {.id = "trash",
            .name = "Trash",
            .sources = {{.path = Trash::homeTrash(home.env) + "/files"}},
            .mode = CleanupCategory::Mode::children,
            .isTrash = true};
}

// Runs `checks` once for each kind of volume, mounted below a fresh home, in a child with a mount
// namespace of its own. Passes when every kind tried passed; skipped when none could be tried.
using VolumeChecks =
    std::function<void(const VolumeHome&, FuseVolume, const std::string& volume, FuseMount&, ChildChecks&)>;
void onVolumes(const std::vector<FuseVolume>& kinds, const VolumeChecks& checks) {
    VolumeHome home;
    std::string skipped;
    const auto runs = onFuseVolumes(
        home.path,
        [&](FuseVolume kind, const std::string& volume, FuseMount& mount) {
            ChildChecks check{.label = nameOf(kind)};
            checks(home, kind, volume, mount, check);
            return check.status();
        },
        skipped, kinds);
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << nameOf(kind);
    if (!skipped.empty()) std::fprintf(stderr, "not tried: %s\n", skipped.c_str());
}

} // namespace

// Listed, then the volume unplugged and plugged in: the inode numbers the list took are the old
// mount's, and the driver counts them from the start again, so nothing is taken for the listed
// items and the words say to analyze again. Listed afresh, a file and a folder go to the volume's
// Trash, the file as old as it was (fusefat, which can't move a folder into another, keeps the
// folder whole where it is); a file and a folder are deleted; Empty Trash empties that Trash and
// frees what the Trash's measure said it held. Nothing else on the volume is touched.
TEST(StorageCleaner, ListedItemsAreTrashedDeletedAndEmptied) {
    onVolumes(
        kEveryFuseVolume,
        [](const VolumeHome& home, FuseVolume kind, const std::string& volume, FuseMount& mount, ChildChecks& check) {
            const std::string trash = trashOn(volume);
            std::ofstream(volume + "/keep.txt") << "keep";
            std::ofstream(volume + "/old.txt") << std::string(3000, 'o');
            // An even second: FAT keeps modification times to two seconds.
            setTimes(volume + "/old.txt", 1'577'880'000, 1'577'880'000);
            std::ofstream(volume + "/b.txt") << "bee";
            fs::create_directories(volume + "/album/trip");
            std::ofstream(volume + "/album/trip/x.jpg") << "x";
            fs::create_directories(volume + "/build/obj");
            std::ofstream(volume + "/build/obj/main.o") << "object";
            const auto kept = modifiedOf(volume + "/keep.txt");
            const auto old = modifiedOf(volume + "/old.txt");
            const std::vector<StorageCleaner::Item> stale{listed(volume + "/old.txt"), listed(volume + "/album")};
            check(mount.remount(), "plugged in again");
            for (const bool permanently : {false, true}) {
                const auto refused = StorageCleaner::remove(stale, permanently, home.env);
                check(refused.removed.empty() && refused.failures.size() == 2 &&
                          std::all_of(refused.failures.begin(), refused.failures.end(),
                                      [](const auto& f) { return f.reason == kRemounted; }),
                      "listed before it was plugged in again: " + reasons(refused.failures));
            }
            const std::vector<StorageCleaner::Item> toTrash{listed(volume + "/old.txt"), listed(volume + "/album")};

            const bool foldersMove = kind != FuseVolume::fat;
            const auto trashed = StorageCleaner::remove(toTrash, false, home.env);
            const std::vector<std::string> refused = foldersMove ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{volume + "/album"};
            std::vector<std::string> failed;
            for (const auto& failure : trashed.failures) failed.push_back(failure.path);
            check(failed == refused, "Move to Trash: " + reasons(trashed.failures));
            check(trashed.removed == (foldersMove ? std::vector<std::string>{volume + "/old.txt", volume + "/album"}
                                                  : std::vector<std::string>{volume + "/old.txt"}),
                  "trashed");
            check(contentOf(trash + "/files/old.txt") == std::string(3000, 'o'), "the file in the Trash");
            check(contentOf(trash + "/info/old.txt.trashinfo").starts_with("[Trash Info]\nPath=old.txt\n"), "its info");
            check(contentOf((foldersMove ? trash + "/files" : volume) + "/album/trip/x.jpg") == "x",
                  "the folder whole");
            check(!foldersMove || contentOf(trash + "/info/album.trashinfo").starts_with("[Trash Info]\nPath=album\n"),
                  "the folder's info");
            // Seen afresh, not as the driver's cache had it just after the move.
            check(mount.remount(), "plugged in again");
            check(modifiedOf(trash + "/files/old.txt") == old, "the file as old as it was");

            const std::vector<StorageCleaner::Item> toDelete{listed(volume + "/b.txt"), listed(volume + "/build")};
            const auto deleted = StorageCleaner::remove(toDelete, true, home.env);
            check(deleted.failures.empty(), "Delete Immediately: " + reasons(deleted.failures));
            check(deleted.removed == std::vector<std::string>{volume + "/b.txt", volume + "/build"} &&
                      deleted.freed > 0,
                  "both deleted, space freed");

            // What the Trash's row and Empty Trash's question state: every Trash Empty Trash empties.
            const auto mounts = mountsBelow(home.path);
            const uint64_t known = CleanupScanner::scanTrash(trashCategory(home), home.env, mounts).bytes();
            const auto emptied = StorageCleaner::emptyTrash(home.env, mounts);
            check(emptied.failures.empty() && emptied.unreached.empty(), "Empty Trash: " + reasons(emptied.failures));
            check(known > 0 && emptied.freed == known,
                  "freed " + std::to_string(emptied.freed) + " where the Trash held " + std::to_string(known));
            check(nothingIn(trash + "/files") && nothingIn(trash + "/info"), "the Trash empty");

            std::vector<std::string> left{fs::path(trash).filename(), "keep.txt"};
            if (!foldersMove) left.insert(left.begin() + 1, "album");
            check(namesIn(volume) == left, "nothing left but the Trash and what was kept");
            check(contentOf(volume + "/keep.txt") == "keep" && modifiedOf(volume + "/keep.txt") == kept,
                  "the kept file untouched");
        });
}

// The inode number these volumes forgive is all they forgive: another file put at a listed name
// since, as a program saving a new version does, stays where it is, whether the listed one was to
// be trashed or deleted.
TEST(StorageCleaner, AFileSavedOverAListedOneStays) {
    onVolumes(
        kEveryFuseVolume,
        [](const VolumeHome& home, FuseVolume, const std::string& volume, FuseMount&, ChildChecks& check) {
            for (const bool permanently : {false, true}) {
                const std::string which = permanently ? "Delete Immediately" : "Move to Trash";
                const std::string path = volume + "/notes.txt";
                std::ofstream(path) << "draft";
                const auto item = listed(path);
                fs::remove(path);
                std::ofstream(path) << "the saved version";
                const auto report = StorageCleaner::remove({item}, permanently, home.env);
                check(report.removed.empty() && report.failures.size() == 1 &&
                          report.failures.front().reason == kChanged,
                      which + ": " + reasons(report.failures));
                check(contentOf(path) == "the saved version", which + ": the saved version stays");
                fs::remove(path);
            }
            const std::string trashed = trashOn(volume) + "/files";
            std::error_code error;
            check(!fs::exists(trashed, error) || nothingIn(trashed), "nothing went to the Trash");
        });
}

// What stands at a listed name is judged the same way on every kind of volume: a folder deleted
// and made again holding a new file (FUSE gives it a new inode number, ext4 and tmpfs a new birth
// time, and so does ntfs-3g, whose numbers come back at once) and a file deleted and copied back
// with its size and date, as cp -p does, are other items.
// Neither Delete Immediately nor Move to Trash touches them.
TEST(StorageCleaner, WhatWasListedIsWhatGoes) {
    onVolumes(kEveryVolume, [](const VolumeHome& home, FuseVolume, const std::string& volume, FuseMount&,
                               ChildChecks& check) {
        for (const bool permanently : {true, false}) {
            const std::string which = permanently ? "Delete Immediately" : "Move to Trash";
            fs::create_directories(volume + "/Old");
            std::ofstream(volume + "/Old/a.txt") << "a";
            std::ofstream(volume + "/f.txt") << "listed";
            setTimes(volume + "/f.txt", 1'577'880'000, 1'577'880'000);
            const std::vector<StorageCleaner::Item> items{listed(volume + "/Old"), listed(volume + "/f.txt")};
            const std::vector<std::function<void()>> makeAgain{
                [&] {
                    fs::remove_all(volume + "/Old");
                    fs::create_directories(volume + "/Old");
                    std::ofstream(volume + "/Old/new1.txt") << "NEW";
                },
                [&] {
                    fs::remove(volume + "/f.txt");
                    std::ofstream(volume + "/f.txt") << "copied";
                    setTimes(volume + "/f.txt", 1'577'880'000, 1'577'880'000);
                }};
            // Until the volume hands the listed number on, where it does (ext4 at once, ntfs-3g a
            // round later).
            for (size_t i = 0; i < items.size(); ++i)
                for (int round = 0; round < 4; ++round) {
                    makeAgain[i]();
                    const auto now = ItemIdentity::at(items[i].path);
                    if (now && now->inode() == items[i].identity->inode()) break;
                }

            const auto report = StorageCleaner::remove(items, permanently, home.env);
            check(report.removed.empty() && report.freed == 0 && report.failures.size() == 2 &&
                      std::all_of(report.failures.begin(), report.failures.end(),
                                  [](const auto& f) { return f.reason == kChanged; }),
                  which + ": " + reasons(report.failures));
            check(contentOf(volume + "/Old/new1.txt") == "NEW" && contentOf(volume + "/f.txt") == "copied",
                  which + ": what stands there now stays");
            const std::string trashed = trashOn(volume) + "/files";
            std::error_code error;
            check(!fs::exists(trashed, error) || nothingIn(trashed), which + ": nothing went to the Trash");
            fs::remove_all(volume + "/Old");
            fs::remove(volume + "/f.txt");
        }
    });
}

// A list made on one stick, then another stick mounted at the same place, holding a folder of the
// same name and a file of the same name, size and date: nothing there is taken for what was
// listed, whether the kernel gives unique mount ids or only ids it hands out again (before 6.8),
// and the words say to analyze again. Neither is the first stick's list taken for the second
// stick's items once that one is plugged in again. Where ids are handed out again, a stick may
// come back at the very line the first one left (the same loop device, id and options), and then
// whether it was unmounted at all can't be told.
TEST(StorageCleaner, AnotherStickAtTheSamePlaceIsNotTheListedOne) {
    onVolumes(kEveryVolume, [](const VolumeHome& home, FuseVolume kind, const std::string& volume, FuseMount& mount,
                               ChildChecks& check) {
        auto fill = [&] {
            fs::create_directories(volume + "/Old");
            std::ofstream(volume + "/Old/a.txt") << "a";
            std::ofstream(volume + "/f.txt") << "same size";
            setTimes(volume + "/f.txt", 1'577'880'000, 1'577'880'000);
        };
        auto items = [&] { return std::vector<StorageCleaner::Item>{listed(volume + "/Old"), listed(volume + "/f.txt")}; };
        // Refused whole: the other stick's items stay, its Trash takes nothing.
        auto refusedWhole = [&](const std::vector<StorageCleaner::Item>& list, const std::string& alsoSaid,
                                const std::string& what) {
            for (const bool permanently : {true, false}) {
                const auto report = StorageCleaner::remove(list, permanently, home.env);
                const bool said = std::all_of(report.failures.begin(), report.failures.end(), [&](const auto& f) {
                    return f.reason == kRemounted || f.reason == alsoSaid;
                });
                check(report.removed.empty() && report.failures.size() == 2 && said,
                      what + (permanently ? ", Delete Immediately: " : ", Move to Trash: ") + reasons(report.failures));
                check(contentOf(volume + "/Old/a.txt") == "a" && contentOf(volume + "/f.txt") == "same size",
                      what + ": the other stick's items stay");
                std::error_code error;
                check(!fs::exists(trashOn(volume) + "/files", error) || nothingIn(trashOn(volume) + "/files"),
                      what + ": nothing in its Trash");
            }
        };
        const bool lasting = kind == FuseVolume::ext4 || kind == FuseVolume::tmpfs;
        for (const bool unique : {true, false}) {
            VolumeTraits::askUniqueMountIds = unique;
            const std::string ids = unique ? "unique mount ids" : "mount ids handed out again";
            fill();
            const auto first = items();
            check(mount.swapFor(home.path + "/../other-" + nameOf(kind) + (unique ? "-unique" : "-reused")),
                  "another stick mounted at the same place");
            fill();
            // Where ids are handed out again, ext4 and tmpfs may be taken for the same mount: then
            // their birth times tell the items apart.
            refusedWhole(first, unique ? kRemounted : lasting ? kChanged : kCannotTell, "listed on the first stick, " + ids);
            // tmpfs keeps nothing once unmounted; where ids are reused a lasting volume plugged in
            // again may be the same mount to the kernel, and its items are the same items.
            if (kind != FuseVolume::tmpfs && !(lasting && !unique)) {
                const auto second = items();
                check(mount.remount(), "plugged in again");
                refusedWhole(second, unique ? kRemounted : kCannotTell, "listed before it was plugged in again, " + ids);
            }
            fs::remove_all(volume + "/Old");
            fs::remove(volume + "/f.txt");
        }
    });
}

// Someone with many volumes mounted, more than the program first keeps in mind: an item listed on
// each is known by its own volume's mount, whether the kernel gives unique mount ids or hands them
// out again, and each goes.
TEST(StorageCleaner, AnItemOnEachOfManyVolumesGoes) {
    VolumeHome home;
    const int status = withPrivateMounts([&] {
        ChildChecks check{.label = "many volumes"};
        constexpr size_t kVolumes = 300;
        std::vector<std::string> volumes;
        for (size_t i = 0; i < kVolumes; ++i) {
            volumes.push_back(home.path + "/v/" + std::to_string(i));
            fs::create_directories(volumes.back());
            if (!mountVolume(volumes.back(), "size=64k")) return kTooFewMounts;
        }
        for (const bool unique : {true, false}) {
            VolumeTraits::askUniqueMountIds = unique;
            const std::string ids = unique ? "unique mount ids" : "mount ids handed out again";
            std::vector<StorageCleaner::Item> items;
            for (const auto& volume : volumes) {
                std::ofstream(volume + "/f.txt") << "listed";
                items.push_back(listed(volume + "/f.txt"));
            }
            const auto report = StorageCleaner::remove(items, true, home.env);
            check(report.removed.size() == kVolumes,
                  fmt::format("{}: {} of {} refused, the first {}", ids, report.failures.size(), kVolumes,
                              report.failures.empty() ? std::string() : reasons({report.failures.front()})));
            check(std::none_of(volumes.begin(), volumes.end(), [](const auto& volume) { return fs::exists(volume + "/f.txt"); }),
                  ids + ": every item gone");
        }
        return check.status();
    });
    if (status == kNoPrivateMounts) GTEST_SKIP() << noPrivateMountsReason();
    if (status == kTooFewMounts) GTEST_SKIP() << kTooFewMountsReason;
    EXPECT_EQ(status, 0);
}

// More volumes mounted than the program keeps in mind, an item listed on each: those it let go of
// first can't be told from what stands there now, and say so, never that they were unmounted;
// the rest go.
TEST(StorageCleaner, PastTheMostVolumesKeptTheOldestCantBeTold) {
    VolumeHome home;
    const int status = withPrivateMounts([&] {
        ChildChecks check{.label = "more volumes than kept"};
        const size_t count = VolumeTraits::kMostMountsKept + 300;
        std::vector<StorageCleaner::Item> items;
        for (size_t i = 0; i < count; ++i) {
            const std::string volume = home.path + "/v/" + std::to_string(i);
            fs::create_directories(volume);
            if (!mountVolume(volume, "size=16k")) return kTooFewMounts;
            std::ofstream(volume + "/f.txt") << "listed";
            items.push_back(listed(volume + "/f.txt"));
        }
        // Newest first, as what is still kept in mind must go before the oldest ask for room again.
        std::reverse(items.begin(), items.end());
        const auto report = StorageCleaner::remove(items, true, home.env);
        check(!report.failures.empty() && report.removed.size() >= VolumeTraits::kMostMountsKept / 2,
              fmt::format("{} removed, {} refused", report.removed.size(), report.failures.size()));
        check(std::all_of(report.failures.begin(), report.failures.end(), [](const auto& f) { return f.reason == kCannotTell; }),
              report.failures.empty() ? std::string() : reasons({report.failures.front()}));
        check(report.removed.size() + report.failures.size() == count &&
                  std::equal(report.removed.begin(), report.removed.end(), items.begin(),
                             [](const std::string& path, const auto& item) { return path == item.path; }),
              "the newest went, the oldest stayed");
        return check.status();
    });
    if (status == kNoPrivateMounts) GTEST_SKIP() << noPrivateMountsReason();
    if (status == kTooFewMounts) GTEST_SKIP() << kTooFewMountsReason;
    EXPECT_EQ(status, 0);
}

// A list made on a stick, then something mounted elsewhere. Where the kernel gives unique mount ids
// the stick's mount is plainly the same, and the listed file goes. Where it hands ids out again
// (before 6.8) a stick mounted again may come back at the line it left, numbering its items from
// the start: the listed file stays, and the words say the item can't be told, not that the stick
// was unmounted, which it was not.
TEST(StorageCleaner, AMountElsewhereIsNoUnmountOfTheListedStick) {
    onVolumes(kFatVolumes, [](const VolumeHome& home, FuseVolume kind, const std::string& volume, FuseMount&,
                              ChildChecks& check) {
        int other = 0;
        for (const bool unique : {true, false}) {
            VolumeTraits::askUniqueMountIds = unique;
            const std::string ids = unique ? "unique mount ids: " : "mount ids handed out again: ";
            std::ofstream(volume + "/f.txt") << "listed";
            const auto item = listed(volume + "/f.txt");
            const std::string elsewhere = home.path + "/elsewhere-" + nameOf(kind) + std::to_string(other++);
            fs::create_directories(elsewhere);
            check(mountVolume(elsewhere), "something mounted elsewhere");
            const auto report = StorageCleaner::remove({item}, true, home.env);
            if (unique) {
                check(report.failures.empty() && !fs::exists(volume + "/f.txt"), ids + reasons(report.failures));
            } else {
                check(report.failures.size() == 1 && report.failures.front().reason == kCannotTell,
                      ids + reasons(report.failures));
                check(contentOf(volume + "/f.txt") == "listed", ids + "the file stays");
                fs::remove(volume + "/f.txt");
            }
        }
    });
}

// A volume that doesn't answer (its server gone, its driver stopped) holds Empty Trash up only
// for as long as it is waited for: it is named as unreached, its Trash stays as it was, and the
// home Trash is emptied all the same. Asked again while it still doesn't answer, the same. The
// exFAT stick is a disk served through FUSE, whose driver can stop as any other.
TEST(StorageCleaner, EmptyTrashNamesAVolumeThatDoesNotAnswer) {
    onVolumes(
        kEveryFuseVolume,
        [](const VolumeHome& home, FuseVolume, const std::string& volume, FuseMount& mount, ChildChecks& check) {
            const std::string trash = trashOn(volume);
            std::ofstream(volume + "/film.mkv") << "film";
            const auto mounts = mountsBelow(home.path);
            for (int round = 0; round < 2; ++round) {
                std::ofstream(home.path + "/old.txt") << "old";
                const auto trashed = StorageCleaner::remove({{.path = home.path + "/old.txt"}}, false, home.env);
                check(trashed.failures.empty(), "Move to Trash: " + reasons(trashed.failures));
                if (round == 0) {
                    check(StorageCleaner::remove({{.path = volume + "/film.mkv"}}, false, home.env).failures.empty(),
                          "Move to Trash on the volume");
                    mount.stopAnswering();
                }
                const auto start = std::chrono::steady_clock::now();
                AnswersAgainAfter guard(mount, 60);
                const auto emptied = StorageCleaner::emptyTrash(home.env, mounts);
                check(std::chrono::steady_clock::now() - start < std::chrono::seconds(30) && !guard.fired(),
                      "Empty Trash went on without the volume");
                check(emptied.unreached == std::vector<std::string>{volume} && emptied.failures.empty(),
                      "the volume named as unreached: " + reasons(emptied.failures));
                check(nothingIn(Trash::homeTrash(home.env) + "/files") && emptied.freed > 0, "the home Trash emptied");
            }
            mount.answerAgain();
            // The children given up on end once the volume answers what they last asked; until
            // then the volume counts as still waited on, and is not asked again.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (WorkApart::waiting() > 0 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            check(WorkApart::waiting() == 0, "the children given up on ended once it answered");
            check(contentOf(trash + "/files/film.mkv") == "film",
                  "the volume's Trash as it was: " + fmt::format("{}", namesIn(trash + "/files")));

            // Answering again, it is emptied once its rest is over (this child's own clock).
            WorkApart::rest = 0;
            const auto again = StorageCleaner::emptyTrash(home.env, mounts);
            check(again.unreached.empty() && again.failures.empty() && nothingIn(trash + "/files"),
                  fmt::format("emptied once it answers: unreached {}, {}, left {}", again.unreached,
                              reasons(again.failures), namesIn(trash + "/files")));
        });
}

// The program quits while a volume's Trash is emptied by its helper: the stop reaches the helper,
// which ends between two entries. Here the driver is held from the emptying's first question on,
// the stop raised while the helper waits, and the volume answers after: at most the entry it was
// asking about goes, the rest stays with its info, counted; emptied again, everything goes.
TEST(StorageCleaner, EmptyingADistantTrashStopsBetweenTwoEntriesAtAQuit) {
    onVolumes(
        {FuseVolume::exfat, FuseVolume::sshfs},
        [](const VolumeHome& home, FuseVolume, const std::string& volume, FuseMount& mount, ChildChecks& check) {
            const std::string trash = trashOn(volume);
            std::ofstream(volume + "/first.txt") << "first";
            check(StorageCleaner::remove({{.path = volume + "/first.txt"}}, false, home.env).failures.empty(), "trashed");
            constexpr int kFiles = 300;
            for (int i = 0; i < kFiles; ++i) {
                const std::string name = "f" + std::to_string(i);
                std::ofstream(trash + "/files/" + name) << "x";
                std::ofstream(trash + "/info/" + name + ".trashinfo") << Trash::infoText(volume + "/" + name, 1.7e9);
            }
            const auto mounts = mountsBelow(home.path);
            const auto survey = Trash::survey(home.env, mounts);
            check(survey.found.size() == 1 && survey.found.front().path == trash, "only the volume's Trash");

            AnswersAgainAfter guard(mount, 60);
            std::thread answers;
            int asked = 0;
            // Asked first before the Trash is begun, then by the wait on its helper.
            const auto report = StorageCleaner::emptyTrash(home.env, mounts, [&] {
                if (++asked == 1) {
                    mount.stopAnswering();
                    return false;
                }
                if (!answers.joinable())
                    answers = std::thread([&mount] {
                        std::this_thread::sleep_for(std::chrono::milliseconds(500));
                        mount.answerAgain();
                    });
                return true;
            });
            if (answers.joinable()) answers.join();
            const auto left = namesIn(trash + "/files");
            check(report.stopped && report.failures.empty() && report.unreached.empty() && report.keptItems.empty(),
                  "stopped, neither failed nor unreached: " + reasons(report.failures));
            check(report.stayedItems == static_cast<int64_t>(left.size()) && left.size() + 1 >= kFiles,
                  fmt::format("{} stayed, counted as {}", left.size(), report.stayedItems));
            for (const auto& name : left)
                check(fs::exists(trash + "/info/" + name + ".trashinfo"), name + " keeps its info");

            const auto again = StorageCleaner::emptyTrash(home.env, mounts);
            check(!again.stopped && again.failures.empty() && nothingIn(trash + "/files") && nothingIn(trash + "/info"),
                  "emptied again: " + reasons(again.failures));
        });
}

// A volume mounted inside a trashed folder is no Trash and nobody chose it: while it doesn't
// answer, the survey never looks at it, Empty Trash keeps it (and the item holding it) without
// asking it, the home's analysis leaves it out, and a folder holding it is kept whole by Delete
// Immediately and refused by Move to Trash, all without waiting on it.
TEST(StorageCleaner, AVolumeThatDoesNotAnswerInsideWhatIsRemovedIsNeverAsked) {
    onVolumes(
        kEveryFuseVolume,
        [](const VolumeHome& home, FuseVolume kind, const std::string& volume, FuseMount& mount, ChildChecks& check) {
            const std::string files = Trash::homeTrash(home.env) + "/files";
            fs::create_directories(home.path + "/old/net");
            fs::create_directories(home.path + "/proj/net");
            std::ofstream(home.path + "/old/notes.txt") << "notes";
            std::ofstream(home.path + "/proj/main.c") << "int main;";
            std::ofstream(home.path + "/gone.txt") << "gone";
            check(StorageCleaner::remove({{.path = home.path + "/old"}, {.path = home.path + "/gone.txt"}}, false, home.env)
                      .failures.empty(),
                  "trashed");
            // The volume that was mounted for the test moves inside the trashed folder, and a
            // second one inside a folder of the home.
            check(::mount(volume.c_str(), (files + "/old/net").c_str(), nullptr, MS_MOVE, nullptr) == 0, "moved into the Trash");
            std::ofstream(files + "/old/net/remote.txt") << "remote";
            const auto mounts = mountsBelow(home.path);
            FuseMount inHome(kind, home.path + "/second" + (isSshfs(kind) ? ".store" : ".img"), home.path + "/proj/net");
            check(inHome.mounted(), "a second volume in the home");
            mount.stopAnswering();
            inHome.stopAnswering();
            AnswersAgainAfter guard(mount, 90);
            AnswersAgainAfter guardHome(inHome, 90);
            const auto start = std::chrono::steady_clock::now();

            const auto survey = Trash::survey(home.env, mounts);
            check(survey.unreached.empty() && survey.found.size() == 1, "only the home Trash, nothing unreached");
            const auto emptied = StorageCleaner::emptyTrash(home.env, mounts);
            check(emptied.unreached.empty() && emptied.failures.empty(), "nothing unreached: " + reasons(emptied.failures));
            check(emptied.mounts == std::vector<TreeRemoval::Mount>{{.path = files + "/old/net", .folder = true}},
                  "the volume kept");
            check(namesIn(files) == std::vector<std::string>{"old"}, "the rest emptied");

            const auto scan = StorageScanner::scan(home.path);
            for (const auto& [folder, rows] : scan.listings)
                check(!folder.starts_with(files + "/old/net") && !folder.starts_with(home.path + "/proj/net"),
                      "the home analysed without the volumes: " + folder);

            const auto trashed = StorageCleaner::remove({{.path = home.path + "/proj"}}, false, home.env);
            check(trashed.removed.empty() && trashed.failures.size() == 1, "Move to Trash refused");
            const auto deleted = StorageCleaner::remove({{.path = home.path + "/proj"}}, true, home.env);
            check(deleted.mounts == std::vector<TreeRemoval::Mount>{{.path = home.path + "/proj/net", .folder = true}} &&
                      !fs::exists(home.path + "/proj/main.c"),
                  "Delete Immediately kept the volume: " + reasons(deleted.failures));

            check(std::chrono::steady_clock::now() - start < std::chrono::seconds(60) && !guard.fired() &&
                      !guardHome.fired(),
                  "nothing waited on the volumes");
            mount.answerAgain();
            inHome.answerAgain();
            check(contentOf(files + "/old/net/remote.txt") == "remote", "what is on the volume is whole");
            ::umount2((files + "/old/net").c_str(), MNT_DETACH);
        });
}
namespace {

// Every way a volume stops answering: a stick's driver stopped, a server's client stopped, the
// link to a server cut.
const std::vector<FuseVolume> kEverySilence{FuseVolume::exfat, FuseVolume::fat, FuseVolume::sshfs, FuseVolume::sshfsNet};

const std::string kMusicFolder = "\u201CMusic\u201D is a standard Linux folder.";

// The volume moved to `at`, and mounted a second time at `second`.
bool mountedTwice(const std::string& volume, const std::string& at, const std::string& second) {
    fs::create_directories(at);
    fs::create_directories(second);
    return ::mount(volume.c_str(), at.c_str(), nullptr, MS_MOVE, nullptr) == 0 &&
           ::mount(at.c_str(), second.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

} // namespace

// The share a laptop leaves behind at ~/Music stops answering (its driver stopped, or every packet
// of its link dropped): a file elsewhere goes to the Trash or is deleted at once, never waiting
// on it, and so does the question of what lies in a Trash. ~/Music itself, and a second mount of
// it, are refused by the mount table, unasked. An item on it is given up on within seconds and
// left where it was while the items beside it go, and so it is when asked again at once. Once it
// answers, its item goes to its own Trash.
TEST(StorageCleaner, AVolumeThatDoesNotAnswerHoldsUpNoRemoval) {
    onVolumes(
        kEverySilence,
        [](const VolumeHome& home, FuseVolume kind, const std::string& volume, FuseMount& mount, ChildChecks& check) {
            const std::string music = home.path + "/Music";
            const std::string second = home.path + "/stuff/music";
            check(mountedTwice(volume, music, second), "the share at ~/Music, and a second mount of it");
            std::ofstream(music + "/song.mp3") << "song";
            for (const char* name : {"a.txt", "b.txt", "c.txt"}) std::ofstream(home.path + "/stuff/" + name) << name;
            const auto song = listed(music + "/song.mp3");

            mount.stopAnswering();
            AnswersAgainAfter guard(mount, 120);
            const auto start = std::chrono::steady_clock::now();
            if (kind == FuseVolume::sshfsNet) {
                // The link is cut indeed: a look at the share waits in the kernel, a kill or not.
                const std::string waits = whereALookWaits([&] {
                    struct stat st {};
                    ::stat(music.c_str(), &st);
                });
                check(waits == "request_wait_answer", "a look at the share waits on its answer: " + waits);
            }

            const auto trashed = StorageCleaner::remove({listed(home.path + "/stuff/a.txt")}, false, home.env);
            check(trashed.removed.size() == 1 && trashed.failures.empty(), "Move to Trash: " + reasons(trashed.failures));
            const auto deleted = StorageCleaner::remove({listed(home.path + "/stuff/b.txt")}, true, home.env);
            check(deleted.removed.size() == 1 && deleted.failures.empty(),
                  "Delete Immediately: " + reasons(deleted.failures));
            check(StorageCleaner::inTrash({music + "/song.mp3", home.path + "/stuff/c.txt"}, home.env) ==
                      std::vector<bool>{false, false},
                  "in the Trash or not, asked before the question");

            const auto mixed = StorageCleaner::remove(
                {{.path = music}, {.path = second}, song, listed(home.path + "/stuff/c.txt")}, false, home.env);
            const std::vector<RemovalFailure> expected{
                {.path = music, .reason = kMusicFolder},
                {.path = second, .reason = kMusicFolder},
                {.path = music + "/song.mp3", .reason = "The volume at ~/Music didn't answer, so it stayed where it was"}};
            check(mixed.removed == std::vector<std::string>{home.path + "/stuff/c.txt"} && mixed.failures == expected,
                  "only the item beside it went: " + reasons(mixed.failures));
            // Resting: not asked again.
            const auto asked = StorageCleaner::remove({song}, true, home.env);
            check(asked.failures.size() == 1 && asked.failures.front().reason == expected.back().reason,
                  "asked again at once, refused: " + reasons(asked.failures));
            check(std::chrono::steady_clock::now() - start < std::chrono::seconds(60) && !guard.fired(),
                  "nothing waited on the share");

            mount.answerAgain();
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(90);
            while (WorkApart::waiting() > 0 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            check(contentOf(music + "/song.mp3") == "song", "the item stayed where it was");
            WorkApart::rest = 0; // its rest over, as a while later
            const auto answered = StorageCleaner::remove({song}, false, home.env);
            check(answered.removed == std::vector<std::string>{music + "/song.mp3"} && answered.failures.empty(),
                  "gone once it answers: " + reasons(answered.failures));
            check(contentOf(trashOn(music) + "/files/song.mp3") == "song", "in its own Trash");
            ::umount2(second.c_str(), MNT_DETACH);
            ::umount2(music.c_str(), MNT_DETACH);
        });
}

// A share that merely stays mounted beside home (~/sshfs here, ~/Videos at home) costs a removal
// of local files nothing: to the Trash and for good, each request reads the mount table once,
// however many files and folders it holds.
TEST(StorageCleaner, ARemovalReadsTheMountsOnceBesideAShare) {
    onVolumes({FuseVolume::sshfs}, [](const VolumeHome& home, FuseVolume, const std::string&, FuseMount&,
                                      ChildChecks& check) {
        for (const bool permanently : {false, true}) {
            const std::string which = permanently ? "Delete Immediately" : "Move to Trash";
            std::vector<StorageCleaner::Item> items;
            for (int i = 0; i < 40; ++i) {
                // Folders too: what is mounted inside one keeps it out of the Trash, and a delete never enters it.
                const std::string path = home.path + "/Downloads/" + (i % 4 == 0 ? "folder " : "file ") + std::to_string(i);
                if (i % 4 == 0) fs::create_directories(path);
                std::ofstream(i % 4 == 0 ? path + "/inside.txt" : path) << "x";
                items.push_back(listed(path));
            }
            const uint64_t before = MountInfo::reads();
            const auto report = StorageCleaner::remove(items, permanently, home.env);
            const uint64_t reads = MountInfo::reads() - before;
            check(report.failures.empty() && report.removed.size() == items.size(), which + ": " + reasons(report.failures));
            check(reads == 1, which + ": the mount table read " + std::to_string(reads) + " times");
        }
    });
}

// A protected place on a volume that may not answer is known by the mount table: what rearranges
// files (the organizer) is kept out of it through a second mount of that volume as through its
// own path, and a folder beside it is no protected place.
TEST(StorageCleaner, AProtectedPlaceOnADistantVolumeIsKeptWholeThroughEveryMount) {
    onVolumes({FuseVolume::exfat, FuseVolume::sshfs},
              [](const VolumeHome& home, FuseVolume, const std::string& volume, FuseMount&, ChildChecks& check) {
                  const std::string config = home.path + "/.config";
                  const std::string second = home.path + "/stuff/settings";
                  check(mountedTwice(volume, config, second), "~/.config on the volume, and a second mount of it");
                  fs::create_directories(config + "/app");
                  fs::create_directories(home.path + "/stuff/loose");
                  const StorageCleaner::ProtectedAreas areas(home.env);
                  for (const auto& folder : {config + "/app", second, second + "/app"})
                      check(areas.reason(folder) == std::optional<std::string>("Linux or another app needs this location."),
                            "kept whole: " + folder);
                  check(!areas.reason(home.path + "/stuff/loose"), "a folder beside it is free");
                  ::umount2(second.c_str(), MNT_DETACH);
              });
}

// The Trash of a volume is listed where it is looked for, by the child that can be left behind:
// listed so, its items go as listed (a row deleted for good from the Trash); silent, the volume is
// named as unreached and the home Trash is listed all the same, at once.
TEST(StorageCleaner, TheTrashOfAVolumeIsListedWhereItIsLookedFor) {
    onVolumes(
        kEverySilence,
        [](const VolumeHome& home, FuseVolume kind, const std::string& volume, FuseMount& mount, ChildChecks& check) {
            const std::string trash = trashOn(volume);
            fs::create_directories(trash + "/files/album");
            fs::create_directories(trash + "/info");
            std::ofstream(trash + "/files/film.mkv") << std::string(5000, 'f');
            std::ofstream(trash + "/files/album/x.jpg") << "x";
            std::ofstream(trash + "/info/film.mkv.trashinfo") << "[Trash Info]\nPath=film.mkv\n";
            // The home Trash is every kind's: this one's file has a name of its own.
            const std::string old = std::string("old ") + nameOf(kind) + ".txt";
            std::ofstream(home.path + "/" + old) << "old";
            check(StorageCleaner::remove({listed(home.path + "/" + old)}, false, home.env).failures.empty(), "trashed");
            const auto mounts = mountsBelow(home.path);
            const std::string label = fs::path(volume).filename().string() + " \u00B7 ";

            // Its own file of the home Trash, and the volume's rows.
            auto ours = [&](const CleanupScan& scan) {
                std::vector<std::string> names;
                for (const auto& row : scan.entries)
                    if (row.name == old || row.name.starts_with(label)) names.push_back(row.name);
                std::sort(names.begin(), names.end());
                return names;
            };
            std::vector<std::string> every{label + "album", label + "film.mkv", old};
            std::sort(every.begin(), every.end());
            const auto scanned = CleanupScanner::scanTrash(trashCategory(home), home.env, mounts);
            check(ours(scanned) == every && scanned.unreached.empty() && scanned.access == StorageScanner::Access::ok,
                  fmt::format("every Trash listed: {}", ours(scanned)));
            std::vector<StorageCleaner::Item> rows;
            for (const auto& row : scanned.entries)
                if (row.path.starts_with(trash)) rows.push_back({.path = row.path, .identity = row.identity});
            const auto erased = StorageCleaner::remove(rows, true, home.env);
            check(erased.removed.size() == 2 && erased.failures.empty() && nothingIn(trash + "/files"),
                  "its rows go as listed: " + reasons(erased.failures));

            std::ofstream(trash + "/files/film.mkv") << "film";
            mount.stopAnswering();
            AnswersAgainAfter guard(mount, 120);
            const auto start = std::chrono::steady_clock::now();
            const auto silent = CleanupScanner::scanTrash(trashCategory(home), home.env, mounts);
            check(std::chrono::steady_clock::now() - start < std::chrono::seconds(30) && !guard.fired(),
                  "listed without the volume");
            check(ours(silent) == std::vector<std::string>{old} &&
                      silent.unreached == std::vector<UnreachedVolume>{{.volume = volume}},
                  "the volume named as unreached");
            mount.answerAgain();
        });
}

// The program quits: a removal on a volume that may not answer, done by a child, stops there as it
// stops here, so nothing is left half deleted under a name of the removal's own when the child
// ends with the program. Every item is a failure that says it was not reached, and stays whole.
TEST(StorageCleaner, AStopReachesARemovalDoneApart) {
    onVolumes({FuseVolume::exfat, FuseVolume::sshfs},
              [](const VolumeHome& home, FuseVolume, const std::string& volume, FuseMount&, ChildChecks& check) {
                  fs::create_directories(volume + "/Old/one");
                  std::ofstream(volume + "/Old/one/a.bin") << std::string(20'000, 'a');
                  std::ofstream(volume + "/b.txt") << "b";
                  for (const bool permanently : {false, true}) {
                      const auto report = StorageCleaner::remove({listed(volume + "/Old"), listed(volume + "/b.txt")},
                                                                 permanently, home.env, [] { return true; });
                      const std::string which = permanently ? "Delete Immediately: " : "Move to Trash: ";
                      check(report.removed.empty() && report.failures.size() == 2, which + reasons(report.failures));
                      for (const auto& failure : report.failures)
                          check(failure.stopped && failure.reason == "The removal was stopped before it got to it",
                                which + reasons(report.failures));
                      check(namesIn(volume + "/Old/one") == std::vector<std::string>{"a.bin"} &&
                                contentOf(volume + "/b.txt") == "b",
                            which + "everything stays whole");
                  }
              });
}

namespace {

// The tests' helper (tests/programs/ApartTestHelper.cpp), whose removal a test can hold at a look,
// while the object lives: it holds at its `look`th look at an entry for as long as the file `hold`
// is there, and makes `hold` + ".held" once it does.
struct HeldRemovals {
    std::string hold;
    HeldRemovals(const std::string& file, int look) : hold(file) {
        WorkApart::useHelper(QUILLMERE_APART_TEST_HELPER);
        std::ofstream(hold) << "hold";
        ::setenv("QUILLMERE_TEST_HOLD_AT", std::to_string(look).c_str(), 1);
        ::setenv("QUILLMERE_TEST_HOLD_WHILE", hold.c_str(), 1);
    }
    ~HeldRemovals() {
        release();
        ::unsetenv("QUILLMERE_TEST_HOLD_AT");
        ::unsetenv("QUILLMERE_TEST_HOLD_WHILE");
        WorkApart::useHelper({});
    }
    HeldRemovals(const HeldRemovals&) = delete;
    HeldRemovals& operator=(const HeldRemovals&) = delete;

    // Whether a removal is held, once it is, within a minute.
    bool held() const {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(hold + ".held") && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(hold + ".held");
    }
    void release() const { fs::remove(hold); }
};

// `count` small files in a new folder.
void fillFolder(const std::string& folder, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) std::ofstream(folder + "/" + std::to_string(i) + ".txt") << i;
}

size_t countIn(const std::string& folder) {
    std::error_code error;
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder, error), fs::directory_iterator()));
}

void waitForTheLeftToEnd() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (WorkApart::waiting() > 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

} // namespace

// A share's folder of 5,000 files deleted for good, the link cut part-way and healed seconds
// later: the removal is given up on after its patience, and its report says so and names where
// what stayed stands meanwhile. Once the share answers, the helper left behind stops between two
// entries and puts the folder back under its own name, with what it had not deleted yet; nothing
// stays under the name a deletion gives.
TEST(StorageCleaner, ADeletionGivenUpOnPutsTheNameBackOnceTheVolumeAnswers) {
    onVolumes({FuseVolume::sshfsNet}, [](const VolumeHome& home, FuseVolume kind, const std::string& volume,
                                         FuseMount& mount, ChildChecks& check) {
        // The server's own folder, seen without the share.
        const std::string served = home.path + "/" + nameOf(kind) + ".store/served";
        fillFolder(served + "/mid", 5000);
        const std::string staged = "mid (being deleted by Quillmere)";
        const auto item = listed(volume + "/mid");
        const HeldRemovals held(home.path + "/../hold", 100);
        std::optional<RemovalReport> report;
        std::thread removal([&] { report = StorageCleaner::remove({item}, true, home.env); });
        check(held.held(), "the deletion reached its 100th entry");
        mount.stopAnswering();
        held.release();
        removal.join();
        const RemovalFailure expected{
            .path = volume + "/mid",
            .reason = "The volume at ~/" + std::string(nameOf(kind)) +
                      " stopped answering while it was being removed; analyze again once it answers",
            .leftAt = volume + "/" + staged};
        check(report && report->removed.empty() && report->failures == std::vector<RemovalFailure>{expected},
              "given up on, saying where it stands: " + (report ? reasons(report->failures) : std::string()));
        check(fs::exists(served + "/" + staged), "taken out while the share doesn't answer");

        mount.answerAgain();
        waitForTheLeftToEnd();
        check(WorkApart::waiting() == 0, "the helper ended once the share answered");
        const size_t left = countIn(served + "/mid");
        check(!fs::exists(served + "/" + staged) && left > 0 && left < 5000,
              fmt::format("back under its name with what stayed: {} files, {}", left, namesIn(served)));
    });
}

// A volume mounted at two places is one volume: while it doesn't answer, the helper waiting on it
// through one mount is the only one, and a removal or a look through the other is refused at once
// as its volume rests, never starting a second.
TEST(StorageCleaner, AVolumeMountedTwiceWaitsOnOneHelper) {
    onVolumes({FuseVolume::exfat, FuseVolume::sshfs},
              [](const VolumeHome& home, FuseVolume, const std::string& volume, FuseMount& mount, ChildChecks& check) {
                  const std::string first = home.path + "/first";
                  const std::string second = home.path + "/second";
                  check(mountedTwice(volume, first, second), "mounted twice");
                  std::ofstream(first + "/a.txt") << "a";
                  std::ofstream(first + "/b.txt") << "b";
                  const auto a = listed(first + "/a.txt");
                  const auto b = listed(second + "/b.txt");
                  mount.stopAnswering();
                  AnswersAgainAfter guard(mount, 120);

                  const auto one = StorageCleaner::remove({a}, false, home.env);
                  check(one.failures.size() == 1 &&
                            one.failures.front().reason == "The volume at ~/first didn't answer, so it stayed where it was",
                        "given up on: " + reasons(one.failures));
                  const auto other = StorageCleaner::remove({b}, false, home.env);
                  check(other.failures.size() == 1 &&
                            other.failures.front().reason == "The volume at ~/second didn't answer, so it stayed where it was",
                        "refused through the other mount: " + reasons(other.failures));
                  const auto survey = Trash::survey(home.env, mountsBelow(home.path));
                  check(survey.unreached == std::vector<std::string>{first, second}, "both mounts unreached");
                  check(WorkApart::waiting() == 1 && !guard.fired(), "one helper waits on it");

                  mount.answerAgain();
                  waitForTheLeftToEnd();
                  check(contentOf(first + "/a.txt") == "a" && contentOf(first + "/b.txt") == "b", "both stayed");
                  ::umount2(second.c_str(), MNT_DETACH);
                  ::umount2(first.c_str(), MNT_DETACH);
              });
}

// A folder asked to be deleted twice, the second time while the first deletion is at work on it in
// a helper of its own: the second finds it taken out by a deletion under way, which is no remains
// of one cut short, and says nothing of it; the first deletes it whole.
TEST(StorageCleaner, ADeletionUnderWayInAnotherHelperIsNotCutShort) {
    onVolumes({FuseVolume::exfat},
              [](const VolumeHome& home, FuseVolume, const std::string& volume, FuseMount&, ChildChecks& check) {
                  fillFolder(volume + "/mid", 50);
                  const auto item = listed(volume + "/mid");
                  const HeldRemovals held(home.path + "/../hold", 10);
                  std::optional<RemovalReport> first;
                  std::thread removal([&] { first = StorageCleaner::remove({item}, true, home.env); });
                  check(held.held(), "the first deletion is at work");
                  const auto second = StorageCleaner::remove({item}, true, home.env);
                  check(second.removed.empty() && second.failures.empty(), "the second says nothing: " + reasons(second.failures));
                  held.release();
                  removal.join();
                  check(first && first->removed == std::vector<std::string>{volume + "/mid"} && first->failures.empty(),
                        "the first deleted it: " + (first ? reasons(first->failures) : std::string()));
                  check(namesIn(volume).empty(), "nothing stayed");
              });
}

// Each kind of work done apart, 300 answers in all, while other threads keep the shared worker pool
// and the C library's time-zone lock busy, as a scan and a Move to Trash elsewhere in the program
// do: the capacity of a stick through FUSE, the look at its Trash and its listing, Move to Trash
// (which writes the local time), Delete Immediately of a file and of a folder, Empty Trash, and
// the explorer's listing, a folder tab's scan and a cleanup category there. Every one answers.
// The busy threads run at the lowest priority: a lock they hold stays held while they wait for a
// processor, and on a machine with few cores they leave it to the work that is checked.
TEST(StorageCleaner, WorkApartIsNeverHeldByTheProgramsLocks) {
    onVolumes({FuseVolume::exfat},
              [](const VolumeHome& home, FuseVolume, const std::string& volume, FuseMount&, ChildChecks& check) {
                  std::atomic<bool> over = false;
                  std::vector<std::thread> busy;
                  const auto lowest = [] { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19); };
                  for (int i = 0; i < 2; ++i) {
                      busy.emplace_back([&] {
                          lowest();
                          std::atomic<uint64_t> sum = 0;
                          while (!over) ConcurrentLoop::run(64, [&](size_t n) { sum += n; });
                      });
                      busy.emplace_back([&] {
                          lowest();
                          while (!over) {
                              const time_t now = ::time(nullptr);
                              std::tm local{};
                              ::localtime_r(&now, &local);
                          }
                      });
                  }
                  const auto mounts = mountsBelow(home.path);
                  const CleanupCategory category{.id = "caches", .sources = {{.path = volume + "/cache"}}};
                  const StorageScanner::Options options{.listingDepth = 0, .findDuplicates = false, .home = home.path};
                  int answered = 0;
                  constexpr int kRounds = 30; // ten kinds of work each
                  for (int round = 0; round < kRounds; ++round) {
                      const std::string name = std::to_string(round) + ".txt";
                      std::ofstream(volume + "/t" + name) << "trashed";
                      std::ofstream(volume + "/d" + name) << "deleted";
                      fillFolder(volume + "/cache/c" + std::to_string(round), 3);
                      const auto volumes = MountedVolumes::list();
                      answered += std::any_of(volumes.begin(), volumes.end(), [&](const auto& v) { return v.path == volume; });
                      answered += StorageCleaner::remove({listed(volume + "/t" + name)}, false, home.env).failures.empty();
                      const auto survey = Trash::survey(home.env, mounts);
                      answered += survey.unreached.empty() && survey.failed.empty();
                      const auto scan = CleanupScanner::scanTrash(trashCategory(home), home.env, mounts);
                      answered += scan.unreached.empty() && scan.entries.size() == 1;
                      answered += StorageCleaner::remove({listed(volume + "/d" + name)}, true, home.env).failures.empty();
                      const auto emptied = StorageCleaner::emptyTrash(home.env, mounts);
                      answered += emptied.unreached.empty() && emptied.failures.empty();
                      const auto listing = DistantScans::listing(volume + "/cache", {}, home.path);
                      answered += !listing.unreached && listing.rows.size() == 1;
                      answered += DistantScans::scan(volume + "/cache", options).fileCount == 3;
                      const auto caches = DistantScans::scanCategory(category, {}, home.path);
                      answered += caches.unreached.empty() && caches.entries.size() == 1;
                      answered += StorageCleaner::remove({listed(volume + "/cache/c" + std::to_string(round))}, true, home.env)
                                      .failures.empty();
                  }
                  over = true;
                  for (auto& thread : busy) thread.join();
                  check(answered == 10 * kRounds, fmt::format("{} of {} answered", answered, 10 * kRounds));
              });
}
