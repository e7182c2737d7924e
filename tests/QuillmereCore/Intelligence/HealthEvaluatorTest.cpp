/*
 * Checks how a system snapshot is turned into the rows of a health summary, each with a grade, a
 * label, evidence sentences and a destination. Tests start from calm(), a snapshot in which
 * everything is good, change one part of it and pass it to evaluate, sometimes with a five-minute
 * processor average and the seconds that memory pressure has lasted. Rows are then picked by
 * position, so the fixed order matters: cpu, memory, storage, battery if present, thermal if
 * measured, background. The case tables sit on both sides of the limits, so a changed threshold or
 * rounding shows up here.
 */
#include <gtest/gtest.h>

#include "Intelligence/HealthEvaluator.h"

using namespace quillmere;
using Status = HealthCategory::Status;

namespace {

// 2^30 bytes. Memory texts divide by this, so 16 * kGiB reads "16.0 GB", while volume sizes are
// decimal and 100'000'000'000 reads "100 GB".
constexpr uint64_t kGiB = 1073741824ull;

// cpu is a share of one core, so 1.5 means 150%. Passing false for running makes the process count
// as background activity and not as an app.
ApplicationSnapshot app(std::string name, double cpu, bool running = true) {
    return {.key = "exe:" + name, .name = name, .pids = {1}, .cpu = cpu, .isRunningApp = running};
}

// A quiet machine: every category good.
SystemSnapshot calm() {
    // The processor values are set through -> without assigning the optional first, so this relies
    // on a new snapshot already holding them. Tests that need the reading to be absent reset it.
    SystemSnapshot s;
    s.cpu->usage = 0.1;
    s.cpu->logicalCoreCount = 8;
    s.cpu->loadAverage = {1.5, 1.2, 1.0};
    // Pressure is shown as 100 minus availablePercent, so 60 here is the "40%" in the memory
    // evidence below.
    s.memory = {.total = 16 * kGiB, .compressed = kGiB / 2, .used = 8 * kGiB, .availablePercent = 60};
    s.disk.volumes = {{.name = "Startup Disk", .mountPoint = "/", .total = 100'000'000'000,
                       .available = 40'000'000'000, .isRoot = true}};
    s.thermal.state = ThermalLevel::nominal;
    s.thermal.cpuTemperature = 48;
    s.thermal.cpuHottest = 55;
    // If this were false, the background row would gain a sentence about system processes.
    s.systemProcessMetricsIncluded = true;
    return s;
}

} // namespace

TEST(HealthEvaluator, RowsInOrderWithBatteryOnlyWhenPresent) {
    auto ids = [](const std::vector<HealthCategory>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.id);
        return out;
    };
    auto s = calm();
    EXPECT_EQ(ids(HealthEvaluator::evaluate(s)),
              (std::vector<std::string>{"cpu", "memory", "storage", "thermal", "background"}));
    // Presence alone adds the row. With no capacity, condition or cycles known, it is still graded
    // good and says that details are unavailable.
    s.battery.isPresent = true;
    const auto rows = HealthEvaluator::evaluate(s);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"cpu", "memory", "storage", "battery", "thermal", "background"}));
    EXPECT_EQ(rows[3], (HealthCategory{.id = "battery", .name = "Battery", .symbol = "battery.75percent",
                                       .status = Status::good, .label = "Healthy",
                                       .evidence = {"Battery details are unavailable."}, .destination = "battery"}));
    EXPECT_EQ(HealthEvaluator::evaluate(s), rows) << "same input, equal rows";

    // Nothing measures heat (no zone, sensor or fan): no thermal row, as no battery gives none.
    s.thermal = {};
    // Dropping the thermal row moves background up one place, so a fixed index past the battery
    // holds only while heat is measured.
    EXPECT_EQ(ids(HealthEvaluator::evaluate(s)), (std::vector<std::string>{"cpu", "memory", "storage", "battery", "background"}));
}

TEST(HealthEvaluator, StatusOrderPutsTheWorstLast) {
    EXPECT_LT(Status::unknown, Status::good);
    EXPECT_LT(Status::elevated, Status::high);
    // Unknown has a negative raw value, which places it below good when statuses are compared. The
    // values tried past the ends, -2 and 3, give no status instead of being clamped.
    EXPECT_EQ(healthStatusFromRaw(-1), Status::unknown);
    EXPECT_FALSE(healthStatusFromRaw(3));
    EXPECT_FALSE(healthStatusFromRaw(-2));
}

