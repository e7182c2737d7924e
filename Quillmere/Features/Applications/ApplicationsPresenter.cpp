/*
 * Filters and orders the snapshot's applications by a query, then turns the result into table
 * rows. apps() compares the raw numbers, and rows() formats only after cutting the list to its
 * limit, so rounding in the texts cannot affect the order. Since apps() returns pointers into its
 * argument, that vector must stay alive and unchanged until rows() is done.
 */
#include "Features/Applications/ApplicationsPresenter.h"

#include <algorithm>

#include "Utilities/Formatters.h"

namespace quillmere::ApplicationsPresenter {

namespace {

using App = const ApplicationSnapshot*;

// A missing direction counts as 0. The sort uses both directions together, although the table
// shows only the incoming rate.
double network(const ApplicationSnapshot& a) { return a.netInRate.value_or(0) + a.netOutRate.value_or(0); }

// Largest first by `value`; strict, so equals keep their order in a stable sort.
template <typename Value>
auto largestFirst(Value value) {
    return [value](App a, App b) { return value(*a) > value(*b); };
}

} // namespace

std::vector<App> apps(const std::vector<ApplicationSnapshot>& applications, const Query& query, const TextRules& rules) {
    std::vector<App> out;
    out.reserve(applications.size());
    for (const auto& a : applications) {
        if (a.isSystem && !query.includeSystem) continue;
        if (!query.search.empty() && !rules.contains(a.name, query.search)) continue;
        out.push_back(&a);
    }
    const std::string& sort = query.sort;
    // Names run ascending and the other keys largest first. An application without a power reading
    // counts as 0 W here, though its cell shows a dash.
    if (sort == "cpu") std::stable_sort(out.begin(), out.end(), largestFirst([](const auto& a) { return a.cpu; }));
    else if (sort == "energy")
        std::stable_sort(out.begin(), out.end(), largestFirst([](const auto& a) { return a.powerW.value_or(0); }));
    else if (sort == "disk")
        std::stable_sort(out.begin(), out.end(),
                         largestFirst([](const auto& a) { return a.diskReadRate + a.diskWriteRate; }));
    else if (sort == "network") std::stable_sort(out.begin(), out.end(), largestFirst(network));
    else if (sort == "name")
        std::stable_sort(out.begin(), out.end(), [&rules](App a, App b) { return rules.before(a->name, b->name); });
    else std::stable_sort(out.begin(), out.end(), largestFirst([](const auto& a) { return a.memory; }));
    return out;
}

std::string_view header(int column) {
    static constexpr std::array<std::string_view, columnCount> titles{"Application", "CPU",    "Memory",
                                                                      "Energy",      "Disk W", "Net \u2193"};
    // A column outside the enum reads as empty, and so would one added to the enum without a title
    // above.
    return column >= 0 && column < columnCount ? titles[static_cast<size_t>(column)] : std::string_view{};
}

std::vector<Row> rows(const std::vector<App>& apps) {
    std::vector<Row> out;
    // Of 250 applications the first 200 become rows, ranked 0 to 199.
    const size_t n = std::min(apps.size(), kRowLimit);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const ApplicationSnapshot& a = *apps[i];
        // An absent power or incoming rate reads as a dash, while a measured 0 is still formatted
        // as a figure.
        out.push_back(Row{.key = a.key,
                          .name = a.name,
                          .badge = a.processCount() >= 2 ? std::optional(std::to_string(a.processCount())) : std::nullopt,
                          .cpu = Formatters::cpu(a.cpu),
                          .memory = Formatters::bytes(a.memory),
                          .energy = a.powerW ? Formatters::power(a.powerW) : "\u2014",
                          .diskWrite = Formatters::rate(a.diskWriteRate, RateUnit::bytes),
                          .netIn = a.netInRate ? Formatters::rate(a.netInRate) : "\u2014",
                          .rank = i});
    }
    return out;
}

std::optional<std::string> clicked(const std::optional<std::string>& selected, const std::string& clicked) {
    // An empty selection equals no key, so a first click selects. With "a" selected, clicking "a"
    // gives none and clicking "b" gives "b".
    if (selected == clicked) return std::nullopt;
    return clicked;
}

} // namespace quillmere::ApplicationsPresenter
