/*
 * Turns the storage model's scan and application list into plain view data for the large-files
 * tab. A call to present chooses one of four bodies from the mode and from which data has arrived,
 * then fills the fields for that body. List modes pass through rows, the filter and
 * selectedRemovables; duplicates mode passes through duplicates and duplicateRemovables, which
 * share one capped run of groups. Selections are sets of paths matched against the current data on
 * each call, so a path that no longer matches a listed item adds nothing to the removals.
 */
#include "Features/Storage/Files/LargeFilesPresenter.h"

#include <algorithm>
#include <span>

#include "Features/Storage/Components/StorageFormat.h"
#include "Features/Storage/Files/FileListPresenter.h"
#include "Utilities/Formatters.h"

namespace quillmere::LargeFilesPresenter {

std::string_view explanation(FilesMode mode) {
    switch (mode) {
    case FilesMode::largest:
        return "The biggest files in your home folder, largest first. Show one in Files to check it before removing.";
    case FilesMode::old:
        return "Documents, media and archives over 20 MB that you haven't opened or changed in over a year.";
    case FilesMode::duplicates:
        return "Files with identical contents. Keep one copy of each set and remove the rest. The oldest copy is "
               "treated as the original.";
    case FilesMode::apps: return "Apps from Flatpak, ~/Applications and /opt, largest first.";
    }
    return {};
}

std::string_view emptyText(FilesMode mode) {
    switch (mode) {
    case FilesMode::largest: return "No large files found.";
    case FilesMode::old: return "No large files that look forgotten.";
    case FilesMode::duplicates: return kNoDuplicates;
    case FilesMode::apps: return "No applications found.";
    }
    return {};
}

namespace {
// The size check has to come first: the subtraction is unsigned and would wrap for a path shorter
// than four characters. The match is case-sensitive, so "Foo.APP" does not pass.
bool endsWithApp(const std::string& path) { return path.size() >= 4 && path.compare(path.size() - 4, 4, ".app") == 0; }
} // namespace

FileRowData row(const FileEntry& entry, FilesMode mode, std::string_view home, Date now) {
    const std::optional<Date> used = entry.lastUsed();
    std::string subtitle;
    if (mode != FilesMode::apps)
        subtitle = StorageFormat::abbreviated(entry.parent(), home);
    else if (used)
        subtitle = "Last opened " + StorageFormat::ago(used, now);
    else
        // Linux records no last-opened date, so "Never opened" would be said of every app.
        subtitle = StorageFormat::abbreviated(entry.parent(), home);
    // A package needs both the directory flag and the suffix, so a plain file called "notes.app"
    // is not one. The identity travels with the row so that removable() can hand it on when the
    // row is ticked.
    return FileRowData{.path = entry.path,
                       .name = entry.name,
                       .bytes = entry.bytes,
                       .kind = entry.kind,
                       .date = used,
                       .dateLabel = "Last opened",
                       .isDirectory = entry.isDirectory,
                       .isPackage = entry.isDirectory && endsWithApp(entry.path),
                       .subtitle = std::move(subtitle),
                       .safe = false,
                       .identity = entry.chosen()};
}

std::vector<FileRowData> rows(FilesMode mode, const std::optional<ScanResult>& scan,
                              const std::optional<std::vector<FileEntry>>& apps, std::string_view home, Date now,
                              const Removability& removable) {
    // Stays null for duplicates mode and for a scan or application list that has not arrived; both
    // cases give an empty result. Pointing at the model's vector avoids copying it before the rows
    // are built.
    const std::vector<FileEntry>* entries = nullptr;
    if (mode == FilesMode::largest && scan) entries = &scan->largest;
    if (mode == FilesMode::old && scan) entries = &scan->stale;
    if (mode == FilesMode::apps && apps) entries = &*apps;
    std::vector<FileRowData> out;
    if (!entries) return out;
    out.reserve(entries->size());
    for (const auto& entry : *entries) {
        out.push_back(row(entry, mode, home, now));
        // An empty function counts as permission for every path, and testing it first also avoids
        // calling it, which would throw std::bad_function_call.
        out.back().removable = !removable || removable(entry.path);
    }
    return out;
}

namespace {
// The groups that are both shown and removable from. Display and removal both go through this
// function, so a selected path that occurs only in a group past the limit is never turned into a
// removal. The span borrows from the scan and must not outlive it.
std::span<const DuplicateGroup> listedGroups(const std::optional<ScanResult>& scan) {
    if (!scan) return {};
    return {scan->duplicates.data(), std::min(scan->duplicates.size(), kDuplicateGroupLimit)};
}
} // namespace

DuplicatesView duplicates(const std::optional<ScanResult>& scan, const std::set<std::string>& selection,
                          std::string_view home, Date now) {
    DuplicatesView view;
    const auto groups = listedGroups(scan);
    // The count is of listed groups while the size covers the whole scan: with 200 groups found
    // the header says "80 sets" beside the reclaimable total of all 200.
    view.header = std::to_string(groups.size()) + (groups.size() == 1 ? " set" : " sets") + " \u00b7 " +
                  Formatters::storage(scan ? scan->duplicateReclaimable() : 0) + " reclaimable";
    view.canSelectExtra = !groups.empty();
    view.canDeselect = !selection.empty();
    for (const auto& group : groups) {
        // The title comes from the first file, so an empty group needs the guard: front() on an
        // empty vector is undefined.
        DuplicateGroupView g{.id = group.id(),
                             .title = group.files.empty() ? std::string() : group.files.front().name,
                             .detail = std::to_string(group.files.size()) + " copies \u00b7 " +
                                       Formatters::storage(group.bytesEach) + " each",
                             .save = "Save " + Formatters::storage(group.reclaimable()),
                             .bytesEach = group.bytesEach,
                             .files = {}};
        for (size_t i = 0; i < group.files.size(); ++i) {
            FileRowData r = row(group.files[i], FilesMode::duplicates, home, now);
            // The mark goes by position alone, so it relies on the scan placing the oldest copy
            // first in each group. extraCopies leans on the same order when it spares index 0.
            if (i == 0) r.subtitle = r.subtitle.value_or("") + std::string(kOldestMark);
            g.files.push_back(std::move(r));
        }
        view.groups.push_back(std::move(g));
    }
    return view;
}

// Starting at index 1 keeps one copy per group: a group of three files yields two paths, and a
// group of one yields none.
std::set<std::string> extraCopies(const DuplicatesView& view) {
    std::set<std::string> paths;
    for (const auto& group : view.groups)
        for (size_t i = 1; i < group.files.size(); ++i) paths.insert(group.files[i].path);
    return paths;
}

// Reads the scan rather than the finished view because the rows do not carry a file's note. Items
// come out in group order, whatever the order of the selection.
std::vector<Removable> duplicateRemovables(const std::optional<ScanResult>& scan, const std::set<std::string>& selection) {
    std::vector<Removable> items;
    if (selection.empty()) return items;
    for (const auto& group : listedGroups(scan))
        for (const auto& file : group.files)
            if (selection.contains(file.path))
                items.push_back({.path = file.path, .name = file.name, .bytes = file.bytes, .safe = false,
                                 .detail = file.note, .chosen = file.chosen()});
    return items;
}

View present(const Input& input, const LocaleRules& rules) {
    // Both branches of the conditionals below must be lvalues of the same type for the references
    // to bind without copying a whole scan. The static empties provide that, and make a null
    // pointer behave like an empty optional.
    static const std::optional<ScanResult> noScan;
    static const std::optional<std::vector<FileEntry>> noApps;
    const auto& scan = input.scan ? *input.scan : noScan;
    const auto& apps = input.apps ? *input.apps : noApps;
    View view;
    // The picker's segments follow allFilesModes, so the position in that array is the segment
    // index; LargeFilesTab maps a clicked index back through the same array.
    for (size_t i = 0; i < allFilesModes.size(); ++i)
        if (allFilesModes[i] == input.mode) view.mode = static_cast<int>(i);
    view.explanation = std::string(explanation(input.mode));
    view.emptyText = std::string(emptyText(input.mode));
    view.showKind = input.mode != FilesMode::apps;
    // Applications do not come from the scan, so that mode skips the prompt even when nothing has
    // been analyzed.
    if (input.mode != FilesMode::apps && !scan) {
        view.body = Body::prompt;
        view.busy = input.scanning;
        return view;
    }
    if (input.mode == FilesMode::duplicates) {
        view.body = Body::duplicates;
        view.duplicates = duplicates(scan, input.selection, input.home, input.now);
        view.removables = duplicateRemovables(scan, input.selection);
        return view;
    }
    if (input.mode == FilesMode::apps && !apps) {
        view.body = Body::measuring;
        return view;
    }
    view.body = Body::list;
    const auto all = rows(input.mode, scan, apps, input.home, input.now, input.removable);
    // Applications have no filter bar: always largest first.
    view.filterBar = input.mode != FilesMode::apps;
    // Taken from the unfiltered rows: choosing one kind must not make the others vanish from the
    // menu.
    view.kinds = kindOptions(all);
    view.visible = view.filterBar ? input.filter.apply(all, rules) : all;
    view.summary = FileListPresenter::summary(view.visible, rules);
    // Only rows that can be ticked count: a list of apps installed for everyone offers no Select All.
    const auto tickable =
        std::count_if(view.visible.begin(), view.visible.end(), [](const FileRowData& r) { return r.removable; });
    view.selectAll = FileListPresenter::selectAllTitle(static_cast<size_t>(tickable), input.selection.empty());
    if (input.mode == FilesMode::apps && tickable > 0) view.explanation += " " + std::string(kAppRemoval);
    // Built from the visible rows, so a ticked row hidden by the filter is not removed. Its path
    // stays in the caller's selection and counts again once the filter lets the row through.
    view.removables = selectedRemovables(view.visible, input.selection);
    return view;
}

std::set<std::string> selectAll(const View& view) {
    std::set<std::string> paths;
    for (const auto& r : view.visible)
        if (r.removable) paths.insert(r.path);
    return paths;
}

} // namespace quillmere::LargeFilesPresenter