TEST(HealthEvaluator, CPUGradesAndEvidence) {
    // The five-minute average wins over the momentary usage: 0.59 stays good although usage is
    // 0.99. With no average, usage takes its place under the same wording. Grades come from the
    // unrounded number, so 0.8499 is still elevated while its text already says 85%. Both limits,
    // 0.6 and 0.85, belong to the higher grade.
    struct Case { std::optional<double> average; double usage; Status status; std::string label, first; };
    for (const auto& c : std::vector<Case>{
             {0.59, 0.99, Status::good, "Normal", "59% average over the last 5 minutes on 8 cores."},
             {0.6, 0.0, Status::elevated, "Elevated", "60% average over the last 5 minutes on 8 cores."},
             {0.8499, 0.0, Status::elevated, "Elevated", "85% average over the last 5 minutes on 8 cores."},
             {0.85, 0.0, Status::high, "High", "85% average over the last 5 minutes on 8 cores."},
             {std::nullopt, 0.9, Status::high, "High", "90% average over the last 5 minutes on 8 cores."}}) {
        auto s = calm();
        s.cpu->usage = c.usage;
        const auto cpu = HealthEvaluator::evaluate(s, c.average)[0];
        EXPECT_EQ(cpu.status, c.status) << c.first;
        EXPECT_EQ(cpu.label, c.label) << c.first;
        // calm() has no applications, so these two lines are the whole evidence; a busiest app
        // would add a third.
        EXPECT_EQ(cpu.evidence, (std::vector<std::string>{c.first, "Load average 1.50 (1 min)."}));
    }

    // An app is named above 20% of a core, not at it: 0.2 adds no line and 0.21 does. Between
    // equals, the one listed first is named.
    struct Busy { std::vector<ApplicationSnapshot> apps; std::optional<std::string> line; };
    for (const auto& c : std::vector<Busy>{
             {{app("a", 0.2)}, std::nullopt},
             {{app("a", 0.1), app("compiler", 0.21)}, "compiler is the busiest app at 21%."},
             {{app("first", 1.5), app("second", 1.5)}, "first is the busiest app at 150%."}}) {
        auto s = calm();
        s.applications = c.apps;
        const auto cpu = HealthEvaluator::evaluate(s)[0];
        if (!c.line) EXPECT_EQ(cpu.evidence.size(), 2u);
        else EXPECT_EQ(cpu.evidence.back(), *c.line);
    }
}

TEST(HealthEvaluator, MemoryGradesAndEvidence) {
    // The grade follows the pressure level, not the percentage, which is 40% in all these cases.
    // The duration line needs more than 60 seconds: 60 adds nothing, 61 reads "1 min" and 7200
    // reads "2h". When present it comes first, and the swap line appears last, when swap is not
    // zero.
    struct Case {
        MemoryPressure pressure;
        uint64_t swap;
        std::optional<double> elevatedFor;
        Status status;
        std::string label;
        std::vector<std::string> evidence;
    };
    const std::string used = "8.00 GB used of 16.0 GB, 512 MB compressed.";
    for (const auto& c : std::vector<Case>{
             {MemoryPressure::normal, 0, std::nullopt, Status::good, "Normal", {"Memory pressure 40% (Normal).", used}},
             {MemoryPressure::warning, 0, 60, Status::elevated, "Pressure", {"Memory pressure 40% (Elevated).", used}},
             {MemoryPressure::warning, 0, 61, Status::elevated, "Pressure",
              {"Pressure has stayed elevated for 1 min.", "Memory pressure 40% (Elevated).", used}},
             {MemoryPressure::critical, kGiB, 7200, Status::high, "Critical",
              {"Pressure has stayed critical for 2h.", "Memory pressure 40% (Critical).", used,
               "1.00 GB of swap in use."}}}) {
        auto s = calm();
        s.memory->pressure = c.pressure;
        s.memory->swapUsed = c.swap;
        const auto memory = HealthEvaluator::evaluate(s, std::nullopt, c.elevatedFor)[1];
        EXPECT_EQ(memory.status, c.status) << c.label;
        EXPECT_EQ(memory.label, c.label);
        EXPECT_EQ(memory.evidence, c.evidence);
    }
}

