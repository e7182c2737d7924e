/*
 * Keeps the fixed facts about the main window's pages in one table and answers lookups from it. A
 * page finds its texts by using its enum value as an index, while a key finds its page by a search
 * through the rows. The sidebar groups are a separate list and the shortcut order is derived from
 * them, so a new page for the sidebar needs an entry in both places.
 */
#include "App/Page.h"

namespace quillmere {

namespace {

struct PageInfo {
    Page page;
    std::string_view key;
    std::string_view title;
    std::string_view symbol;
    std::string_view tileColor;
};

// Rows must stand in the order of the enum, since info() takes a row by its number: Page::cpu is
// 2, so the third row has to be its own. One row too few still compiles and leaves a blank one at
// the end.
constexpr std::array<PageInfo, kPageCount> kPages{{
    {Page::overview, "overview", "Overview", "square.grid.2x2", "blue"},
    {Page::health, "health", "Computer Health", "stethoscope", "green"},
    {Page::cpu, "cpu", "CPU", "cpu", "blue"},
    {Page::memory, "memory", "Memory", "memorychip", "green"},
    {Page::gpu, "gpu", "GPU", "rectangle.3.group", "purple"},
    {Page::disk, "disk", "Disk", "internaldrive", "orange"},
    {Page::network, "network", "Network", "network", "blue"},
    {Page::battery, "battery", "Battery", "battery.75percent", "green"},
    {Page::thermal, "thermal", "Thermal", "thermometer.medium", "red"},
    {Page::applications, "applications", "Applications", "app.badge", "orange"},
    {Page::processes, "processes", "Processes", "list.bullet.rectangle", "gray"},
    {Page::projects, "projects", "Projects", "folder.badge.gearshape", "cyan"},
    {Page::ports, "ports", "Ports", "point.3.connected.trianglepath.dotted", "gray"},
    {Page::ai, "ai", "Local AI", "brain", "purple"},
    {Page::history, "history", "History", "clock.arrow.circlepath", "cyan"},
    {Page::alerts, "alerts", "Alerts", "bell.badge", "red"},
    {Page::sessions, "sessions", "Sessions", "record.circle", "pink"},
    {Page::storage, "storage", "Storage", "externaldrive", "blue"},
    {Page::organizer, "organizer", "Organizer", "tray.2", "indigo"},
    {Page::audio, "audio", "Sound", "speaker.wave.2", "red"},
    {Page::devices, "devices", "Devices", "airpods", "blue"},
    {Page::settings, "settings", "Settings", "gearshape", "gray"},
}};

const PageInfo& info(Page page) { return kPages[static_cast<size_t>(page)]; }

} // namespace

const std::array<Page, kPageCount> allPages = [] {
    std::array<Page, kPageCount> pages{};
    for (size_t i = 0; i < kPageCount; ++i) pages[i] = kPages[i].page;
    return pages;
}();

std::string_view toString(Page page) { return info(page).key; }
std::string_view title(Page page) { return info(page).title; }
std::string_view symbol(Page page) { return info(page).symbol; }
std::string_view tileColor(Page page) { return info(page).tileColor; }
std::string_view samplingKey(Page page) { return page == Page::applications ? toString(Page::processes) : toString(page); }

// Keys are matched, not titles: "cpu" gives Page::cpu, "CPU" gives nothing.
std::optional<Page> pageFromString(std::string_view key) {
    for (const auto& p : kPages)
        if (p.key == key) return p.page;
    return std::nullopt;
}

const std::vector<PageSection>& pageSections() {
    using P = Page;
    // Built on the first call and kept, so the returned reference stays valid until the program
    // exits.
    static const std::vector<PageSection> sections{
        {"top", std::nullopt, {P::overview, P::health}},
        {"monitoring", "Monitoring", {P::cpu, P::memory, P::gpu, P::disk, P::network, P::battery, P::thermal}},
        {"activity", "Activity", {P::applications, P::processes}},
        {"developer", "Developer", {P::projects, P::ports, P::ai}},
        {"insights", "Insights", {P::history, P::alerts, P::sessions}},
        {"system", "System", {P::storage, P::organizer, P::audio, P::devices}},
    };
    return sections;
}

std::vector<Page> shortcutPages() {
    std::vector<Page> pages;
    // The first two groups hold 2 + 7 pages, so the ninth entry is thermal and the tenth
    // applications; moving a page between groups shifts the shortcuts that follow.
    for (const auto& section : pageSections()) pages.insert(pages.end(), section.pages.begin(), section.pages.end());
    pages.push_back(Page::settings);
    return pages;
}

} // namespace quillmere
