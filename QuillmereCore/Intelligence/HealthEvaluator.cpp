/*
 * Grades one snapshot into report rows, each with a status, a label and evidence sentences built
 * from the same figures. evaluate calls one builder per category and fixes the display order; the
 * builders share no state and do not depend on one another. The cpu, memory and storage rows
 * appear even when their figures are missing, as unknown rows made by unreadable. Battery and
 * thermal rows are left out when the snapshot has nothing to show for them.
 */
#include "Intelligence/HealthEvaluator.h"

#include <algorithm>

#include <fmt/format.h>

#include "Intelligence/Wording.h"
#include "Models/PageKeys.h"
#include "Utilities/Ascii.h"
#include "Utilities/Formatters.h"

namespace quillmere::HealthEvaluator {

namespace {

using Status = HealthCategory::Status;

// The return after the switch covers a value outside the enumerators, which a cast can produce.
std::string_view gradeLabel(Status status) {
    switch (status) {
    case Status::good: return "Normal";
    case Status::elevated: return "Elevated";
    case Status::high: return "High";
    case Status::unknown: return "Unavailable";
    }
    return "Unavailable";
}

// A category whose figures could not be read this time.
HealthCategory unreadable(HealthCategory row, std::string evidence) {
    // Only status, label and evidence are replaced; id, name, symbol and destination stay as the
    // caller set them.
    row.status = Status::unknown;
    row.label = std::string(gradeLabel(Status::unknown));
    row.evidence = {std::move(evidence)};
    return row;
}

HealthCategory cpu(const SystemSnapshot& s, std::optional<double> cpuAverage5m) {
    if (!s.cpu)
        return unreadable({.id = "cpu", .name = "CPU", .symbol = "cpu", .destination = PageKey::cpu},
                          "The processor's figures couldn't be read.");
    const double r = cpuAverage5m.value_or(s.cpu->usage);
    // Each bound belongs to the higher grade: 0.59 is good, 0.6 is elevated and 0.85 is high.
    const Status status = r < 0.6 ? Status::good : r < 0.85 ? Status::elevated : Status::high;
    std::vector<std::string> evidence{
        Formatters::percent(r, 0) + " average over the last 5 minutes on " + std::to_string(s.cpu->logicalCoreCount) +
            " cores.",
        fmt::format("Load average {:.2f} (1 min).", s.cpu->loadAverage[0]),
    };
    const ApplicationSnapshot* busiest = nullptr;
    // The strict comparison keeps the first of equally busy apps. The pointer refers into the
    // snapshot and is null when there are no applications.
    for (const auto& app : s.applications)
        if (!busiest || app.cpu > busiest->cpu) busiest = &app;
    // At 0.2 or below no app is named, so a quiet machine gets only the two general sentences.
    if (busiest && busiest->cpu > 0.2)
        evidence.push_back(busiest->name + " is the busiest app at " + Formatters::cpu(busiest->cpu) + ".");
    return {.id = "cpu", .name = "CPU", .symbol = "cpu", .status = status, .label = std::string(gradeLabel(status)),
            .evidence = std::move(evidence), .destination = PageKey::cpu};
}

HealthCategory memory(const SystemSnapshot& s, std::optional<double> pressureElevatedFor) {
    if (!s.memory)
        return unreadable({.id = "memory", .name = "Memory", .symbol = "memorychip", .destination = PageKey::memory},
                          "Memory figures couldn't be read.");
    const auto& m = *s.memory;
    // The pressure level alone decides the grade, and anything other than normal or warning is
    // high. Used, compressed and swap figures only feed the evidence.
    const Status status = m.pressure == MemoryPressure::normal    ? Status::good
                          : m.pressure == MemoryPressure::warning ? Status::elevated
                                                                  : Status::high;
    // This row has its own words for the grades instead of those from gradeLabel.
    const std::string_view statusLabel = status == Status::good ? "Normal" : status == Status::elevated ? "Pressure" : "Critical";
    std::vector<std::string> evidence;
    // The length of the stretch comes first in the evidence, and only past 60 seconds. A shorter
    // one adds no sentence, while the status already reflects the pressure.
    if (pressureElevatedFor && *pressureElevatedFor > 60)
        evidence.push_back("Pressure has stayed " + Ascii::lowercased(label(m.pressure)) + " for " +
                           Formatters::duration(*pressureElevatedFor) + ".");
    evidence.push_back("Memory pressure " + std::to_string(m.pressurePercent()) + "% (" + std::string(label(m.pressure)) +
                       ").");
    evidence.push_back(Formatters::bytes(m.used) + " used of " + Formatters::bytes(m.total) + ", " +
                       Formatters::bytes(m.compressed) + " compressed.");
    if (m.swapUsed != 0) evidence.push_back(Formatters::bytes(m.swapUsed) + " of swap in use.");
    return {.id = "memory", .name = "Memory", .symbol = "memorychip", .status = status,
            .label = std::string(statusLabel), .evidence = std::move(evidence), .destination = PageKey::memory};
}

HealthCategory storage(const SystemSnapshot& s) {
    HealthCategory row{.id = "storage", .name = "Storage", .symbol = "internaldrive"};
    auto root = s.disk.root();
    // A zero total is handled like a missing volume because it is the divisor below.
    if (!root || root->total == 0) {
        // The unreadable row leads to the disk page, the graded one to the storage page.
        row.destination = PageKey::disk;
        return unreadable(std::move(row), "The startup volume couldn't be read.");
    }
    const double f = static_cast<double>(root->available) / static_cast<double>(root->total);
    // Either test is enough. 50 GB free of 1 TB is 5% and low; 9 GB free of 60 GB is 15% but under
    // the fixed floor, so it is low as well. This row has no elevated grade.
    const bool low = f < 0.1 || root->available < 10'000'000'000ull;
    row.status = low ? Status::high : Status::good;
    row.label = low ? "Low Space" : "Healthy";
    row.evidence = {Formatters::storage(root->available) + " available of " + Formatters::storage(root->total) + " on " +
                    root->name + " (" + Wording::whole(f * 100) + "% free)."};
    row.destination = PageKey::storage;
    return row;
}

HealthCategory battery(const SystemSnapshot& s) {
    const auto& b = s.battery;
    const std::string condition = b.healthCondition.value_or("");
    HealthCategory row{.id = "battery", .name = "Battery", .symbol = "battery.75percent", .destination = PageKey::battery};
    // The condition text outranks the measured capacity: a battery at 95% whose condition mentions
    // service is still high. Otherwise 80 is healthy, 79 is aging, and an unknown capacity counts
    // as healthy.
    if (Wording::containsIgnoringCase(condition, "service") || Wording::containsIgnoringCase(condition, "replace")) {
        row.status = Status::high;
        row.label = "Service Recommended";
    } else if (!b.healthPercent || *b.healthPercent >= 80) {
        row.status = Status::good;
        row.label = "Healthy";
    } else {
        row.status = Status::elevated;
        row.label = "Aging";
    }
    if (b.healthPercent)
        row.evidence.push_back("Maximum capacity " + std::to_string(*b.healthPercent) + "% of the original design.");
    if (!condition.empty()) row.evidence.push_back("Linux reports the condition as \u201c" + condition + "\u201d.");
    if (b.cycleCount) row.evidence.push_back(std::to_string(*b.cycleCount) + " charge cycles.");
    // Must come after the optional sentences, so that a battery with no capacity, condition or
    // cycle count still has one line of evidence.
    if (row.evidence.empty()) row.evidence.push_back("Battery details are unavailable.");
    return row;
}

HealthCategory thermal(const SystemSnapshot& s) {
    // The state alone sets the grade; temperatures and fans only add evidence, so a hot sensor
    // cannot raise the status by itself.
    const auto& t = s.thermal;
    // Without a thermal zone nothing grades the heat: the row says so and counts for nothing.
    const Status status = !t.state                          ? Status::unknown
                          : *t.state == ThermalLevel::nominal ? Status::good
                          : *t.state == ThermalLevel::fair    ? Status::elevated
                                                              : Status::high;
    std::vector<std::string> evidence{t.state ? "Linux thermal state: " + std::string(label(*t.state)) + "."
                                              : "Linux reports no thermal state on this computer."};
    if (!t.cpuTemperature) evidence.push_back("CPU temperature is unavailable on this computer.");
    else
        evidence.push_back("CPU " + Formatters::temperature(t.cpuTemperature) + " average, " +
                           Formatters::temperature(t.cpuHottest) + " hottest sensor.");
    if (!t.fans.empty()) evidence.push_back("Fans: " + Wording::fanList(t.fans) + ".");
    return {.id = "thermal", .name = "Thermals", .symbol = "thermometer.medium", .status = status,
            .label = std::string(gradeLabel(status)), .evidence = std::move(evidence), .destination = PageKey::thermal};
}

HealthCategory background(const SystemSnapshot& s) {
    std::vector<const ApplicationSnapshot*> apps;
    double total = 0;
    for (const auto& app : s.applications) {
        // Running apps are left out of both the total and the list of busiest names. The pointers
        // refer into the snapshot, which outlives them.
        if (app.isRunningApp) continue;
        apps.push_back(&app);
        total += app.cpu;
    }
    // Elevated is the top grade here: a total of 0.75 reaches it, and a total of 4.0 goes no
    // higher.
    const Status status = total >= 0.75 ? Status::elevated : Status::good;
    std::vector<std::string> evidence{"Background processes are using " + Formatters::cpu(total) +
                                      " of CPU (100% = one core)."};
    // Stable, so entries with equal use keep the snapshot's order.
    std::stable_sort(apps.begin(), apps.end(), [](auto* a, auto* b) { return a->cpu > b->cpu; });
    std::string busiest;
    for (size_t i = 0; i < std::min<size_t>(3, apps.size()); ++i) {
        // With 0.30, 0.05 and 0.02 as the top three, only the first is named, since 0.05 itself
        // does not pass.
        if (!(apps[i]->cpu > 0.05)) continue;
        if (!busiest.empty()) busiest += ", ";
        busiest += apps[i]->name + " " + Formatters::cpu(apps[i]->cpu);
    }
    if (!busiest.empty()) evidence.push_back("Busiest: " + busiest + ".");
    if (!s.systemProcessMetricsIncluded)
        evidence.push_back("System processes are measured while the window or menu is open.");
    return {.id = "background", .name = "Background Activity", .symbol = "gearshape.2", .status = status,
            .label = std::string(gradeLabel(status)), .evidence = std::move(evidence), .destination = PageKey::processes};
}

} // namespace

std::vector<HealthCategory> evaluate(const SystemSnapshot& snapshot, std::optional<double> cpuAverage5m,
                                     std::optional<double> pressureElevatedFor) {
    std::vector<HealthCategory> rows{cpu(snapshot, cpuAverage5m), memory(snapshot, pressureElevatedFor),
                                     storage(snapshot)};
    // Presence is tested here because battery would grade a battery without any details as
    // healthy.
    if (snapshot.battery.isPresent) rows.push_back(battery(snapshot));
    // A thermal section that is not absent but carries no state still gets a row, graded unknown.
    if (!snapshot.thermal.isAbsent()) rows.push_back(thermal(snapshot));
    rows.push_back(background(snapshot));
    return rows;
}

} // namespace quillmere::HealthEvaluator