TEST(HealthEvaluator, ProcessorOrMemoryThatCouldNotBeReadIsUnavailable) {
    auto s = calm();
    s.cpu.reset();
    s.memory.reset();
    // 0.9 would grade the processor high and 7200 would add a duration line if the readings were
    // there. Passing both shows that figures from elsewhere don't stand in for a missing reading.
    const auto rows = HealthEvaluator::evaluate(s, 0.9, 7200);
    EXPECT_EQ(rows[0], (HealthCategory{.id = "cpu", .name = "CPU", .symbol = "cpu", .status = Status::unknown,
                                       .label = "Unavailable",
                                       .evidence = {"The processor's figures couldn't be read."},
                                       .destination = "cpu"}));
    EXPECT_EQ(rows[1].status, Status::unknown);
    EXPECT_EQ(rows[1].label, "Unavailable");
    EXPECT_EQ(rows[1].evidence, std::vector<std::string>{"Memory figures couldn't be read."});
}

TEST(HealthEvaluator, StorageGrades) {
    // Space is low under 10 GB or under 10% free, and either is enough. 9,999,999,999 of 50 GB is
    // nearly 20% free but one byte short; 390 GB of 4 TB is plenty of bytes but 9.75%. Exactly 10
    // GB of 100 GB meets both limits and is good. Percentages are cut, not rounded, so 9.75 reads
    // 9%, while the byte count does round up to "10 GB".
    struct Case {
        std::vector<VolumeInfo> volumes;
        Status status;
        std::string label;
        std::string evidence;
        std::string destination;
    };
    // Only the sizes vary. A total of 0 is treated like having no volume at all, which also avoids
    // dividing by it, and the row then leads to "disk" instead of "storage".
    auto root = [](uint64_t total, uint64_t available) {
        return VolumeInfo{.name = "Startup Disk", .mountPoint = "/", .total = total, .available = available, .isRoot = true};
    };
    const std::string unread = "The startup volume couldn't be read.";
    for (const auto& c : std::vector<Case>{
             {{root(50'000'000'000, 9'999'999'999)}, Status::high, "Low Space",
              "10 GB available of 50 GB on Startup Disk (19% free).", "storage"},
             {{root(100'000'000'000, 10'000'000'000)}, Status::good, "Healthy",
              "10 GB available of 100 GB on Startup Disk (10% free).", "storage"},
             {{root(4'000'000'000'000, 390'000'000'000)}, Status::high, "Low Space",
              "390 GB available of 4 TB on Startup Disk (9% free).", "storage"},
             {{root(0, 0)}, Status::unknown, "Unavailable", unread, "disk"},
             {{}, Status::unknown, "Unavailable", unread, "disk"}}) {
        auto s = calm();
        s.disk.volumes = c.volumes;
        const auto storage = HealthEvaluator::evaluate(s)[2];
        EXPECT_EQ(storage.status, c.status) << c.evidence;
        EXPECT_EQ(storage.label, c.label) << c.evidence;
        EXPECT_EQ(storage.evidence, std::vector<std::string>{c.evidence});
        EXPECT_EQ(storage.destination, c.destination);
    }
}

TEST(HealthEvaluator, BatteryGrades) {
    // A condition that asks for service outranks the capacity: 95% is still high. The match
    // ignores case, as "REPLACE SOON" shows, but the evidence quotes the text unchanged. Otherwise
    // capacity decides, with 80 good and 79 aging, and a condition of "Good" does not soften that.
    // Values that are absent leave out their sentence.
    struct Case {
        std::optional<int64_t> health;
        std::optional<std::string> condition;
        std::optional<int64_t> cycles;
        Status status;
        std::string label;
        std::vector<std::string> evidence;
    };
    for (const auto& c : std::vector<Case>{
             {95, "Service Recommended", 512, Status::high, "Service Recommended",
              {"Maximum capacity 95% of the original design.", "Linux reports the condition as \u201cService Recommended\u201d.",
               "512 charge cycles."}},
             {90, "REPLACE SOON", std::nullopt, Status::high, "Service Recommended",
              {"Maximum capacity 90% of the original design.", "Linux reports the condition as \u201cREPLACE SOON\u201d."}},
             {80, std::nullopt, std::nullopt, Status::good, "Healthy", {"Maximum capacity 80% of the original design."}},
             {79, "Good", std::nullopt, Status::elevated, "Aging",
              {"Maximum capacity 79% of the original design.", "Linux reports the condition as \u201cGood\u201d."}},
             {std::nullopt, std::nullopt, std::nullopt, Status::good, "Healthy", {"Battery details are unavailable."}}}) {
        auto s = calm();
        s.battery = {.isPresent = true, .cycleCount = c.cycles, .healthPercent = c.health, .healthCondition = c.condition};
        // The battery row takes index 3 because it is present here, pushing thermal to 4.
        const auto battery = HealthEvaluator::evaluate(s)[3];
        EXPECT_EQ(battery.status, c.status) << c.label;
        EXPECT_EQ(battery.label, c.label);
        EXPECT_EQ(battery.evidence, c.evidence);
    }
}

TEST(HealthEvaluator, ThermalGradesAndEvidence) {
    // The state alone sets the grade; temperatures and fans are evidence. Without an average the
    // whole temperature sentence is replaced, even if a hottest value such as 90 is known, whereas
    // a missing hottest value is just worded as unavailable. Fan speeds are cut to whole numbers,
    // so 1800.9 reads 1800 rpm.
    struct Case {
        std::optional<ThermalLevel> state;
        std::optional<double> average, hottest;
        std::vector<FanReading> fans;
        Status status;
        std::string label;
        std::vector<std::string> evidence;
    };
    for (const auto& c : std::vector<Case>{
             {ThermalLevel::nominal, 48, 55, {}, Status::good, "Normal",
              {"Linux thermal state: Nominal.", "CPU 48 °C average, 55 °C hottest sensor."}},
             {ThermalLevel::fair, 70, std::nullopt, {{.rpm = 1800.9}, {.id = 1, .rpm = 2000}}, Status::elevated, "Elevated",
              {"Linux thermal state: Fair.", "CPU 70 °C average, Unavailable hottest sensor.", "Fans: 1800 rpm, 2000 rpm."}},
             {ThermalLevel::serious, std::nullopt, 90, {}, Status::high, "High",
              {"Linux thermal state: Serious.", "CPU temperature is unavailable on this computer."}},
             {ThermalLevel::critical, std::nullopt, std::nullopt, {}, Status::high, "High",
              {"Linux thermal state: Critical.", "CPU temperature is unavailable on this computer."}},
             // Sensors but no thermal zone: the row says so and grades nothing, so it never
             // counts towards the overall status.
             {std::nullopt, 48, 55, {}, Status::unknown, "Unavailable",
              {"Linux reports no thermal state on this computer.", "CPU 48 °C average, 55 °C hottest sensor."}}}) {
        auto s = calm();
        s.thermal = {.state = c.state, .cpuTemperature = c.average, .cpuHottest = c.hottest, .fans = c.fans};
        const auto thermal = HealthEvaluator::evaluate(s)[3];
        // calm() has no battery, so thermal sits at index 3. Checking the id keeps a shifted row
        // from being graded by mistake.
        EXPECT_EQ(thermal.id, "thermal");
        EXPECT_EQ(thermal.status, c.status) << c.label;
        EXPECT_EQ(thermal.label, c.label);
        EXPECT_EQ(thermal.evidence, c.evidence);
    }
}

TEST(HealthEvaluator, BackgroundActivity) {
    // Adds up the processes that are not running apps: "shown" uses three cores and is left out,
    // so 4 + 3 + 2 gives 9.0%. Small totals keep one decimal, larger ones none. 59% is still good
    // and 76% is elevated. Minor processes go unnamed: d is listed at 50% but not a at 4%, and x,
    // y and z are listed but not w at 6%.
    struct Case {
        std::vector<ApplicationSnapshot> apps;
        bool systemIncluded;
        Status status;
        std::vector<std::string> evidence;
    };
    for (const auto& c : std::vector<Case>{
             {{}, true, Status::good, {"Background processes are using 0.0% of CPU (100% = one core)."}},
             {{app("a", 0.04, false), app("b", 0.03, false), app("c", 0.02, false), app("shown", 3.0)}, true, Status::good,
              {"Background processes are using 9.0% of CPU (100% = one core)."}},
             {{app("a", 0.04, false), app("b", 0.03, false), app("c", 0.02, false), app("d", 0.5, false)}, true,
              Status::good, {"Background processes are using 59% of CPU (100% = one core).", "Busiest: d 50%."}},
             {{app("x", 0.3, false), app("y", 0.3, false), app("z", 0.1, false), app("w", 0.06, false)}, false,
              Status::elevated,
              {"Background processes are using 76% of CPU (100% = one core).", "Busiest: x 30%, y 30%, z 10%.",
               "System processes are measured while the window or menu is open."}}}) {
        auto s = calm();
        s.applications = c.apps;
        s.systemProcessMetricsIncluded = c.systemIncluded;
        // Background comes last with or without a battery row, so back() is steadier than an
        // index.
        const auto background = HealthEvaluator::evaluate(s).back();
        EXPECT_EQ(background.status, c.status) << c.evidence[0];
        EXPECT_EQ(background.label, c.status == Status::good ? "Normal" : "Elevated");
        EXPECT_EQ(background.evidence, c.evidence);
        EXPECT_EQ(background.destination, "processes");
    }
}
