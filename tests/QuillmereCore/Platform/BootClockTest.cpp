#include <gtest/gtest.h>

#include <fmt/format.h>

#include "Platform/BootClock.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// A /proc/stat whose btime the test moves as the kernel would after a wall-clock step.
struct Machine {
    test::TempDir dir;
    double wall = 1'700'000'100.25;
    double sinceBoot = 100;

    void btime(int64_t seconds) const { dir.write("proc/stat", fmt::format("cpu  1 2 3 4\nbtime {}\n", seconds)); }
    BootClock clock() {
        return BootClock(FsRoot{dir.path()},
                         {.wall = [this] { return wall; }, .sinceBoot = [this] { return sinceBoot; }});
    }
};

} // namespace

TEST(BootClock, DerivedAgainOnlyWhenTheWallClockSteps) {
    Machine m;
    m.btime(1'700'000'000);
    auto clock = m.clock();
    EXPECT_EQ(clock.instant(), 1'700'000'000.25) << "the clocks' exact instant, which btime's whole seconds confirm";

    struct Step { double wallStep; double elapsed; Date instant; };
    for (const auto& step : std::vector<Step>{
             {0, 50, 1'700'000'000.25},    // time passing moves both clocks alike
             {0.9, 1, 1'700'000'000.25},   // slewing drift under a second is left alone
             {0.2, 1, 1'700'000'001.35},   // …until it adds up past a second
             {-3600, 1, 1'699'996'401.35}, // set back an hour
         }) {
        m.wall += step.wallStep + step.elapsed;
        m.sinceBoot += step.elapsed;
        m.btime(static_cast<int64_t>(m.wall - m.sinceBoot));
        EXPECT_NEAR(clock.instant().value_or(0), step.instant, 1e-6) << step.wallStep;
    }
}

TEST(BootClock, BtimeWhenTheClocksCannotBeTrusted) {
    Machine m;
    m.btime(1'600'000'000); // a time namespace or a broken clock: far from wall − since-boot
    EXPECT_EQ(m.clock().instant(), 1'600'000'000);

    test::TempDir fixture;
    fixture.write("proc/stat", "btime 1500000000\n");
    BootClock fromFile{FsRoot{fixture.path()}};
    EXPECT_EQ(fromFile.instant(), 1'500'000'000) << "a fixture tree has only its btime";
    fixture.write("proc/stat", "btime 1500000900\n");
    EXPECT_EQ(fromFile.instant(), 1'500'000'000) << "read once: without clocks there is no step to notice";

    Machine noStat;
    EXPECT_EQ(noStat.clock().instant(), 1'700'000'000.25) << "no btime: the clocks alone";
    EXPECT_FALSE(BootClock{FsRoot{"/nonexistent"}}.instant());

    const double live = BootClock{}.instant().value_or(0);
    EXPECT_NEAR(live, Clock::now() - Monotonic::now(), 0.01);
}
