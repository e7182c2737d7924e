/*
 * Checks how a snapshot becomes the CPU page: the usage figure, the stats, one entry per core and
 * the busiest applications. present() is also given the five-minute average, the number of cores
 * that have a history, and the figures for today. The CPU reading is optional and the applications
 * are separate from it, so a failed reading empties the first parts but not the list. How
 * percentages of applications read depends on settings shared through Formatters.
 */
#include <gtest/gtest.h>

#include "Features/CPU/CPUPresenter.h"
#include "support/SettingsGuard.h"
#include "support/Snapshots.h"

using namespace quillmere;
using namespace quillmere::CPUPresenter;
using Kind = CoreLoad::Kind;

namespace {

// User and system add up to the usage of 0.374, so the figure and its caption agree. The cpu
// member is dereferenced here, so snapshotAt() must have filled it in.
SystemSnapshot machine() {
    SystemSnapshot s = test::snapshotAt(test::kMay1, 1);
    s.cpu->brand = "AMD Ryzen 7 7840U w/ Radeon 780M Graphics";
    s.cpu->usage = 0.374;
    s.cpu->user = 0.25;
    s.cpu->system = 0.124;
    s.cpu->loadAverage = {0.5, 0.25, 0};
    return s;
}

std::string statValue(const View& view, const std::string& label) {
    for (const auto& s : view.stats)
        if (s.label == label) return s.value;
    return "(no " + label + ")";
}

} // namespace

TEST(CPUPresenter, UsageFigureAndStats) {
    // Percentages are shown whole: 0.2049 reads 20%, 0.374 reads 37% and 0.124 reads 12%.
    const auto view = present(machine(), 0.2049, 12, {.cpuAverageToday = 0.31});
    EXPECT_EQ(view.subtitle, "AMD Ryzen 7 7840U w/ Radeon 780M Graphics");
    EXPECT_EQ(view.usage, (MetricParts::Figure{.value = "37%", .caption = "User 25% \u00B7 System 12%"}));
    EXPECT_EQ(view.stats, (std::vector<MetricParts::Stat>{
                              {"5-min average", "20%", {}}, {"Today average", "31%", {}}, {"Load average", "0.50  0.25  0.00", {}}}));

    // An average that is not there yet is shown as a dash, so that it cannot be taken for a real
    // 0%.
    const auto early = present(machine(), std::nullopt, 0, {});
    EXPECT_EQ(statValue(early, "5-min average"), "\u2014");
    EXPECT_EQ(statValue(early, "Today average"), "\u2014");
    EXPECT_EQ(chart().label(0.5), "50%");
}

TEST(CPUPresenter, FailedReadIsUnavailableNotIdle) {
    SystemSnapshot s = machine();
    // Only the CPU reading is dropped. The figures that came from it say "Unavailable", while the
    // average passed in and the application list carry on.
    s.cpu.reset();
    s.applications = {test::appWith("a", 0.5)};
    const auto view = present(s, 0.3, 12, {});
    EXPECT_FALSE(view.subtitle);
    EXPECT_EQ(view.usage, (MetricParts::Figure{.value = "Unavailable"}));
    EXPECT_EQ(statValue(view, "Load average"), "Unavailable");
    EXPECT_EQ(statValue(view, "5-min average"), "30%") << "the live series still holds earlier ticks";
    EXPECT_TRUE(view.cores.empty());
    EXPECT_EQ(view.apps.size(), 1u);
}

