/*
 * Pins down the exact wording, buttons and flags of the storage dialogs and of the messages shown
 * afterwards. A question is built from the chosen items and from where each one lies, and the
 * index of the pressed button is then turned into a decision. After the work, a report of what was
 * removed, trashed, kept or refused becomes one Outcome, with flags for error, warning and the
 * offer to empty the Trash. Texts are compared whole in most cases, so a change of wording, order
 * or punctuation shows up here.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "App/Storage/StorageTexts.h"
#include "Platform/Linux/RemovalErrors.h"

using namespace quillmere;

namespace {

// The folder that holds the trashed items, one level below the Trash's own folder given to
// kTrashes. An item counts as trashed when it lies below this path, not when it is this path.
const std::string kTrash = "/home/u/.local/share/Trash/files";
// The home Trash, and volumes mounted at "/" and "/media/u/stick".
const Trash::Trashes kTrashes("/home/u/.local/share/Trash", {"/", "/media/u/stick"}, 1000);
// Shared by several expectations because this paragraph closes the question whenever Move to Trash
// is offered, and is followed only by the note about items already in a Trash.
const std::string kRecoverable =
    "Move to Trash keeps them recoverable, but the space only comes back once you empty the Trash.";

// The name is what follows the last slash. If there is no slash, rfind gives npos, adding 1 wraps
// to 0, and the whole path becomes the name. Items are unsafe unless a test says otherwise, so the
// cautious wording is the default.
Removable item(const std::string& path, uint64_t bytes, bool safe = false) {
    return {.path = path, .name = path.substr(path.rfind('/') + 1), .bytes = bytes, .safe = safe};
}

// Names run from f1 to the given count, and each item is 1'000'000 bytes, so the total in
// megabytes equals the number of items: seven of them read as "7 MB".
std::vector<Removable> numbered(const std::string& folder, int count) {
    std::vector<Removable> out;
    for (int i = 1; i <= count; ++i) out.push_back(item(folder + "/f" + std::to_string(i), 1'000'000));
    return out;
}

} // namespace

TEST(StorageTexts, RemovalOfOneUnsafeItem) {
    // Sizes are decimal and rounded to one place: 1'234'567 bytes read as 1.2 MB. With a single
    // item the headline names it instead of counting.
    const auto q = StorageTexts::removal({item("/home/u/Downloads/a.zip", 1'234'567)}, kTrashes);
    EXPECT_FALSE(q.allInTrash);
    EXPECT_EQ(q.request.style, ConfirmStyle::warning);
    EXPECT_EQ(q.request.message, "Remove \u201Ca.zip\u201D?");
    EXPECT_EQ(q.request.informative, "1.2 MB. Review them first: some may not be easy to recreate.\n\n"
                                     "\u2022 a.zip \u2014 1.2 MB\n\n" + kRecoverable);
    // The order matters beyond looks: the answer comes back as an index into this list, and
    // removesPermanently reads it by position. Only the erasing button is marked destructive, and
    // only Cancel is marked as cancel.
    const std::vector<ConfirmButton> buttons{{.title = "Move to Trash"},
                                             {.title = "Delete Immediately", .destructive = true},
                                             {.title = "Cancel", .cancel = true}};
    EXPECT_EQ(q.request.buttons, buttons);
}

TEST(StorageTexts, RemovalStyleAndExplanationFollowSafety) {
    // One unsafe item is enough to turn the whole question into a warning, as the second case
    // shows with two safe items and one unsafe. The reassuring text needs every item to be safe.
    struct Case { std::vector<bool> safe; ConfirmStyle style; std::string start; };
    for (const auto& c : std::vector<Case>{
             {{true, true}, ConfirmStyle::informational, "2 MB. These are regenerated automatically when needed."},
             {{true, true, false}, ConfirmStyle::warning, "3 MB. Review them first: some may not be easy to recreate."},
             {{false}, ConfirmStyle::warning, "1 MB. Review them first: some may not be easy to recreate."}}) {
        std::vector<Removable> items;
        // At 1'000'000 bytes an item, the total at the start of the text follows the number of
        // flags: three flags give "3 MB".
        for (size_t i = 0; i < c.safe.size(); ++i)
            items.push_back(item("/home/u/x" + std::to_string(i), 1'000'000, c.safe[i]));
        const auto q = StorageTexts::removal(items, kTrashes);
        EXPECT_EQ(q.request.style, c.style) << c.start;
        EXPECT_TRUE(q.request.informative.starts_with(c.start)) << q.request.informative;
    }
}

TEST(StorageTexts, SevenItemsPreviewFiveAndCountTheRest) {
    // The headline and the total cover all seven items, while the list stops after f5 and the
    // remaining 7 - 5 = 2 are only counted.
    const auto q = StorageTexts::removal(numbered("/home/u/Downloads", 7), kTrashes);
    EXPECT_EQ(q.request.message, "Remove 7 items?");
    EXPECT_EQ(q.request.informative, "7 MB. Review them first: some may not be easy to recreate.\n\n"
                                     "\u2022 f1 \u2014 1 MB\n\u2022 f2 \u2014 1 MB\n\u2022 f3 \u2014 1 MB\n"
                                     "\u2022 f4 \u2014 1 MB\n\u2022 f5 \u2014 1 MB\n\u2026and 2 more\n\n" + kRecoverable);
}

TEST(StorageTexts, ItemsAllInTheTrashAreDeletedForGood) {
    // With nothing left to move, the question loses its Move to Trash button and the kRecoverable
    // paragraph, and speaks of erasing instead. The list of items is built in the same way as
    // before.
    const auto q = StorageTexts::removal(numbered(kTrash, 7), kTrashes);
    EXPECT_TRUE(q.allInTrash);
    EXPECT_EQ(q.request.message, "Delete 7 items permanently?");
    EXPECT_TRUE(q.request.informative.starts_with("7 MB will be erased from the Trash. This can't be undone.\n\n"
                                                  "\u2022 f1 \u2014 1 MB\n"));
    const std::vector<ConfirmButton> buttons{{.title = "Delete Permanently", .destructive = true},
                                             {.title = "Cancel", .cancel = true}};
    EXPECT_EQ(q.request.buttons, buttons);
    // The result has three states. Here button 0 erases and gives true, while Cancel at index 1
    // and a dialog closed without an answer both give nullopt, which means that nothing is to be
    // done. A caller must check for a value before reading the bool.
    EXPECT_EQ(StorageTexts::removesPermanently(q, 0), true);
    EXPECT_EQ(StorageTexts::removesPermanently(q, 1), std::nullopt);
    EXPECT_EQ(StorageTexts::removesPermanently(q, std::nullopt), std::nullopt);
}

TEST(StorageTexts, TheTrashFolderItselfIsNotInTheTrash) {
    // The path equals the files folder itself, so nothing of it lies below that folder, and it is
    // asked about like an ordinary folder.
    const auto q = StorageTexts::removal({item(kTrash, 5'000'000)}, kTrashes);
    EXPECT_FALSE(q.allInTrash);
    EXPECT_EQ(q.request.message, "Remove \u201C" + std::string("files") + "\u201D?");
    // In the three-button question the same indexes mean something else than in the Trash-only
    // one: 0 moves to the Trash and gives false, 1 erases and gives true, 2 cancels. The function
    // therefore needs the question as well as the index.
    EXPECT_EQ(StorageTexts::removesPermanently(q, 0), false);
    EXPECT_EQ(StorageTexts::removesPermanently(q, 1), true);
    EXPECT_EQ(StorageTexts::removesPermanently(q, 2), std::nullopt);
}

// A copied stick inside a backup holds a folder named like a Trash; its files are ordinary files,
// which Move to Trash keeps recoverable. Only a volume's own Trash, at its top, is a Trash.
TEST(StorageTexts, OnlyTheUsersOwnTrashesCountAsTheTrash) {
    struct Case {
        std::string path;
        bool inTrash;
    };
    // Two layouts count at the top of a mounted volume, ".Trash-1000" and ".Trash/1000", and both
    // must carry the user id 1000 given to kTrashes, so ".Trash-1001" is refused. The Backups
    // paths hold the same names, but lie deeper than the top of "/" and so are ordinary files. The
    // last row works because "/" is itself one of the mounts.
    for (const auto& c : std::vector<Case>{{kTrash + "/a", true},
                                           {kTrash + "-old/a", false},
                                           {"/home/u/Backups/old-usb-stick/.Trash-1000/files/wedding.mov", false},
                                           {"/home/u/Backups/old-usb-stick/.Trash/1000/files/wedding.mov", false},
                                           {"/media/u/stick/.Trash-1000/files/wedding.mov", true},
                                           {"/media/u/stick/.Trash/1000/files/wedding.mov", true},
                                           {"/media/u/stick/.Trash-1001/files/wedding.mov", false},
                                           {"/.Trash-1000/files/a", true}}) {
        const auto q = StorageTexts::removal({item(c.path, 31'000'000)}, kTrashes);
        EXPECT_EQ(q.allInTrash, c.inTrash) << c.path;
        // The first button must agree with allInTrash; otherwise the user would read one action
        // and get the other.
        EXPECT_EQ(q.request.buttons.front().title, c.inTrash ? "Delete Permanently" : "Move to Trash") << c.path;
    }
}

// Items already in a Trash stay there on Move to Trash; only Delete Immediately erases them.
TEST(StorageTexts, MoveToTrashSaysItLeavesItemsAlreadyThere) {
    // Two of the three items lie in the Trash. One outside is enough to bring back the
    // three-button question, and the note then counts only the two.
    auto two = numbered(kTrash, 2);
    two.push_back(item("/home/u/a.iso", 1'000'000));
    EXPECT_TRUE(StorageTexts::removal(two, kTrashes).request.informative.ends_with(
        kRecoverable + "\n\n2 of these are already in the Trash: Move to Trash leaves them there, Delete Immediately "
                       "erases them for good."));
    // With one such item the note changes "are", "them" and "these is" to fit, which is why both
    // counts are tested.
    const auto one = StorageTexts::removal({item(kTrash + "/old.deb", 1), item("/home/u/a.iso", 1)}, kTrashes);
    EXPECT_TRUE(one.request.informative.ends_with(
        kRecoverable + "\n\n1 of these is already in the Trash: Move to Trash leaves it there, Delete Immediately "
                       "erases it for good."));
    // Without trashed items there is no note, so the text ends with the shared paragraph.
    EXPECT_TRUE(StorageTexts::removal({item("/home/u/a.iso", 1)}, kTrashes).request.informative.ends_with(kRecoverable));
}

// Where each item lies is the removal's answer, not the path's text: one reached through a link
// into the Trash (~/Downloads/tl) is asked about as what it is, and one whose written path only
// looks like the Trash's is not.
TEST(StorageTexts, TheQuestionTakesWhereTheRemovalFindsEachItem) {
    // Its path says Downloads, so any answer that it lies in the Trash has to come from the flag
    // passed next to it.
    const Removable viaLink = item("/home/u/Downloads/tl/e.pdf", 504'000);
    // This overload takes one flag per item, in the order of the items, and no Trashes, so the
    // paths are not consulted for the decision.
    const auto alone = StorageTexts::removal({viaLink}, std::vector<bool>{true});
    EXPECT_TRUE(alone.allInTrash);
    EXPECT_EQ(alone.request.message, "Delete \u201Ce.pdf\u201D permanently?");
    EXPECT_EQ(alone.request.informative,
              "504 KB will be erased from the Trash. This can't be undone.\n\n\u2022 e.pdf \u2014 504 KB");
    EXPECT_EQ(StorageTexts::removesPermanently(alone, 0), true);

    // The two flags contradict what the paths suggest, in both directions: the Downloads item is
    // counted as trashed and the one written below kTrash is not. One of the two is outside, so
    // the mixed question is asked.
    const auto mixed =
        StorageTexts::removal({viaLink, item(kTrash + "/elsewhere/x", 1)}, std::vector<bool>{true, false});
    EXPECT_FALSE(mixed.allInTrash);
    EXPECT_EQ(mixed.request.buttons.front().title, "Move to Trash");
    EXPECT_TRUE(mixed.request.informative.ends_with("1 of these is already in the Trash: Move to Trash leaves it there, "
                                                    "Delete Immediately erases it for good."));
}

TEST(StorageTexts, NamesCannotBreakOrReorderTheDialog) {
    // The bytes E2 80 AE are the UTF-8 form of U+202E, which makes the text after it display from
    // right to left, so "gpj.exe" could pass for the end of an image's name. The line break could
    // push text onto a line of its own.
    Removable tricky{.path = "/home/u/x", .name = "invoice\xE2\x80\xAEgpj.exe\nline", .bytes = 1'000};
    const auto q = StorageTexts::removal({tricky}, kTrashes);
    // Each of the two characters becomes one U+FFFD, written as EF BF BD, so the name keeps a
    // visible mark where something was replaced. The hex escapes end where they should because "g"
    // and "l" are not hex digits.
    const std::string shown = "invoice\xEF\xBF\xBDgpj.exe\xEF\xBF\xBDline";
    EXPECT_EQ(q.request.message, "Remove \u201C" + shown + "\u201D?");
    // The name appears twice, in the headline and in the list, and both have to be cleaned.
    EXPECT_NE(q.request.informative.find("\u2022 " + shown + " \u2014 1 KB"), std::string::npos);
}

TEST(StorageTexts, RemovalOutcomes) {
    struct Case { RemovalReport report; Outcome outcome; };
    // Only the first failure is spelled out, by its last path component, while the number covers
    // them all: three failures read "3 couldn't be removed (x.zip: ...)". The first entry also
    // serves alone in the mixed cases below.
    const std::vector<RemovalFailure> three{{"/home/u/Music/x.zip", "Permission denied"},
                                            {"/home/u/b", "Busy"}, {"/home/u/c", "Busy"}};
    // Failures beside something removed give a warning, and failures with nothing removed give an
    // error; an item that was already in the Trash does not count as removed. The size is told
    // when there is one: with freed at 0 and trashed at 0 the text falls back to a name or a
    // count. The offer to empty the Trash appears only when this removal moved something there.
    for (const auto& c : std::vector<Case>{
             {{}, {.message = "Nothing was removed."}},
             {{.removed = {"/a", "/b"}}, {.message = "Removed 2 items."}},
             {{.removed = {"/a"}}, {.message = "Removed 1 item."}},
             {{.failures = three}, {.message = "3 couldn't be removed (x.zip: Permission denied).", .isError = true}},
             {{.removed = {"/a"}, .freed = 5'000'000, .failures = {three[0]}},
              {.message = "Freed 5 MB. 1 couldn't be removed (x.zip: Permission denied).", .isWarning = true}},
             {{.removed = {"/a"}, .trashed = 2'500'000, .trashedItems = 1},
              {.message = "Moved 2.5 MB to the Trash \u2014 empty it to reclaim the space.", .offersEmptyTrash = true}},
             // A link holds next to nothing, yet it went to the Trash.
             {{.removed = {"/home/u/Downloads/alias"}, .trashedItems = 1},
              {.message = "Moved \u201Calias\u201D to the Trash.", .offersEmptyTrash = true}},
             {{.removed = {"/a", "/b"}, .trashedItems = 2},
              {.message = "Moved 2 items to the Trash.", .offersEmptyTrash = true}},
             // Move to Trash left what already lay in a Trash where it is.
             {{.alreadyInTrash = {"/home/u/Downloads/tl/e.pdf"}},
              {.message = "\u201Ce.pdf\u201D is already in the Trash."}},
             {{.removed = {"/a"}, .trashed = 2'000'000, .trashedItems = 1, .alreadyInTrash = {"/t/x", "/t/y"}},
              {.message = "Moved 2 MB to the Trash \u2014 empty it to reclaim the space. 2 items are already in the "
                          "Trash.",
               .offersEmptyTrash = true}},
             {{.alreadyInTrash = {"/t/e.pdf"}, .failures = {three[0]}},
              {.message = "\u201Ce.pdf\u201D is already in the Trash. 1 couldn't be removed (x.zip: Permission "
                          "denied).",
               .isError = true}},
             {{.removed = {"/a", "/b"}, .freed = 1'000'000, .trashed = 2'000'000},
              {.message = "Freed 1 MB. Moved 2 MB to the Trash \u2014 empty it to reclaim the space.",
               .offersEmptyTrash = true}},
             {{.removed = {"/a"}, .failures = {{"/home/u/bad\nname", "Busy"}}},
              {.message = "Removed 1 item. 1 couldn't be removed (bad\xEF\xBF\xBDname: Busy).", .isWarning = true}},
         })
        EXPECT_EQ(StorageTexts::removalOutcome(c.report, "/home/u"), c.outcome) << c.outcome.message;
}

// A folder deleted part-way is a partial success: what it freed, what stayed and the first
// reason, beside the totals of everything else.
TEST(StorageTexts, OutcomesOfFoldersDeletedPartWay) {
    struct Case { RemovalReport report; Outcome outcome; };
    // The partly flag separates a folder that lost some of its contents from an item that could
    // not be removed at all, and the two are worded differently.
    const RemovalFailure go{.path = "/home/u/go", .reason = "Permission denied", .partly = true, .freed = 16'400'000,
                            .stayedFiles = 50};
    // Only path and reason are set, so partly stays false. The reason ends with a full stop, which
    // has to be dropped when it is put in brackets.
    const RemovalFailure refused{"/home/u/.bashrc", "Hidden configuration items in your home folder are kept."};
    // The leading total is left out when the one partly removed folder accounts for all of it:
    // 16.4 MB is said once in the first case, but "Freed 20 MB." comes first in the second. Partly
    // removed folders are told before refusals, even when listed after them. Only the first is
    // described in full; in the last case the other two are counted as "2 more".
    for (const auto& c : std::vector<Case>{
             {{.freed = 16'400'000, .failures = {go}},
              {.message = "go: 16.4 MB freed; 50 files stayed: Permission denied.", .isWarning = true}},
             // A refusal is a sentence of its own; inside the outcome's it has no full stop.
             {{.removed = {"/home/u/a"}, .freed = 20'000'000, .failures = {refused, go}},
              {.message = "Freed 20 MB. go: 16.4 MB freed; 50 files stayed: Permission denied. 1 couldn't be removed "
                          "(.bashrc: Hidden configuration items in your home folder are kept).",
               .isWarning = true}},
             {{.failures = {{.path = "/m/cache", .reason = "Device or resource busy", .partly = true, .stayedFolders = 1}}},
              {.message = "cache: partly removed; 1 folder stayed: Device or resource busy.", .isWarning = true}},
             // A walk stopped part-way: everything that stands is counted.
             {{.freed = 1'000'000,
               .failures = {{.path = "/home/u/proj", .reason = "It changed while it was being removed; try again",
                             .partly = true, .freed = 1'000'000, .stayedFiles = 253, .stayedFolders = 11}}},
              {.message = "proj: 1 MB freed; 11 folders and 253 files stayed: It changed while it was being removed; "
                          "try again.",
               .isWarning = true}},
             {{.freed = 3'000'000,
               .failures = {{.path = "/a", .reason = "Permission denied", .partly = true, .freed = 1'000'000,
                             .stayedFiles = 1, .stayedFolders = 1},
                            {.path = "/b", .reason = "Busy", .partly = true, .freed = 2'000'000, .stayedFiles = 2},
                            {.path = "/c", .reason = "Busy", .partly = true, .freed = 0, .stayedFiles = 2}}},
              {.message = "Freed 3 MB. a: 1 MB freed; 1 folder and 1 file stayed: Permission denied. 2 more were only "
                          "partly removed.",
               .isWarning = true}},
         })
        EXPECT_EQ(StorageTexts::removalOutcome(c.report, "/home/u"), c.outcome) << c.outcome.message;
}

// Where things are: what is mounted inside a folder deleted for good and kept whole, named with
// home as "~"; what stayed of a folder whose name another item took meanwhile, under the name it
// stays under; and the item's name said once, not again in its reason.
TEST(StorageTexts, OutcomesSayWhereThingsAre) {
    struct Case { RemovalReport report; Outcome outcome; };
    using Mount = TreeRemoval::Mount;
    // No stayedFiles or stayedFolders are set, so the text stops after the amount freed. The
    // reason is not repeated either, because the sentence about the mount already gives it.
    const RemovalFailure build{.path = "/home/u/proj/build", .reason = "Another volume is mounted inside it",
                               .partly = true, .freed = 12'000};
    // Its leftAt path is the name the remains now stand under. The message splits it into the name
    // and the folder it is in, so the user can find what stayed.
    const RemovalFailure old{.path = "/home/u/Downloads/Old", .reason = "Permission denied", .partly = true,
                             .freed = 5'000'000, .stayedFiles = 3,
                             .leftAt = "/home/u/Downloads/Old (being deleted by Quillmere)"};
    // Mounts are described after the failures, and the noun follows what they are: folder, file,
    // or items when mixed. Of five mounts three are named and 5 - 3 = 2 are counted. Subvolumes
    // form a sentence of their own at the end, even when listed first. A mount alone is enough for
    // a warning, while a failure that is not marked partly, with nothing removed beside it, is an
    // error even when it has a leftAt.
    for (const auto& c : std::vector<Case>{
             {{.freed = 12'000, .failures = {build}, .mounts = {Mount{.path = "/home/u/proj/build/inner"}}},
              {.message = "build: 12 KB freed. ~/proj/build/inner is another volume's folder and was kept.", .isWarning = true}},
             // The folders above what is mounted stay with it, which is why they stay.
             {{.freed = 12'000,
               .failures = {{.path = "/home/u/proj/build", .reason = "Another volume is mounted inside it", .partly = true,
                             .freed = 12'000, .stayedFolders = 2}},
               .mounts = {Mount{.path = "/home/u/proj/build/sub/inner"}}},
              {.message = "build: 12 KB freed; 2 folders stayed. ~/proj/build/sub/inner is another volume's folder and "
                          "was kept.",
               .isWarning = true}},
             // The chosen folder held nothing else, or was itself where a volume is mounted.
             {{.mounts = {Mount{.path = "/home/u/proj/build/inner"}}},
              {.message = "~/proj/build/inner is another volume's folder and was kept.", .isWarning = true}},
             {{.freed = 12'000, .failures = {build},
               .mounts = {Mount{.path = "/home/u/proj/build/notes.txt", .folder = false}}},
              {.message = "build: 12 KB freed. ~/proj/build/notes.txt is another volume's file and was kept.",
               .isWarning = true}},
             // Every mount kept is named, up to three; past that they are counted.
             {{.removed = {"/home/u/a"}, .freed = 20'000'000, .failures = {build},
               .mounts = {Mount{.path = "/home/u/proj/build/inner"}, Mount{.path = "/srv/x/deep"}}},
              {.message = "Freed 20 MB. build: 12 KB freed. ~/proj/build/inner and /srv/x/deep are other volumes' "
                          "folders and were kept.",
               .isWarning = true}},
             {{.mounts = {Mount{.path = "/home/u/b/1"}, Mount{.path = "/home/u/b/2", .folder = false},
                          Mount{.path = "/home/u/b/3"}, Mount{.path = "/home/u/b/4"}, Mount{.path = "/home/u/b/5"}}},
              {.message = "~/b/1, ~/b/2, ~/b/3 and 2 more are other volumes' items and were kept.", .isWarning = true}},
             {{.freed = 5'000'000, .failures = {old}},
              {.message = "Old: 5 MB freed; 3 files stayed: Permission denied; what stayed is now \u201COld "
                          "(being deleted by Quillmere)\u201D in ~/Downloads.",
               .isWarning = true}},
             // What stayed beside the item, directly in the home folder, is said to be there.
             {{.failures = {{.path = "/home/u/proj", .reason = "Permission denied",
                             .leftAt = "/home/u/proj (being deleted by Quillmere)"}}},
              {.message = "1 couldn't be removed (proj: Permission denied; what stayed is now \u201Cproj (being deleted "
                          "by Quillmere)\u201D in your home folder).",
               .isError = true}},
             {{.failures = {{.path = "/home/u/Downloads/Old", .reason = "Permission denied",
                             .leftAt = "/home/u/Downloads/Old (being deleted by Quillmere)"}}},
              {.message = "1 couldn't be removed (Old: Permission denied; what stayed is now \u201COld (being deleted by "
                          "Quillmere)\u201D in ~/Downloads).",
               .isError = true}},
             {{.failures = {{.path = "/home/u/Downloads/fonts.tar.xz", .reason = "Changed since it was listed"}}},
              {.message = "1 couldn't be removed (fonts.tar.xz: Changed since it was listed).", .isError = true}},
             // Asked again of an item a kill cut short: its remains are where the deletion left them.
             {{.failures = {{.path = "/home/u/Downloads/Old", .reason = "An earlier deletion of it was cut short",
                             .leftAt = "/home/u/Downloads/Old (being deleted by Quillmere)"}}},
              {.message = "1 couldn't be removed (Old: An earlier deletion of it was cut short; what stayed is now "
                          "\u201COld (being deleted by Quillmere)\u201D in ~/Downloads).",
               .isError = true}},
             // Stopped as the program quit: what went is said, what stayed was not counted.
             {{.freed = 5'000'000,
               .failures = {{.path = "/home/u/Downloads/Old", .reason = "The removal was stopped part-way; the rest of it "
                             "stayed", .partly = true, .freed = 5'000'000, .stopped = true},
                            {.path = "/home/u/Downloads/b.iso", .reason = "The removal was stopped before it got to it",
                             .stopped = true}}},
              {.message = "Old: 5 MB freed; the removal was stopped there, and the rest of it stayed. 1 couldn't be "
                          "removed (b.iso: The removal was stopped before it got to it).",
               .isWarning = true}},
             // No unmount frees a btrfs subvolume: what does is said instead.
             {{.freed = 12'000, .failures = {build},
               .mounts = {Mount{.path = "/home/u/Btr/w3/inner", .subvolume = true}, Mount{.path = "/home/u/proj/build/inner"}}},
              {.message = "build: 12 KB freed. ~/proj/build/inner is another volume's folder and was kept. ~/Btr/w3/inner "
                          "is a btrfs subvolume and was kept: \u201Csudo btrfs subvolume delete\u201D removes it, and so "
                          "does Delete Immediately once it is empty.",
               .isWarning = true}},
             {{.mounts = {Mount{.path = "/home/u/Btr/a", .subvolume = true}, Mount{.path = "/home/u/Btr/b", .subvolume = true}}},
              {.message = "~/Btr/a and ~/Btr/b are btrfs subvolumes and were kept: \u201Csudo btrfs subvolume "
                          "delete\u201D removes them, and so does Delete Immediately once they are empty.",
               .isWarning = true}},
         })
        EXPECT_EQ(StorageTexts::removalOutcome(c.report, "/home/u"), c.outcome) << c.outcome.message;

    // A Trash holding a mount point that travelled there with its folder is not emptied, and says so.
    using Report = StorageCleaner::EmptyReport;
    // The mount lies below the kept item named next, and that is how the message can tie the two
    // together: "build" is the item to name and build/inner the place to unmount.
    const std::vector<Mount> inTrash{{.path = "/home/u/.local/share/Trash/files/build/inner"}};
    // Holds the top-level items that stayed in the Trash, not the mounts inside them.
    const std::vector<std::string> holding{"/home/u/.local/share/Trash/files/build"};
    EXPECT_EQ(StorageTexts::emptyTrashOutcome(Report{.freed = 12'000, .mounts = inTrash, .keptItems = holding}, "/home/u"),
              (Outcome{.message = "Freed 12 KB from the Trash. \u201C" "build\u201D stayed in the Trash: another volume is "
                                  "mounted inside it at ~/.local/share/Trash/files/build/inner. Unmount it, then empty the "
                                  "Trash again.",
                       .isWarning = true}));
    // With two items the whole sentence turns plural, from "volumes are" to "Unmount them".
    // Nothing was freed here, so no amount is mentioned.
    EXPECT_EQ(StorageTexts::emptyTrashOutcome(
                  Report{.mounts = {inTrash.front(), {.path = "/home/u/.local/share/Trash/files/old/x"}},
                         .keptItems = {holding.front(), "/home/u/.local/share/Trash/files/old"}},
                  "/home/u"),
              (Outcome{.message = "\u201C" "build\u201D and \u201Cold\u201D stayed in the Trash: other volumes are "
                                  "mounted inside them at ~/.local/share/Trash/files/build/inner and "
                                  "~/.local/share/Trash/files/old/x. Unmount them, then empty the Trash again.",
                       .isWarning = true}));
    // A btrfs subvolume another program moved into the Trash: no unmount frees it.
    EXPECT_EQ(StorageTexts::emptyTrashOutcome(
                  Report{.freed = 12'000,
                         .mounts = {inTrash.front(), {.path = "/home/u/.local/share/Trash/files/w3/inner", .subvolume = true}},
                         .keptItems = {holding.front(), "/home/u/.local/share/Trash/files/w3"}},
                  "/home/u"),
              (Outcome{.message = "Freed 12 KB from the Trash. \u201C" "build\u201D stayed in the Trash: another volume is "
                                  "mounted inside it at ~/.local/share/Trash/files/build/inner. Unmount it, then empty the "
                                  "Trash again. \u201Cw3\u201D stayed in the Trash: it holds a btrfs subvolume at "
                                  "~/.local/share/Trash/files/w3/inner. Empty it, or delete it with \u201Csudo btrfs "
                                  "subvolume delete\u201D, then empty the Trash again.",
                       .isWarning = true}));
}

// What removals and emptyings under way at a quit did, said once at the next start: warned of
// when any left something to see to, offering to empty the Trash when any moved something there.
// Gathered over several quits (no page was shown in between), it says so rather than "last".
TEST(StorageTexts, WhatRemovalsDidAtTheLastQuitIsSaidInOne) {
    // These four messages are reused whole in the expected texts: unshownOutcome puts a sentence
    // in front and joins them in order without rewording them.
    const Outcome stopped{.message = "Old: 5 MB freed; the removal was stopped there, and the rest of it stayed.",
                          .isWarning = true};
    const Outcome trashed{.message = "Moved 2 MB to the Trash \u2014 empty it to reclaim the space.", .offersEmptyTrash = true};
    const Outcome failed{.message = "1 couldn't be removed (b.iso: Permission denied).", .isError = true};
    const Outcome emptied{.message = "Emptying the Trash was stopped part-way, and 1 item stayed in it. Freed 3 MB from "
                                     "the Trash.",
                          .isWarning = true};
    using U = StorageTexts::Unshown;
    struct Case {
        // Each entry holds an outcome, then whether it came from emptying the Trash rather than
        // from a removal, then a text that tells one quit from another.
        std::vector<U> kept;
        Outcome said;
    };
    // Entries that share the last text belong to one quit and give "last quit", while "A" beside
    // "B" gives "quit earlier". The opening names a removal, several removals, the emptying, or a
    // mix. An error stays an error only when it stands alone: beside the successful move to the
    // Trash it becomes a warning, and the offer to empty the Trash is carried over from that move.
    for (const auto& c : std::vector<Case>{
             {{{stopped, false, "A"}},
              {.message = "When Quillmere last quit, a removal was under way. " + stopped.message, .isWarning = true}},
             {{{trashed, false, "A"}, {failed, false, "A"}},
              {.message = "When Quillmere last quit, removals were under way. " + trashed.message + " " + failed.message,
               .isWarning = true,
               .offersEmptyTrash = true}},
             {{{failed, false, "A"}},
              {.message = "When Quillmere last quit, a removal was under way. " + failed.message, .isError = true}},
             {{{emptied, true, "A"}},
              {.message = "When Quillmere last quit, the Trash was being emptied. " + emptied.message, .isWarning = true}},
             {{{trashed, false, "A"}, {emptied, true, "A"}},
              {.message = "When Quillmere last quit, a removal was under way and the Trash was being emptied. " +
                          trashed.message + " " + emptied.message,
               .isWarning = true,
               .offersEmptyTrash = true}},
             {{{stopped, false, "A"}, {failed, false, "B"}},
              {.message = "When Quillmere quit earlier, removals were under way. " + stopped.message + " " + failed.message,
               .isWarning = true}},
             {{{emptied, true, ""}, {emptied, true, "B"}},
              {.message = "When Quillmere quit earlier, the Trash was being emptied. " + emptied.message + " " +
                          emptied.message,
               .isWarning = true}},
         })
        EXPECT_EQ(StorageTexts::unshownOutcome(c.kept), c.said) << c.said.message;
}

// Whatever the reason a removal or a Trash gives, a sentence built around it ends with one full
// stop: a refusal's own (a sentence of its own) never doubles it.
TEST(StorageTexts, NoTextDoublesItsClosingPunctuation) {
    using RemovalErrors::Mark;
    const Env env = Env::make("/home/u");
    // Mixes the two sources of reasons: refusals from verdict, which may be whole sentences with
    // their own full stop, and texts made from error numbers, some with extra detail about the
    // item. Every sentence shape below has to work with both. A new kind of reason should be added
    // here too.
    const std::vector<std::string> reasons{
        StorageCleaner::verdict("relative/x", env).reason,
        StorageCleaner::verdict("/etc/passwd", env).reason,
        StorageCleaner::verdict("/home/u/.bashrc", env).reason,
        RemovalErrors::text(ESTALE),
        RemovalErrors::text(EXDEV),
        RemovalErrors::text(ENOSPC),
        RemovalErrors::text(EPERM, {.folderIntoFuseTrash = true}),
        RemovalErrors::text(EPERM, {.item = Mark::immutable}),
        RemovalErrors::text(EPERM, {.inside = Mark::appendOnly}),
    };
    // Checks the end of the message and then searches all of it, since a reason can land in the
    // middle: before a closing bracket, before a semicolon, or before another sentence. Each of
    // those places would show a leftover full stop as ".)", ".;" or "..".
    auto check = [](const Outcome& outcome) {
        const std::string& text = outcome.message;
        EXPECT_TRUE(text.ends_with('.') && !text.ends_with("..") && !text.ends_with(").).")) << text;
        EXPECT_EQ(text.find(".)"), std::string::npos) << text;
        EXPECT_EQ(text.find(".."), std::string::npos) << text;
        EXPECT_EQ(text.find(".;"), std::string::npos) << text;
    };
    // Each reason goes through four shapes: in brackets, in brackets with the place of the remains
    // after it, after the counts of a partly removed folder, and in the sentence about a Trash
    // that could not be emptied.
    for (const auto& reason : reasons) {
        // An empty reason would pass the punctuation checks without testing anything, so it ends
        // the test at once.
        ASSERT_FALSE(reason.empty());
        const RemovalFailure failure{.path = "/home/u/a", .reason = reason};
        check(StorageTexts::removalOutcome({.failures = {failure}}, env.home));
        check(StorageTexts::removalOutcome({.failures = {{.path = "/home/u/a", .reason = reason, .leftAt = "/home/u/b"}}},
                                           env.home));
        check(StorageTexts::removalOutcome(
                  {.freed = 1, .failures = {{.path = "/home/u/a", .reason = reason, .partly = true, .stayedFiles = 1}}},
                  env.home));
        check(StorageTexts::emptyTrashOutcome({.failures = {failure}}, env.home));
    }
}

TEST(StorageTexts, CommandDialogAndOutcome) {
    const CleanupCommand brew{.title = "Clean Up Homebrew", .detail = "Removes old versions."};
    // The second argument says whether the tool is installed. The title becomes the question and
    // the detail its text, unchanged.
    const auto installed = StorageTexts::command(brew, true);
    EXPECT_EQ(installed.style, ConfirmStyle::warning);
    EXPECT_EQ(installed.message, "Clean Up Homebrew?");
    EXPECT_EQ(installed.informative, "Removes old versions.");
    EXPECT_EQ(installed.buttons,
              (std::vector<ConfirmButton>{{.title = "Run"}, {.title = "Cancel", .cancel = true}}));
    const auto missing = StorageTexts::command(brew, false);
    EXPECT_EQ(missing.informative, "Removes old versions.\n\nThe tool isn't installed on this computer.");
    // A missing tool leaves the Run button in place but disabled, so the positions of the buttons
    // stay the same and Cancel keeps index 1.
    EXPECT_FALSE(missing.buttons[0].enabled);
    EXPECT_TRUE(missing.buttons[1].enabled);

    // The output already ends with a full stop and is used as it stands after the title. On
    // failure, "failed" goes between the two and the outcome is marked as an error.
    EXPECT_EQ(StorageTexts::commandOutcome(brew, {.success = true, .output = "Done."}),
              (Outcome{.message = "Clean Up Homebrew: Done."}));
    EXPECT_EQ(StorageTexts::commandOutcome(brew, {.success = false, .output = "Timed out."}),
              (Outcome{.message = "Clean Up Homebrew failed: Timed out.", .isError = true}));
}

TEST(StorageTexts, EmptyTrashDialogAndOutcome) {
    // The argument is the number of bytes that would be erased, and it is named when it is known
    // to be more than zero.
    const auto known = StorageTexts::emptyTrash(3'000'000);
    EXPECT_EQ(known.message, "Empty the Trash?");
    EXPECT_EQ(known.informative, "3 MB will be erased for good. This can't be undone.");
    EXPECT_EQ(known.buttons, (std::vector<ConfirmButton>{{.title = "Empty Trash", .destructive = true},
                                                         {.title = "Cancel", .cancel = true}}));
    // With 0 the text speaks of everything in the Trash and does not claim that 0 bytes will be
    // erased.
    EXPECT_EQ(StorageTexts::emptyTrash(0).informative,
              "Everything in the Trash will be erased for good. This can't be undone.");

    using Report = StorageCleaner::EmptyReport;
    // A report without failures, kept items or a stop counts as a full success and sets no flag.
    // The amount is added only when it is above zero, as the empty report that follows shows.
    EXPECT_EQ(StorageTexts::emptyTrashOutcome(Report{.freed = 3'000'000}, "/home/u"),
              (Outcome{.message = "Emptied the Trash and freed 3 MB."}));
    EXPECT_EQ(StorageTexts::emptyTrashOutcome(Report{}, "/home/u"), (Outcome{.message = "Emptied the Trash."}));
    // Stopped as the program quit: how many items stayed, and what went before is still told.
    EXPECT_EQ(StorageTexts::emptyTrashOutcome(Report{.freed = 3'000'000, .stopped = true, .stayedItems = 69'000}, "/home/u"),
              (Outcome{.message = "Emptying the Trash was stopped part-way, and 69000 items stayed in it. Freed 3 MB "
                                  "from the Trash.",
                       .isWarning = true}));
    // The count decides between "item" and "items", and is printed without separators, as in the
    // 69000 of the case before. With nothing freed, the closing sentence about the amount is left
    // out.
    EXPECT_EQ(StorageTexts::emptyTrashOutcome(Report{.stopped = true, .stayedItems = 1}, "/home/u"),
              (Outcome{.message = "Emptying the Trash was stopped part-way, and 1 item stayed in it.", .isWarning = true}));
    // A count of 0 drops the clause about what stayed, so the message does not say that no items
    // did.
    EXPECT_EQ(StorageTexts::emptyTrashOutcome(Report{.stopped = true}, "/home/u"),
              (Outcome{.message = "Emptying the Trash was stopped part-way.", .isWarning = true}));
    // Each Trash that could not be emptied is named by its volume; what the others freed is still told.
    EXPECT_EQ(StorageTexts::emptyTrashOutcome(
                  Report{.freed = 3'000'000,
                         .failures = {{.path = "/media/u/stick/.Trash-1000", .reason = "Read-only file system"},
                                      {.path = "/home/u/mnt/.Trash-1000", .reason = "Permission denied"}}},
                  "/home/u"),
              (Outcome{.message = "Couldn't empty the Trash on /media/u/stick: Read-only file system. Couldn't empty "
                                  "the Trash on ~/mnt: Permission denied. Freed 3 MB from the Trash.",
                       .isError = true}));
    // The home Trash is not named by a volume, unlike those before it, where the last path
    // component is cut off: /media/u/stick/.Trash-1000 is shown as /media/u/stick.
    EXPECT_EQ(StorageTexts::emptyTrashOutcome(
                  Report{.failures = {{.path = "/home/u/.local/share/Trash", .reason = "Permission denied"}}}, "/home/u"),
              (Outcome{.message = "Couldn't empty the Trash: Permission denied.", .isError = true}));
    // What a failure kept is named after why; what a mount kept is named with what would let it go.
    EXPECT_EQ(StorageTexts::emptyTrashOutcome(
                  Report{.failures = {{.path = "/home/u/.local/share/Trash", .reason = "Permission denied"}},
                         .mounts = {{.path = "/home/u/.local/share/Trash/files/build/inner"}},
                         .keptItems = {"/home/u/.local/share/Trash/files/stuck", "/home/u/.local/share/Trash/files/build"}},
                  "/home/u"),
              (Outcome{.message = "Couldn't empty the Trash: Permission denied. \u201Cstuck\u201D stayed in the Trash. "
                                  "\u201C" "build\u201D stayed in the Trash: another volume is mounted inside it at "
                                  "~/.local/share/Trash/files/build/inner. Unmount it, then empty the Trash again.",
                       .isError = true}));
    // A Trash on a volume of its own holding an immutable file and a folder with a mount inside:
    // each item is named once, in short sentences that end with what to do.
    const std::string ext = "/home/u/Ext/.Trash-0";
    // A mount path begins with the path of w3, so w3 is explained by the mount, while keepme has
    // none below it and is put down to the failure. The order is fixed: why it failed, what that
    // kept, what was freed, and last what a mount kept. The Trash of user id 0 is likewise cut
    // from the path, which leaves ~/Ext.
    EXPECT_EQ(StorageTexts::emptyTrashOutcome(
                  Report{.freed = 1'000'000,
                         .failures = {{.path = ext, .reason = RemovalErrors::text(EPERM, {.inside = RemovalErrors::Mark::immutable})}},
                         .mounts = {{.path = ext + "/files/w3/sub"}},
                         .keptItems = {ext + "/files/keepme", ext + "/files/w3"}},
                  "/home/u"),
              (Outcome{.message = "Couldn't empty the Trash on ~/Ext: Something in it is immutable and can't be deleted; "
                                  "an administrator can clear that with chattr -i. \u201Ckeepme\u201D stayed in the Trash. "
                                  "Freed 1 MB from the Trash. \u201Cw3\u201D stayed in the Trash: another volume is "
                                  "mounted inside it at ~/Ext/.Trash-0/files/w3/sub. Unmount it, then empty the Trash again.",
                       .isError = true}));
    // A volume that didn't answer is named, never said to be emptied.
    struct Case {
        // Every case in this table is expected to be an error, even where other Trashes were
        // emptied and freed something, so only the message varies.
        Report report;
        std::string message;
    };
    // One volume is told in the singular and several are joined by commas with "and" before the
    // last; three are still all named. When a Trash also failed, its failure comes first, then the
    // silent volumes, then the amount freed. A silent volume has no reason to give, so the text
    // says what to do instead.
    for (const auto& c : std::vector<Case>{
             {{.freed = 102'000, .unreached = {"/home/u/mnt/box"}},
              "The volume at ~/mnt/box didn't answer, so its Trash stays as it was. Empty the Trash again once it "
              "answers. Freed 102 KB from the Trash."},
             {{.unreached = {"/home/u/mnt/box", "/media/u/nas"}},
              "The volumes at ~/mnt/box and /media/u/nas didn't answer, so their Trashes stay as they were. Empty the "
              "Trash again once they answer."},
             {{.unreached = {"/home/u/a", "/home/u/b", "/mnt/c"}},
              "The volumes at ~/a, ~/b and /mnt/c didn't answer, so their Trashes stay as they were. Empty the Trash "
              "again once they answer."},
             {{.freed = 3'000'000,
               .failures = {{.path = "/media/u/stick/.Trash-1000", .reason = "Read-only file system"}},
               .unreached = {"/home/u/mnt/box"}},
              "Couldn't empty the Trash on /media/u/stick: Read-only file system. The volume at ~/mnt/box didn't "
              "answer, so its Trash stays as it was. Empty the Trash again once it answers. Freed 3 MB from the "
              "Trash."},
         })
        EXPECT_EQ(StorageTexts::emptyTrashOutcome(c.report, "/home/u"), (Outcome{.message = c.message, .isError = true}))
            << c.message;
}

TEST(StorageTab, LabelsAreTheOnlyNames) {
    EXPECT_EQ(storageTabFromString("Large Files"), StorageTab::files);
    // Goes through the whole list of tabs, so a tab added to allStorageTabs whose label cannot be
    // read back fails here without a new case.
    for (StorageTab tab : allStorageTabs) EXPECT_EQ(storageTabFromString(toString(tab)), tab);
    // The match is exact: other case, a shortened label, an empty text and a trailing space are
    // each refused with nullopt rather than mapped to some default tab. Changing a label therefore
    // also changes which stored or typed text is accepted.
    for (const char* other : {"files", "large files", "overview", "", "Explorer "})
        EXPECT_EQ(storageTabFromString(other), std::nullopt) << other;
}
