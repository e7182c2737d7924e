/*
 * Words the questions asked before files are removed, the Trash is emptied or a cleanup command is
 * run, and turns the reports that come back into one message with error and warning flags. The
 * functions keep no state: each builds its text from its arguments. A question's buttons are
 * answered by position, so `removal` and `removesPermanently` have to agree on their order. The
 * report functions collect short pieces in a list and join them at the end, and the order of the
 * pushes is the order the user reads. Names and paths pass through `shown` or displaySafe before
 * they enter a sentence.
 */
#include "App/Storage/StorageTexts.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/Linux/RemovalErrors.h"
#include "Storage/StorageModels.h"
#include "Utilities/Formatters.h"
#include "Utilities/HomePath.h"
#include "Utilities/NameList.h"
#include "Utilities/UTF8.h"

namespace quillmere::StorageTexts {

namespace {

constexpr size_t kPreviewLines = 5;

std::string size(uint64_t bytes) { return Formatters::storage(bytes); }

// Names come from the disk: a newline or a direction override would garble the sentence.
std::string shown(std::string_view name) { return UTF8::displaySafe(name); }

// At most kPreviewLines bullets, then a count of the rest: seven items give five lines and "…and 2
// more". No line break follows the last line, so callers put their own around it.
std::string preview(const std::vector<Removable>& items) {
    std::string out;
    for (size_t i = 0; i < std::min(items.size(), kPreviewLines); ++i) {
        if (i > 0) out += "\n";
        out += "\u2022 " + shown(items[i].name) + " \u2014 " + size(items[i].bytes);
    }
    if (items.size() > kPreviewLines) out += fmt::format("\n\u2026and {} more", items.size() - kPreviewLines);
    return out;
}

std::string subject(const std::vector<Removable>& items) {
    // Only a single item is named; any other number, 0 included, is given as a count.
    if (items.size() == 1) return "\u201C" + shown(items.front().name) + "\u201D";
    return fmt::format("{} items", items.size());
}

ConfirmButton cancelButton() { return {.title = "Cancel", .cancel = true}; }

// Limit handed to NameList::joined for mount paths and for items that stayed in a Trash.
constexpr size_t kNamed = 3;

// The last component of a path between curly quotation marks.
std::string quoted(const std::string& path) { return "\u201C" + shown(StoragePath::lastComponent(path)) + "\u201D"; }

// A path as the user knows it, home written as "~".
std::string place(const std::string& path, const std::string& home) { return shown(HomePath::abbreviated(path, home)); }

// A folder named where a sentence says something is in it: the home folder by name.
std::string inFolder(const std::string& folder, const std::string& home) {
    return HomePath::abbreviated(folder, home) == "~" ? std::string("your home folder") : place(folder, home);
}

// A reason as a clause of a longer sentence: the refusals are sentences of their own, whose full
// stop would double the sentence's own.
std::string clause(std::string reason) {
    // Takes off one full stop at most. A reason ending in two or more is left alone, so an
    // ellipsis written with dots survives.
    if (reason.ends_with('.') && !reason.ends_with("..")) reason.pop_back();
    return reason;
}

// How many of a kind: "1 folder", "253 files".
std::string counted(int64_t count, const char* noun) { return fmt::format("{} {}{}", count, noun, count == 1 ? "" : "s"); }

// What stayed of a folder deleted part-way: "50 files", "1 folder", "11 folders and 253 files".
std::string stayed(const RemovalFailure& failure) {
    std::vector<std::string> parts;
    // A count of 0 is left out, so one folder reads "1 folder" and not "1 folder and 0 files".
    // With both at 0 there is nothing to join, which is why removalOutcome checks their sum before
    // it calls this.
    if (failure.stayedFolders > 0) parts.push_back(counted(failure.stayedFolders, "folder"));
    if (failure.stayedFiles > 0) parts.push_back(counted(failure.stayedFiles, "file"));
    return NameList::joined(parts);
}

// The paths of what is mounted, the first few named, with home as "~".
std::string mountPaths(const std::vector<TreeRemoval::Mount>& mounts, const std::string& home) {
    std::vector<std::string> paths;
    for (const auto& mount : mounts) paths.push_back(place(mount.path, home));
    return NameList::joined(paths, kNamed, "", "");
}

// The btrfs subvolumes among what was kept, and the rest: an unmount frees only the rest.
std::pair<std::vector<TreeRemoval::Mount>, std::vector<TreeRemoval::Mount>> subvolumesApart(
    const std::vector<TreeRemoval::Mount>& mounts) {
    std::pair<std::vector<TreeRemoval::Mount>, std::vector<TreeRemoval::Mount>> out;
    // Subvolumes go first in the pair and the rest second, each in the order given. The callers
    // unpack by position, so swapping the two would give the unmount advice to subvolumes.
    for (const auto& mount : mounts) (mount.subvolume ? out.first : out.second).push_back(mount);
    return out;
}

// What is mounted inside what was removed and stayed whole: "~/proj/build/inner is another
// volume's folder and was kept".
std::string keptMounts(const std::vector<TreeRemoval::Mount>& kept, const std::string& home) {
    const auto [subvolumes, mounts] = subvolumesApart(kept);
    std::vector<std::string> said;
    if (mounts.size() == 1) {
        said.push_back(fmt::format("{} is another volume's {} and was kept", mountPaths(mounts, home),
                                   mounts.front().folder ? "folder" : "file"));
    } else if (!mounts.empty()) {
        const auto folders = std::count_if(mounts.begin(), mounts.end(), [](const auto& mount) { return mount.folder; });
        // Two folders and a file are "items"; "folders" or "files" is said only when all of them
        // are of that kind.
        const char* kind = folders == static_cast<long>(mounts.size()) ? "folders" : folders == 0 ? "files" : "items";
        said.push_back(fmt::format("{} are other volumes' {} and were kept", mountPaths(mounts, home), kind));
    }
    // A delete goes into no subvolume, and takes one only when it is empty.
    if (!subvolumes.empty()) {
        const bool one = subvolumes.size() == 1;
        said.push_back(fmt::format("{} {} and {} kept: {}", mountPaths(subvolumes, home),
                                   one ? "is a btrfs subvolume" : "are btrfs subvolumes", one ? "was" : "were",
                                   RemovalErrors::subvolumeRemovedBy("Delete Immediately")));
    }
    // Up to two pieces, joined without a final full stop, because removalOutcome adds that one
    // when it joins its own parts.
    return fmt::format("{}", fmt::join(said, ". "));
}

// Where a Trash is, after "the Trash": on the volume whose top folder holds it (".Trash-1000",
// ".Trash/1000"); the home Trash is the Trash.
std::string trashOn(const std::string& trash, const std::string& home) {
    const std::string parent = StoragePath::parent(trash);
    // "/mnt/usb/.Trash-1000" is named by its own last component, so its parent "/mnt/usb" is the
    // volume. In "/mnt/usb/.Trash/1000" the last component is just "1000", so the next line looks
    // at the parent and goes up one folder more. The text starts with a space because it is glued
    // straight onto "the Trash".
    if (StoragePath::lastComponent(trash).starts_with(".Trash-")) return " on " + place(parent, home);
    if (StoragePath::lastComponent(parent) == ".Trash") return " on " + place(StoragePath::parent(parent), home);
    return {};
}

// Where what stayed of an item stands when its name was taken while it was being deleted.
std::string leftAt(const RemovalFailure& failure, const std::string& home) {
    // Needs a `leftAt` that isn't empty, which both callers check: its last component is the new
    // name and its parent the folder to look in.
    return fmt::format("what stayed is now \u201C{}\u201D in {}", shown(StoragePath::lastComponent(failure.leftAt)),
                       inFolder(StoragePath::parent(failure.leftAt), home));
}

} // namespace

// Builds one of two questions. When every item already lies in a Trash, moving there makes no
// sense and the only choice is to delete for good; otherwise both ways are offered, with a note on
// those already in the Trash. removesPermanently reads the answer with the help of `allInTrash`,
// so the question has to be kept until the user has answered.
RemovalQuestion removal(const std::vector<Removable>& items, const std::vector<bool>& inTrash) {
    uint64_t total = 0;
    size_t trashed = 0;
    bool allSafe = true;
    for (size_t i = 0; i < items.size(); ++i) {
        total += items[i].bytes;
        // One item that isn't safe turns the whole question into a warning and changes its advice.
        allSafe = allSafe && items[i].safe;
        // `inTrash` is matched to `items` by index; where it is shorter, the items past its end
        // count as not in the Trash.
        if (i < inTrash.size() && inTrash[i]) ++trashed;
    }
    RemovalQuestion question;
    // Without the test for empty, no items at all would count as all in the Trash, since 0 equals
    // 0.
    question.allInTrash = !items.empty() && trashed == items.size();
    ConfirmRequest& request = question.request;
    request.style = allSafe ? ConfirmStyle::informational : ConfirmStyle::warning;
    if (question.allInTrash) {
        request.message = "Delete " + subject(items) + " permanently?";
        request.informative = size(total) + " will be erased from the Trash. This can't be undone.\n\n" + preview(items);
        // Deleting is button 0 here, while in the other question button 0 is the move to the
        // Trash. A change of order has to be made in removesPermanently too.
        request.buttons = {{.title = "Delete Permanently", .destructive = true}, cancelButton()};
        return question;
    }
    request.message = "Remove " + subject(items) + "?";
    request.informative = size(total) + ". " +
                          (allSafe ? "These are regenerated automatically when needed."
                                   : "Review them first: some may not be easy to recreate.") +
                          "\n\n" + preview(items) +
                          "\n\nMove to Trash keeps them recoverable, but the space only comes back once you empty "
                          "the Trash.";
    // Some but not all items are in the Trash here, as the case of all of them has returned above.
    // The note matters because the two buttons treat these items differently from the others.
    if (trashed == 1)
        request.informative += "\n\n1 of these is already in the Trash: Move to Trash leaves it there, Delete "
                               "Immediately erases it for good.";
    else if (trashed > 1)
        request.informative += fmt::format("\n\n{} of these are already in the Trash: Move to Trash leaves them "
                                           "there, Delete Immediately erases them for good.",
                                           trashed);
    request.buttons = {{.title = "Move to Trash"}, {.title = "Delete Immediately", .destructive = true}, cancelButton()};
    return question;
}

RemovalQuestion removal(const std::vector<Removable>& items, const Trash::Trashes& trashes) {
    std::vector<bool> inTrash;
    // One answer for each item, in the same order, since the other overload pairs them by index.
    for (const auto& item : items) inTrash.push_back(trashes.holdsTrashedItem(item.path));
    return removal(items, inTrash);
}

std::optional<bool> removesPermanently(const RemovalQuestion& question, std::optional<size_t> answer) {
    if (!answer) return std::nullopt;
    // Button 0 is the delete when everything is in the Trash, and any other button is Cancel. In
    // the usual question 0 gives false (to the Trash), 1 gives true (for good) and 2, the Cancel
    // button, gives no value. A question closed without an answer also gives none, so callers must
    // not read an absent value as false.
    if (question.allInTrash) return *answer == 0 ? std::optional<bool>(true) : std::nullopt;
    if (*answer == 0) return false;
    if (*answer == 1) return true;
    return std::nullopt;
}

// Tells first what was freed or moved, then what was already in the Trash, what went only in part,
// what failed and what is mounted inside and was kept. Of the partly removed and the failed items
// only the first is described, and the others are counted, so the message stays short however long
// the report is.
Outcome removalOutcome(const RemovalReport& report, const std::string& home) {
    // Both lists point into `report.failures`, which outlives them, and keep its order, so front()
    // is the first failure of its kind.
    std::vector<const RemovalFailure*> partly;
    std::vector<const RemovalFailure*> failed;
    for (const auto& failure : report.failures) (failure.partly ? partly : failed).push_back(&failure);

    // Each part is written without its closing full stop: the return joins them with ". " and adds
    // the last one.
    std::vector<std::string> parts;
    // A folder deleted part-way says what it freed itself; the total only adds when more freed.
    if (report.freed > 0 && !(partly.size() == 1 && partly.front()->freed == report.freed))
        parts.push_back("Freed " + size(report.freed));
    // Bytes moved are told if there are any. Failing that, an item is named only when it is the
    // sole one in `removed`, as front() could otherwise be one that was deleted outright; in the
    // remaining case the moved items are counted.
    if (report.trashed > 0)
        parts.push_back("Moved " + size(report.trashed) + " to the Trash \u2014 empty it to reclaim the space");
    // What went to the Trash held no space worth telling (a link): it went all the same.
    else if (report.trashedItems == 1 && report.removed.size() == 1)
        parts.push_back("Moved " + quoted(report.removed.front()) + " to the Trash");
    else if (report.trashedItems > 0)
        parts.push_back(fmt::format("Moved {} items to the Trash", report.trashedItems));
    // Has to stand before the parts below are added, since it asks whether anything was said so
    // far about what went. If the total was left to a folder deleted part-way and an empty item
    // went as well, this still gives "Removed 1 item".
    if (parts.empty() && !report.removed.empty())
        // Only empty items went: the byte totals say nothing, the count does.
        parts.push_back(fmt::format("Removed {} item{}", report.removed.size(), report.removed.size() == 1 ? "" : "s"));
    if (report.alreadyInTrash.size() == 1)
        parts.push_back(quoted(report.alreadyInTrash.front()) + " is already in the Trash");
    else if (report.alreadyInTrash.size() > 1)
        parts.push_back(fmt::format("{} items are already in the Trash", report.alreadyInTrash.size()));
    if (!partly.empty()) {
        const RemovalFailure& first = *partly.front();
        std::string said = fmt::format("{}: {}", shown(StoragePath::lastComponent(first.path)),
                                       first.freed > 0 ? size(first.freed) + " freed" : std::string("partly removed"));
        // Held only by what is mounted inside it, which is said below with where.
        const bool heldByMounts =
            (first.reason == RemovalErrors::text(EXDEV) || first.reason == StorageCleaner::kHeldBySubvolume) &&
            std::any_of(report.mounts.begin(), report.mounts.end(),
                        [&first](const TreeRemoval::Mount& mount) { return mount.path.starts_with(first.path + "/"); });
        // The reason is left out when mounts hold the folder, because keptMounts explains them at
        // the end of the message. That case is recognised by comparing the reason with the two
        // exact texts and by finding a mount below the folder, so those texts must stay the same
        // as the ones the removal reports. With nothing counted and no stop, only the freed size
        // or "partly removed" is said.
        if (first.stayedFiles + first.stayedFolders > 0)
            said += heldByMounts ? fmt::format("; {} stayed", stayed(first))
                                 : fmt::format("; {} stayed: {}", stayed(first), clause(first.reason));
        // What a stop left was not counted.
        else if (first.stopped)
            said += "; the removal was stopped there, and the rest of it stayed";
        // Added whatever was said about the counts, as the user needs the new name to find what is
        // left.
        if (!first.leftAt.empty()) said += "; " + leftAt(first, home);
        parts.push_back(std::move(said));
        // The first is described above, so three partly removed items read "2 more were" and two
        // read "1 more was".
        if (partly.size() > 1)
            parts.push_back(fmt::format("{} more {} only partly removed", partly.size() - 1,
                                        partly.size() == 2 ? "was" : "were"));
    }
    if (!failed.empty()) {
        const RemovalFailure& first = *failed.front();
        // The number covers all failures, while the name, the reason and any new place belong to
        // the first. They share one pair of brackets, as in "3 couldn't be removed (cache:
        // Permission denied)".
        parts.push_back(fmt::format("{} couldn't be removed ({}: {}{})", failed.size(),
                                    shown(StoragePath::lastComponent(first.path)), clause(first.reason),
                                    first.leftAt.empty() ? std::string() : "; " + leftAt(first, home)));
    }
    if (!report.mounts.empty()) parts.push_back(keptMounts(report.mounts, home));
    // Part of a folder going is a partial success, not an error; but what stayed is worth a look.
    const bool isError = report.removed.empty() && partly.empty() && !failed.empty();
    // An error means that nothing went, not even in part, and something failed. Any other failure,
    // or a mount that was kept, is a warning, so the two flags are never both set. Emptying the
    // Trash is offered for moved items without any bytes too.
    return {.message = parts.empty() ? "Nothing was removed." : fmt::format("{}.", fmt::join(parts, ". ")),
            .isError = isError,
            .isWarning = !isError && (!report.failures.empty() || !report.mounts.empty()),
            .offersEmptyTrash = report.trashed > 0 || report.trashedItems > 0};
}

std::string notReached(const Reached& what, const std::vector<UnreachedVolume>& volumes, const std::string& home) {
    // The same text as the file's own `place`, which this name hides here, with `home` already
    // filled in.
    auto place = [&home](const std::string& volume) { return UTF8::displaySafe(HomePath::abbreviated(volume, home)); };
    std::vector<std::string> silent;
    std::vector<std::string> sentences;
    for (const auto& volume : volumes) {
        // An empty error stands for a volume that gave no answer. Those are gathered for one
        // common sentence, while a volume with an error gets a sentence of its own that quotes it.
        if (volume.error.empty()) silent.push_back(place(volume.volume));
        else sentences.push_back(fmt::format("{} on {} couldn't be read: {}.", what.subject, place(volume.volume), volume.error));
    }
    // Inserted at the front, so the silent volumes come before those with an error. Singular or
    // plural follows the number of silent volumes alone: one silent and two with errors still
    // takes `what.one`.
    if (!silent.empty())
        sentences.insert(sentences.begin(), fmt::format("{}, so {} couldn't be reached.", didNotAnswer(silent),
                                                        silent.size() == 1 ? what.one : what.many));
    return fmt::format("{}", fmt::join(sentences, " "));
}

// Opens with a sentence on what was under way, then repeats the message of each outcome in the
// order given. Expects at least one entry, as the opening sentence is built from what they were
// doing.
Outcome unshownOutcome(const std::vector<Unshown>& kept) {
    std::set<std::string> quits;
    size_t removals = 0;
    bool emptying = false;
    for (const auto& one : kept) {
        // A set, so that two removals from the same quit count as one quit and read "last quit";
        // only different values give "quit earlier".
        quits.insert(one.quit);
        if (one.emptiesTrash) emptying = true;
        else ++removals;
    }
    std::vector<std::string> underWay;
    if (removals > 0) underWay.push_back(removals == 1 ? "a removal was under way" : "removals were under way");
    if (emptying) underWay.push_back("the Trash was being emptied");
    std::vector<std::string> sentences{fmt::format("When Quillmere {}, {}.", quits.size() > 1 ? "quit earlier" : "last quit",
                                                   NameList::joined(underWay))};
    // Starts as an error and is then combined with "and", so it stays one only if every outcome
    // was an error. One failure beside one success ends as a warning through `flagged`.
    Outcome out{.isError = !kept.empty()};
    bool flagged = false;
    for (const auto& one : kept) {
        const Outcome& outcome = one.outcome;
        sentences.push_back(outcome.message);
        out.isError = out.isError && outcome.isError;
        flagged = flagged || outcome.isError || outcome.isWarning;
        out.offersEmptyTrash = out.offersEmptyTrash || outcome.offersEmptyTrash;
    }
    out.message = fmt::format("{}", fmt::join(sentences, " "));
    out.isWarning = !out.isError && flagged;
    return out;
}

Outcome removalUnderWay(const std::vector<Removable>& items, bool permanently) {
    return {.message = (permanently ? "Deleting " + subject(items) : "Moving " + subject(items) + " to the Trash") + "\u2026",
            .working = true};
}

Outcome emptyingTrash() { return {.message = "Emptying the Trash\u2026", .working = true}; }

ConfirmRequest command(const CleanupCommand& command, bool installed) {
    ConfirmRequest request{.style = ConfirmStyle::warning, .message = command.title + "?", .informative = command.detail};
    if (!installed) request.informative += "\n\nThe tool isn't installed on this computer.";
    // A tool that isn't installed still gets its question, so the user can read why it can't run;
    // the Run button is there but disabled.
    request.buttons = {{.title = "Run", .enabled = installed}, cancelButton()};
    return request;
}

Outcome commandOutcome(const CleanupCommand& command, const StorageCleaner::CommandOutcome& result) {
    return {.message = command.title + (result.success ? ": " : " failed: ") + result.output,
            .isError = !result.success};
}

ConfirmRequest emptyTrash(uint64_t known) {
    ConfirmRequest request{.style = ConfirmStyle::warning, .message = "Empty the Trash?"};
    // With 0 there is no size to quote, so the text speaks of everything in the Trash and doesn't
    // claim that it is empty.
    request.informative = (known > 0 ? size(known) + " will be erased for good." : "Everything in the Trash will be erased for good.") +
                          std::string(" This can't be undone.");
    request.buttons = {{.title = "Empty Trash", .destructive = true}, cancelButton()};
    return request;
}

// Goes through the report in a fixed order: Trashes that failed, volumes that didn't answer, other
// items that stayed, a stop, then mounts and subvolumes with what the user can do about them.
// Unlike the parts in removalOutcome, these are whole sentences with their own full stop, joined
// by a space.
Outcome emptyTrashOutcome(const StorageCleaner::EmptyReport& report, const std::string& home) {
    std::vector<std::string> sentences;
    // What is mounted inside an item is said with what would let it go; every other item that
    // stayed is named once, with the reason its Trash gave.
    auto holdsMount = [&report](const std::string& item) {
        // The mount may lie below the item or be the item itself. The added "/" keeps an item
        // "disk" from claiming a mount inside "disk2".
        return std::any_of(report.mounts.begin(), report.mounts.end(), [&item](const TreeRemoval::Mount& mount) {
            return mount.path.starts_with(item + "/") || mount.path == item;
        });
    };
    auto stayedIn = [&](const std::string& trash) {
        std::vector<std::string> items;
        // Trashed items lie in the `files` folder of their Trash, so the prefix tells which Trash
        // an item belongs to. Those holding a mount are left for the sentences at the end, which
        // name them with the advice.
        for (const auto& item : report.keptItems)
            if (item.starts_with(trash + "/files/") && !holdsMount(item)) items.push_back(quoted(item));
        return items;
    };
    for (const auto& failure : report.failures) {
        // The reason loses its own full stop in `clause`, as the format ends the sentence with
        // one.
        sentences.push_back(fmt::format("Couldn't empty the Trash{}: {}.", trashOn(failure.path, home), clause(failure.reason)));
        const auto items = stayedIn(failure.path);
        if (!items.empty())
            sentences.push_back(fmt::format("{} stayed in the Trash.", NameList::joined(items, kNamed, "item", "items")));
    }
    if (!report.unreached.empty()) {
        std::vector<std::string> volumes;
        for (const auto& volume : report.unreached) volumes.push_back(place(volume, home));
        const bool one = volumes.size() == 1;
        // Three phrases have to agree in number: one volume gives "its Trash stays as it was" and
        // "once it answers", several give "their Trashes stay as they were" and "once they
        // answer".
        sentences.push_back(fmt::format("{}, so {} as {}. Empty the Trash again once {}.", didNotAnswer(volumes),
                                        one ? "its Trash stays" : "their Trashes stay", one ? "it was" : "they were",
                                        one ? "it answers" : "they answer"));
    }
    // Kept for no failure named above.
    std::vector<std::string> others;
    // Leaves out what was named with a failure above and what the mount sentences below will name,
    // so an item isn't listed here a second time.
    for (const auto& item : report.keptItems)
        if (!holdsMount(item) && std::none_of(report.failures.begin(), report.failures.end(), [&item](const auto& failure) {
                return item.starts_with(failure.path + "/files/");
            }))
            others.push_back(quoted(item));
    if (!others.empty())
        sentences.push_back(fmt::format("{} stayed in the Trash.", NameList::joined(others, kNamed, "item", "items")));
    // The count is added only when it is above 0; otherwise the sentence just says that the
    // emptying was stopped.
    if (report.stopped)
        sentences.push_back(report.stayedItems > 0
                                ? fmt::format("Emptying the Trash was stopped part-way, and {} stayed in it.",
                                              counted(report.stayedItems, "item"))
                                : std::string("Emptying the Trash was stopped part-way."));
    // The items holding each kind.
    auto holding = [&report](const std::vector<TreeRemoval::Mount>& mounts) {
        std::vector<std::string> items;
        // Goes by the kept items and not by the mounts, so an item with two mounts inside is named
        // once.
        for (const auto& item : report.keptItems)
            if (std::any_of(mounts.begin(), mounts.end(), [&item](const TreeRemoval::Mount& mount) {
                    return mount.path.starts_with(item + "/") || mount.path == item;
                }))
                items.push_back(quoted(item));
        return items;
    };
    auto named = [](const std::vector<std::string>& items) {
        // If no kept item matches the mounts, the sentence still needs a subject. The tests for
        // `items.size() <= 1` below count this case as singular to fit it.
        return items.empty() ? std::string("What holds it") : NameList::joined(items);
    };
    const auto [subvolumes, mounts] = subvolumesApart(report.mounts);
    // This block and the next add exactly one sentence each, and the freed size is later put in by
    // counting back from the end, one step for each kind present. With one failure, a mount and a
    // subvolume that is two steps, so it lands after the failure and before both pieces of advice.
    // A second push in either block would break that count.
    if (!mounts.empty()) {
        const auto items = holding(mounts);
        const bool oneMount = mounts.size() == 1;
        // Items and mounts are counted apart: two volumes inside one item read "other volumes are
        // mounted inside it", followed by "Unmount them".
        sentences.push_back(fmt::format("{} stayed in the Trash: {} mounted inside {} at {}. Unmount {}, then empty the "
                                        "Trash again.",
                                        named(items), oneMount ? "another volume is" : "other volumes are",
                                        items.size() <= 1 ? "it" : "them", mountPaths(mounts, home), oneMount ? "it" : "them"));
    }
    // No unmount frees a subvolume: it goes once it is empty, or by the tool that deletes one.
    if (!subvolumes.empty()) {
        const auto items = holding(subvolumes);
        const bool one = subvolumes.size() == 1;
        sentences.push_back(fmt::format("{} stayed in the Trash: {} {} at {}. {}.", named(items),
                                        items.size() <= 1 ? "it holds" : "they hold",
                                        one ? "a btrfs subvolume" : "btrfs subvolumes", mountPaths(subvolumes, home),
                                        RemovalErrors::subvolumeRemovedBy("emptying the Trash")));
    }
    // No sentence so far means that nothing was found to have stayed. This is the plain success,
    // with neither flag set, and the only way out that isn't a warning or an error.
    if (sentences.empty())
        return {.message = report.freed > 0 ? "Emptied the Trash and freed " + size(report.freed) + "."
                                            : "Emptied the Trash."};
    // What the other Trashes gave back is still worth knowing; what to do comes last.
    if (report.freed > 0) sentences.insert(sentences.end() - (mounts.empty() ? 0 : 1) - (subvolumes.empty() ? 0 : 1),
                                           "Freed " + size(report.freed) + " from the Trash.");
    // A Trash that failed or a volume that didn't answer makes it an error. Items kept for a mount
    // or a subvolume, or left by a stop, make it a warning, even when space was freed.
    const bool isError = !report.failures.empty() || !report.unreached.empty();
    return {.message = fmt::format("{}", fmt::join(sentences, " ")), .isError = isError, .isWarning = !isError};
}

} // namespace quillmere::StorageTexts