TEST(CPUPresenter, CoreLabelsColoursAndSparklines) {
    struct Case {
        CoreLoad core;
        std::string label;
        Hue hue;
    };
    // Colour changes at exactly 0.6 and 0.85, with 0.59 still below the first step. An efficiency
    // core stays at the good colour even at 0.95. The ids are out of order on purpose: labels
    // follow the id, not the position in the list.
    const std::vector<Case> cases = {
        {{.id = 4, .kind = Kind::efficiency, .usage = 0.95}, "E4", Hues::good},
        {{.id = 0, .kind = Kind::performance, .usage = 0.59}, "P0", Hues::accent},
        {{.id = 1, .kind = Kind::performance, .usage = 0.6}, "P1", Hues::elevated},
        {{.id = 2, .kind = Kind::performance, .usage = 0.85}, "P2", Hues::high},
        {{.id = 7, .kind = Kind::unknown, .usage = 0.9}, "C7", Hues::high},
        {{.id = 12, .kind = Kind::unknown, .usage = 0.1}, "C12", Hues::accent},
    };
    SystemSnapshot s = machine();
    for (const auto& c : cases) s.cpu->cores.push_back(c.core);
    const auto view = present(s, std::nullopt, 8, {});
    ASSERT_EQ(view.cores.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Core& core = view.cores[i];
        EXPECT_EQ(core.id, cases[i].core.id);
        EXPECT_EQ(core.label, cases[i].label);
        EXPECT_EQ(core.hue, cases[i].hue) << core.label;
        EXPECT_EQ(core.fraction, cases[i].core.usage) << core.label;
        // Eight histories: cores 0…7 have one, core 12 does not.
        EXPECT_EQ(core.sparkline, cases[i].core.id < 8) << core.label;
    }
    EXPECT_EQ(view.cores[0].percent, "95%");
    EXPECT_EQ(view.coresNote, "Cores are labelled E (efficiency) or P (performance) from the chip's core layout.");
}

// Cores of one kind read C0, C1…: the note on E and P labels belongs to a hybrid CPU only.
TEST(CPUPresenter, CoreNoteOnlyWhereCoresAreLabelledByKind) {
    SystemSnapshot s = machine();
    // Both cores keep the default kind, so there is no note. Changing a single one to efficiency
    // is enough to bring it up, and without a CPU reading there are no cores to explain.
    s.cpu->cores = {{.id = 0, .usage = 0.2}, {.id = 1, .usage = 0.3}};
    EXPECT_FALSE(present(s, std::nullopt, 2, {}).coresNote);
    s.cpu->cores[1].kind = Kind::efficiency;
    EXPECT_TRUE(present(s, std::nullopt, 2, {}).coresNote);
    s.cpu.reset();
    EXPECT_FALSE(present(s, std::nullopt, 2, {}).coresNote);
}

TEST(CPUPresenter, BusiestApplicationsStableCutAndScaled) {
    // Declared before anything is changed and kept until the test ends, because the scale and core
    // count set further down are shared state that later tests would see.
    test::SettingsGuard guard;
    SystemSnapshot s = machine();
    // Memory descending, as the aggregator gives them.
    s.applications = {test::appWith("a", 0.3, 900), test::appWith("b", 2.5, 800), test::appWith("c", 0.3, 700)};
    // The number of pids becomes the detail "3 proc".
    s.applications[1].pids = {10, 11, 12};
    // These use 0 to 0.06, which makes ten applications in all. The cut at eight ends with z2, and
    // z1 and z0 are left out. Above them a and c tie at 0.3 and keep their memory order.
    for (int i = 0; i < 7; ++i) s.applications.push_back(test::appWith("z" + std::to_string(i), 0.01 * i));
    auto view = present(s, std::nullopt, 0, {});
    ASSERT_EQ(view.apps.size(), 8u);
    std::vector<std::string> keys;
    for (const auto& a : view.apps) keys.push_back(a.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c", "z6", "z5", "z4", "z3", "z2"}));
    EXPECT_EQ(view.apps[0], (MetricParts::AppRow{.key = "b", .name = "App b", .value = "250%", .detail = "3 proc", .fraction = 1,
                                                 .hue = Hues::cpu}));
    // Bars are scaled to the busiest application, here 2.5 cores, so 0.3 fills 0.12 of the width.
    EXPECT_DOUBLE_EQ(view.apps[1].fraction, 0.3 / 2.5);

    Formatters::cpuScale = CPUScale::perMac;
    // The load of 2.5 cores is now divided by all 10, which turns 250% into 25%.
    Formatters::logicalCores = 10;
    EXPECT_EQ(present(s, std::nullopt, 0, {}).apps[0].value, "25%") << "the per-Mac scale applies";

    s.applications = {test::appWith("idle1", 0), test::appWith("idle2", 0)};
    view = present(s, std::nullopt, 0, {});
    ASSERT_EQ(view.apps.size(), 2u) << "idle applications are still listed";
    EXPECT_EQ(view.apps[0].fraction, 0) << "scale 0.01: empty bars";

    s.applications.clear();
    EXPECT_TRUE(present(s, std::nullopt, 0, {}).apps.empty());
}
