/*
 * Checks how successive per-process counter readings become rates, first in the tracker alone and
 * then in the samplers built around tool output. Most tests hand a sampler a callable that plays
 * back prepared readings and pass the time in by hand, so a trace such as "200 more in 2 seconds"
 * is exact and needs no waiting. A reading has to come before a rate can, so the order of the
 * sample calls matters in each sequence. Two tests use the default tool of the machine instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "Collectors/GPUProcessSampler.h"
#include "Collectors/NettopSampler.h"
#include "Collectors/RateTracker.h"
#include "Collectors/SystemProcessSampler.h"

using namespace quillmere;

namespace {

using Counters = std::unordered_map<int32_t, uint64_t>;
using Rates = std::unordered_map<int32_t, double>;

// A tool whose successive runs print the given outputs (absent: the run failed).
struct ScriptedTool {
    // An absent element stands for a failed run in the middle of a script; running past the last
    // element counts as a failure too.
    std::vector<std::optional<std::string>> outputs;
    size_t runs = 0;
    // The cursor moves on with each output served, so the samplers get this through a lambda that
    // captures the tool by reference.
    std::optional<std::string> operator()() { return runs < outputs.size() ? outputs[runs++] : std::nullopt; }
};

} // namespace

TEST(RateTracker, RatesFromTheSecondReadingOn) {
    RateTracker<uint64_t> tracker;
    EXPECT_EQ(tracker.rates({{1, 1000}, {2, 50}}, 10), Rates{}) << "first sightings give no entry, not 0";
    // Pid 2 gives (250 - 50) / (12 - 10) = 100. Pid 1 fell from 1000 to 400, where an unsigned
    // subtraction would wrap to a huge value.
    EXPECT_EQ(tracker.rates({{1, 400}, {2, 250}, {3, 7}}, 12), (Rates{{2, 100}}))
        << "a counter that went back gives no rate; a new pid none either";
    EXPECT_EQ(tracker.rates({{1, 600}, {3, 9}}, 14), (Rates{{1, 100}, {3, 1}})) << "the lower value is the baseline";
    EXPECT_FALSE(tracker.previous.contains(2)) << "a pid missing from a reading is forgotten";
    EXPECT_EQ(tracker.rates({{1, 700}}, 14), Rates{}) << "a time that did not advance gives no rate";
    // (900 - 700) / (16 - 14) = 100: the reading at the repeated time gave no rate but still
    // replaced the baseline. Against the older 600 this would be 150.
    EXPECT_EQ(tracker.rates({{1, 900}}, 16), (Rates{{1, 100}}));
}

TEST(NettopSampler, ParsesTheToolsCSV) {
    using Totals = NettopSampler::Totals;
    // The pid follows the dot, and rows of the same pid add up: 500 + 1 and 700 + 2 for 1234. Rows
    // without a dot, with an empty or non-numeric pid, an empty count or too few columns are
    // dropped without spoiling the rest.
    const std::string text = "time,,bytes_in,bytes_out,\n"
                             "Some App.1234,500,700,\n"
                             "agent,5,6\n"
                             "tool.12a,5,6\n"
                             "tool.12,,6\n"
                             "tool.,1,1\n"
                             "short.9,1\n"
                             "\n"
                             "Some App.1234,1,2,\n"
                             "ssh.88,10,20\n";
    EXPECT_EQ(NettopSampler::parse(text),
              (std::unordered_map<int32_t, Totals>{{1234, {501, 702}}, {88, {10, 20}}}));
    EXPECT_TRUE(NettopSampler::parse("time,,bytes_in,bytes_out,\n").empty());
    EXPECT_TRUE(NettopSampler::parse("").empty());
}

TEST(NettopSampler, AFailedRunServesTheLastRatesAndReportsUnavailable) {
    const std::string header = "time,,bytes_in,bytes_out,\n";
    // Between t = 0 and t = 2, pid 1 gains 200 in and 50 out, hence 100 and 25 per second. The run
    // at t = 6 gains 400 and 100 over the four seconds since t = 2, which gives the same rates;
    // measured from the failed run at t = 4 they would double.
    ScriptedTool tool{{header + "a.1,100,0,\n", header + "a.1,300,50,\nb.2,5,5,\n", std::nullopt,
                       header + "a.1,700,150,\nb.2,5,5,\n", header}};
    NettopSampler sampler([&] { return tool(); });
    using R = NettopSampler::Rates;
    // The run succeeds, but a first reading has nothing to compare with.
    EXPECT_TRUE(sampler.sample(0).empty());
    EXPECT_EQ(sampler.sample(2), (std::unordered_map<int32_t, R>{{1, {100, 25}}}));
    EXPECT_TRUE(sampler.isAvailable());

    EXPECT_EQ(sampler.sample(4), (std::unordered_map<int32_t, R>{{1, {100, 25}}}));
    EXPECT_FALSE(sampler.isAvailable());
    EXPECT_EQ(sampler.lastRates(), (std::unordered_map<int32_t, R>{{1, {100, 25}}}));

    // The failed run left the baselines of t = 2 in place.
    EXPECT_EQ(sampler.sample(6), (std::unordered_map<int32_t, R>{{1, {100, 25}}, {2, {0, 0}}}));
    EXPECT_TRUE(sampler.isAvailable());
    EXPECT_TRUE(sampler.sample(8).empty()) << "a header alone forgets every pid";
}

TEST(NettopSampler, TheToolIsMissingOnLinux) {
    NettopSampler sampler;
    // The default constructor uses the real tool, which belongs to macOS, so this expects a
    // machine without it.
    EXPECT_FALSE(sampler.isAvailable()) << "unavailable before the first run";
    EXPECT_TRUE(sampler.sample(1).empty());
    EXPECT_FALSE(sampler.isAvailable());
}

TEST(SystemProcessSampler, ParsesPsLines) {
    using Totals = SystemProcessSampler::Totals;
    // Times become hundredths of a second and the memory column stays as printed. A later line for
    // a pid replaces the earlier one, as for pid 1, where nettop rows would be summed. Extra
    // columns are ignored; a line with a bad pid, a bad time or no memory is dropped.
    EXPECT_EQ(SystemProcessSampler::parse("  123  1:02.50  2048\n"
                                          "123 abc 2048\n"
                                          "7 00:00:01\n"
                                          "x 00:00:01 5\n"
                                          "  1 00:00:09 14924\n"
                                          "\n"
                                          "1 00:00:10 15000\n"
                                          "42 2-03:04:05 0 extra\n"),
              (std::unordered_map<int32_t, Totals>{{123, {6250, 2048}}, {1, {1000, 15000}}, {42, {18384500, 0}}}));
}

TEST(SystemProcessSampler, CPUTimeTexts) {
    struct Case { const char* text; std::optional<uint64_t> centis; };
    // A day part that is empty or not a number counts as 0, but a time must follow the dash. Empty
    // fields between colons vanish, so "1::2" is 1 * 60 + 2 seconds and not an hour and two
    // seconds. Values that are not finite or don't fit the integer give nothing.
    for (const auto& c : std::vector<Case>{{"0:00.00", 0},
                                           {"1:02.50", 6250},
                                           {"01:00:00", 360000},
                                           {"2-03:04:05", (2 * 86400 + 3 * 3600 + 4 * 60 + 5) * 100},
                                           {"-05:00", 30000},
                                           {"x-1:00", 6000},
                                           {"3-", std::nullopt},
                                           {"0:00.29", 28}, // the double product is truncated
                                           {"1::2", 62 * 100},
                                           {"", std::nullopt},
                                           {":", std::nullopt},
                                           {"1:ab", std::nullopt},
                                           {"nan", std::nullopt},
                                           {"1e300:00", std::nullopt}})
        EXPECT_EQ(SystemProcessSampler::parseCPUTime(c.text), c.centis) << c.text;
}

TEST(SystemProcessSampler, RatesInCoresAndResidentBytes) {
    // CPU is seconds used per second passed: pid 10 goes from 1 s to 3 s in 4 s, so 0.5 cores.
    // Memory is printed in KiB, so 100 becomes 102400 bytes. A first sighting is listed with 0 CPU
    // here, since its memory is already known.
    ScriptedTool tool{{"10 00:00:01 100\n20 00:00:00 4\n", "10 00:00:03 200\n20 00:00:00 4\n30 00:00:05 8\n",
                       std::nullopt, "30 00:00:06 8\n"}};
    SystemProcessSampler sampler([&] { return tool(); });
    using E = SystemProcessSampler::Entry;
    EXPECT_EQ(sampler.sample(0), (std::unordered_map<int32_t, E>{{10, {0, 102400}}, {20, {0, 4096}}}));
    EXPECT_EQ(sampler.sample(4), (std::unordered_map<int32_t, E>{{10, {0.5, 204800}}, {20, {0, 4096}}, {30, {0, 8192}}}));
    EXPECT_EQ(sampler.sample(8), sampler.last()) << "a failed run serves the last entries";
    EXPECT_EQ(sampler.last().size(), 3u);
    // Pid 30 went from 5 s at t = 4 to 6 s at t = 12: 1 / 8 = 0.125.
    EXPECT_EQ(sampler.sample(12), (std::unordered_map<int32_t, E>{{30, {0.125, 8192}}}))
        << "exited processes drop out; rates span the failed run";
}

TEST(SystemProcessSampler, RunsTheRealTool) {
    SystemProcessSampler sampler;
    auto entries = sampler.sample(1);
    // One sample is enough, because first sightings are listed. The assertion must stop the test
    // here, as at() throws for a missing pid.
    ASSERT_TRUE(entries.contains(::getpid())) << "ps lists this test";
    EXPECT_GT(entries.at(::getpid()).rss, 0u);
}

TEST(GPUProcessSampler, FractionsOfOneEngineSecond) {
    // Counters are nanoseconds of engine time. Pid 5 gains 0.5 s in 2 s, a fraction of 0.25; pid 6
    // gains 2.6 s in 2 s; pid 7 is new in the second reading and gets no entry.
    std::vector<Counters> readings{{{5, 1'000'000'000}, {6, 0}}, {{5, 1'500'000'000}, {6, 2'600'000'000}, {7, 1}}};
    size_t next = 0;
    // The index stops at the last reading, so further samples would repeat it instead of running
    // off the vector.
    GPUProcessSampler sampler([&] { return readings[std::min(next++, readings.size() - 1)]; });
    EXPECT_TRUE(sampler.sample(10).empty());
    EXPECT_EQ(sampler.sample(12), (Rates{{5, 0.25}, {6, 1.0}})) << "1.3 s of engine time per second is capped at 1";
    EXPECT_EQ(sampler.last(), (Rates{{5, 0.25}, {6, 1.0}}));
}
