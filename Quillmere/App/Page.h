#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace quillmere {

// The pages of the main window, in sidebar order. The raw value is the page key: the "--page"
// argument, the destination of health rows and insights, and the sampling key a page registers.
enum class Page {
    overview,
    health,
    cpu,
    memory,
    gpu,
    disk,
    network,
    battery,
    thermal,
    applications,
    processes,
    projects,
    ports,
    ai,
    history,
    alerts,
    sessions,
    storage,
    organizer,
    audio,
    devices,
    settings,
};

inline constexpr size_t kPageCount = 22;
extern const std::array<Page, kPageCount> allPages;

std::string_view toString(Page page);
// Exact, case-sensitive match of a page key.
std::optional<Page> pageFromString(std::string_view key);

std::string_view title(Page page);
// A symbol name ("cpu", "memorychip"); the design system maps it to an icon.
std::string_view symbol(Page page);
// A named colour ("blue", "green"…) for the page's icon tile.
std::string_view tileColor(Page page);
// The key the page registers for sampling while it is shown: the applications page samples what
// the processes page does.
std::string_view samplingKey(Page page);

// A group of the sidebar; the first has no heading.
struct PageSection {
    std::string_view id;
    std::optional<std::string_view> title;
    std::vector<Page> pages;

    bool operator==(const PageSection&) const = default;
};

// The six sidebar groups; settings belongs to none.
const std::vector<PageSection>& pageSections();
// Every page of the sections in order, then settings: the Go menu's order (the first nine get
// Ctrl+1…9).
std::vector<Page> shortcutPages();

} // namespace quillmere
