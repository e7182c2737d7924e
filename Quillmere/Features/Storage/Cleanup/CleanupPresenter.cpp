/*
 * Turns what the storage model knows into plain values a cleanup screen can draw, with no widget
 * involved. Data flows one way: `sections` filters the catalog into rows with a state and items,
 * then `row` lays out a single one and `present` sums up groups, safe total and selection. The
 * selection is a set of paths kept by the caller; the toggle functions take a copy and hand back
 * the new set. Nothing is remembered between calls, so a caller rebuilds the sections first and
 * passes that same list to the rest.
 */
#include "Features/Storage/Cleanup/CleanupPresenter.h"

#include <algorithm>
#include <filesystem>

#include "App/Storage/StorageTexts.h"
#include "Features/Storage/Components/StorageFormat.h"
#include "Storage/StorageModels.h"
#include "Utilities/Formatters.h"

namespace quillmere::CleanupPresenter {

namespace {

using State = Section::State;

// The error_code overload reports trouble instead of throwing, so a path that can't be examined
// counts as absent.
bool fileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Busy is tested before the finished scans, so a category scanned again shows as loading even
// while its earlier result is still in `scanned`.
State stateOf(const CleanupCategory& category, const Inputs& inputs) {
    if (inputs.busy.contains(category.id)) return State::loading;
    const auto scan = inputs.scanned.find(category.id);
    if (scan != inputs.scanned.end())
        return scan->second == StorageScanner::Access::denied ? State::denied : State::ready;
    // Categories that need no permission are scanned without being asked when the page shows.
    return category.needsPermission() ? State::notScanned : State::loading;
}

// A ready, empty row still shows while its tool can do something: the tool is there to run and
// the place it cleans exists. Advice to run a tool that isn't installed can't be followed.
bool keepsEmptyRow(const CleanupCategory& category, bool toolInstalled, const Inputs& inputs) {
    // Both cheap tests come before the path check, so the file system isn't touched for a row that
    // would be dropped anyway.
    if (!toolInstalled || category.sources.empty()) return false;
    // The conditional yields a temporary function object, a copy when the caller gave one; binding
    // it to a const reference keeps it alive until the return.
    const auto& exists = inputs.exists ? inputs.exists : std::function<bool(const std::string&)>(fileExists);
    // Only the first source decides; later ones aren't looked at.
    return exists(category.sources.front().path);
}

} // namespace

uint64_t Section::bytes() const {
    uint64_t sum = 0;
    for (const auto& item : items) sum += item.bytes;
    return sum;
}

// Rows keep the catalog's order, and the build folders row is appended last. Views that list
// sections by group rely on this order.
std::vector<Section> sections(const Inputs& inputs) {
    std::vector<Section> out;
    for (const auto& category : inputs.catalog) {
        // No place to look on this system: the row would only ever say so.
        if (category.sources.empty()) continue;
        const State state = stateOf(category, inputs);
        // Items are asked for in every state, so a loading row can already carry some; without a
        // callback the list is empty.
        auto items = inputs.items ? inputs.items(category) : std::vector<Removable>{};
        // A category without a command stops at the first operand, so nothing is resolved for it.
        const bool toolInstalled = category.command && category.command->resolved().has_value();
        const auto unreached = inputs.unreached.find(category.id);
        // An entry with an empty list counts as no entry, so it can't keep an empty row on screen.
        const bool anyUnreached = unreached != inputs.unreached.end() && !unreached->second.empty();
        // A Trash whose volume didn't answer still says so.
        if (state == State::ready && items.empty() && !anyUnreached && !keepsEmptyRow(category, toolInstalled, inputs))
            continue;
        // The items are moved only here, after the emptiness test above has read them. The
        // category is copied, so a section doesn't depend on the inputs staying alive.
        out.push_back({.id = category.id,
                       .name = category.name,
                       .symbol = category.symbol,
                       .group = category.group,
                       .safety = category.safety,
                       .explanation = category.explanation,
                       .items = std::move(items),
                       .state = state,
                       .category = category,
                       .isTrash = category.isTrash,
                       .toolInstalled = toolInstalled,
                       .unreached = anyUnreached ? unreached->second : std::vector<UnreachedVolume>{}});
    }
    // This row is added even when it has no items, so the offer to analyze stays reachable. Its
    // missing category is what `row` uses to tell it from a catalog row.
    out.push_back({.id = std::string(kArtifactsId),
                   .name = std::string(kArtifactsName),
                   .symbol = std::string(kArtifactsSymbol),
                   .group = CleanupCategory::Group::developer,
                   .safety = Safety::safe,
                   .explanation = std::string(kArtifactsExplanation),
                   .items = inputs.artifacts,
                   .state = inputs.analyzed ? State::ready : State::notScanned,
                   .category = std::nullopt,
                   .isTrash = false});
    return out;
}

// Trash and unsafe rows are left out here, which keeps their items out of everything built on this
// map, `selectedItems` included.
std::map<std::string, Removable> allItems(const std::vector<Section>& sections) {
    std::map<std::string, Removable> out;
    for (const auto& section : sections) {
        if (!section.selectable()) continue;
        for (const auto& item : section.items) out.insert_or_assign(item.path, item);
    }
    return out;
}

// Walks the selection rather than the items, so a path whose item has gone since it was ticked
// drops out silently, and a path that appears in two rows comes back once.
std::vector<Removable> selectedItems(const std::vector<Section>& sections, const std::set<std::string>& selection) {
    const auto offered = allItems(sections);
    std::vector<Removable> out;
    for (const auto& path : selection) {
        const auto it = offered.find(path);
        if (it != offered.end()) out.push_back(it->second);
    }
    return out;
}

namespace {
// Narrower than Section::selectable(): a caution row can be ticked by hand but is neither summed
// nor ticked by the safe shortcut.
bool countsAsSafe(const Section& section) { return section.safety == Safety::safe && !section.isTrash; }
} // namespace

uint64_t safeTotal(const std::vector<Section>& sections) {
    uint64_t sum = 0;
    for (const auto& section : sections)
        if (countsAsSafe(section)) sum += section.bytes();
    return sum;
}

std::set<std::string> safeSelection(const std::vector<Section>& sections) {
    std::set<std::string> out;
    for (const auto& section : sections)
        if (countsAsSafe(section))
            for (const auto& item : section.items) out.insert(item.path);
    return out;
}

// Counts items rather than distinct paths, so the result can be compared with items.size() to tell
// "all" from "some".
size_t selectedCount(const Section& section, const std::set<std::string>& selection) {
    size_t n = 0;
    for (const auto& item : section.items) n += selection.contains(item.path) ? 1 : 0;
    return n;
}

// A partly ticked row is filled up before it is cleared: with 2 of 3 items ticked the first call
// adds the third, and the next removes all 3. Paths from other rows stay as they were, and an
// empty row changes nothing.
std::set<std::string> toggleAll(const Section& section, std::set<std::string> selection) {
    const bool all = !section.items.empty() && selectedCount(section, selection) == section.items.size();
    for (const auto& item : section.items) {
        if (all) selection.erase(item.path);
        else selection.insert(item.path);
    }
    return selection;
}

// `erase` returns how many entries it removed, so 0 means the path wasn't ticked and has to be
// added.
std::set<std::string> toggle(const std::string& path, std::set<std::string> selection) {
    if (!selection.erase(path)) selection.insert(path);
    return selection;
}

std::optional<std::string> summary(const Section& section, const std::string& home) {
    switch (section.state) {
    case State::loading: return std::string(kMeasuring);
    case State::notScanned: return std::string(section.id == kArtifactsId ? kRunAnalyze : kNotScanned);
    case State::denied: return std::nullopt; // nothing to grant on Linux, so nothing to say
    case State::ready: break;
    }
    const size_t n = section.items.size();
    // Gives "" for 0, "1 item. " for 1 and "3 items. " for 3; the trailing space separates the
    // count from whatever follows.
    const std::string count = n == 0 ? std::string() : std::to_string(n) + (n == 1 ? " item. " : " items. ");
    // What the row holds and what it is come first; what couldn't be reached follows.
    const std::string unreached = StorageTexts::notReached(section.isTrash ? StorageTexts::kTrashes : StorageTexts::kWhatLies,
                                                           section.unreached, home);
    // The extra space goes in only between two non-empty parts. With no explanation, the count's
    // own trailing space does that job.
    return count + section.explanation + (unreached.empty() || section.explanation.empty() ? unreached : " " + unreached);
}

namespace {

// The last return covers a value outside the three enumerators, which the switch would otherwise
// let fall off the end.
Hue chipHue(Safety safety) {
    switch (safety) {
    case Safety::safe: return Hues::good;
    case Safety::caution: return Hues::elevated;
    case Safety::unsafe: return Hues::high;
    }
    return Hues::good;
}

// `selected` has three outcomes: true or false where the row can be ticked, and absent where it
// can't, which differs from unticked. The subtitle is the parent folder, since the name already
// stands in the row.
FileRowItem itemRow(const Removable& item, bool selectable, const std::set<std::string>& selection,
                    const std::string& home) {
    return {.row = {.path = item.path,
                    .name = item.name,
                    .bytes = item.bytes,
                    .kind = std::nullopt,
                    .date = std::nullopt,
                    .dateLabel = {},
                    .isDirectory = true,
                    .isPackage = false,
                    .subtitle = StorageFormat::abbreviated(StoragePath::parent(item.path), home),
                    .safe = false},
            .selected = selectable ? std::optional<bool>(selection.contains(item.path)) : std::nullopt,
            .toggles = selectable,
            .opens = false,
            .removes = true};
}

} // namespace

Row row(const Section& section, const RowState& state, const std::string& home) {
    // Static, so the reference below has something lasting to bind to when no selection is given.
    static const std::set<std::string> kNone;
    const auto& selection = state.selection ? *state.selection : kNone;
    const bool hasItems = !section.items.empty();
    // maxBytes is the first item's size, so it is the true maximum only when the items come
    // largest first. An empty row gets 1 rather than 0.
    Row out{.id = section.id,
            .symbol = section.symbol,
            .chip = chipHue(section.safety),
            .name = section.name,
            .safety = section.safety,
            .summary = summary(section, home),
            .summaryWhole = !section.unreached.empty(),
            .indent = section.selectable() ? kSelectableIndent : kIndent,
            .maxBytes = hasItems ? section.items.front().bytes : 1};

    if (section.selectable()) {
        const size_t selected = selectedCount(section, selection);
        // With 3 items, 3 ticked gives the check mark, 0 the plain circle, and 1 or 2 the minus.
        // An empty row has 0 of 0 ticked, so `hasItems` is needed to keep it from showing as
        // complete.
        out.tick = Tick{.symbol = hasItems && selected == section.items.size() ? "checkmark.circle.fill"
                                  : selected == 0                            ? "circle"
                                                                             : "minus.circle.fill",
                        .enabled = hasItems,
                        .accent = selected > 0,
                        .accessibleLabel = std::string(kSelectAllIn) + section.name};
    }

    switch (section.state) {
    case State::loading: out.spinner = true; break;
    case State::notScanned:
        if (section.category) {
            out.button = std::string(kScan);
            out.buttonName = std::string(kScan) + " " + section.name;
        } else {
            // The build folders row has no scan of its own: its button starts the full analysis,
            // and is disabled while one is running.
            out.button = std::string(kAnalyze);
            out.buttonName = std::string(kAnalyze);
            out.buttonDescription = section.name + ". " + std::string(kRunAnalyze);
            out.buttonAction = ButtonAction::analyze;
            out.buttonEnabled = !state.scanning;
        }
        break;
    // A Trash that couldn't be read still offers to be emptied, though no size is shown.
    case State::denied: out.emptyTrash = section.isTrash; break;
    case State::ready:
        out.size = Formatters::storage(section.bytes());
        out.sizeMuted = !hasItems;
        out.emptyTrash = section.isTrash;
        // The spinner belongs to the row whose command runs, but a command running in any row
        // disables the tool button in all of them.
        if (section.category && section.category->command && section.toolInstalled)
            out.tool = Tool{.title = section.category->command->title,
                            .running = state.commandRunning == section.id,
                            .enabled = !state.commandRunning.has_value()};
        if (hasItems) out.chevron = state.expanded;
        out.expandable = hasItems;
        break;
    }

    // The caller may keep a row marked expanded while it is scanned again; its items stay hidden
    // until it is ready and has some.
    out.showsItems = state.expanded && section.state == State::ready && hasItems;
    if (out.showsItems) {
        // With 60 items, 25 are shown and the button reads "Show all 60 items"; with exactly 25
        // all fit and there is no button.
        const size_t shown = state.showAll ? section.items.size() : std::min(section.items.size(), kPageSize);
        for (size_t i = 0; i < shown; ++i)
            out.items.push_back(itemRow(section.items[i], section.selectable(), selection, home));
        if (section.items.size() > kPageSize)
            out.more = state.showAll ? std::string(kShowFewer)
                                     : "Show all " + std::to_string(section.items.size()) + " items";
    }
    return out;
}

View present(const std::vector<Section>& sections, const std::set<std::string>& selection) {
    View view;
    const uint64_t safe = safeTotal(sections);
    view.safeTotal = Formatters::storage(safe);
    view.selectSafeEnabled = safe > 0;
    // Cards follow the order of allCleanupGroups, and within a card the ids keep the order of
    // `sections`.
    for (const auto group : allCleanupGroups) {
        Group g{.title = std::string(toString(group)), .sections = {}};
        for (const auto& section : sections)
            if (section.group == group) g.sections.push_back(section.id);
        if (!g.sections.empty()) view.groups.push_back(std::move(g));
    }
    // Going through selectedItems keeps the totals in step with what a removal would be given:
    // stale paths add nothing and a shared path counts once.
    for (const auto& item : selectedItems(sections, selection)) {
        ++view.selectedCount;
        view.selectedBytes += item.bytes;
    }
    return view;
}

} // namespace quillmere::CleanupPresenter
