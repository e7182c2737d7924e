/*
 * Checks how a recorder's bookkeeping becomes averages and ranked, filtered lists, and how the
 * finished summary survives its JSON text. The tests of limits and lists mostly fill the
 * recorder's fields directly instead of going through add, so that a limit can be hit exactly. The
 * JSON tests start from one fully populated summary, alter it or its parsed text, and decode the
 * result. Decoding yields an optional that is empty when the text is refused, so it is checked
 * before its value is used.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Sessions/SessionRecorder.h"

using namespace quillmere;

namespace {

constexpr Date kMay1 = 1'714'521'600; // 2024-05-01T00:00:00Z
// 100 × 1024 × 1024 bytes, which an application's peak has to exceed for memory alone to keep its
// line.
constexpr double kMiB100 = 104'857'600;

// A recorder with one counted snapshot's worth of bookkeeping and the given application lines.
SessionRecorder withLines(const std::vector<SessionSummary::AppLine>& lines) {
    SessionRecorder recorder("r", kMay1);
    // One sample here and one per application below make each line present the whole time. Lines
    // are stored by key, so of two with the same key the later would replace the earlier.
    recorder.samples = 1;
    recorder.elapsed = 2;
    for (const auto& line : lines) {
        recorder.apps[line.key] = line;
        recorder.appSamples[line.key] = 1;
    }
    return recorder;
}

SessionSummary full() {
    return SessionSummary{
        .name = "Compile \"all\" — ünïcode",
        .start = kMay1 + 9 * 3600 + 30 * 60,
        .end = kMay1 + 10 * 3600,
        .samples = 900,
        .cpu = {.average = 0.1 + 0.2, .peak = 1},
        .memoryUsed = {.average = 8.5e9, .peak = 9e9},
        .memoryPressurePeak = "Critical",
        .swapPeak = 1e9,
        .gpu = SessionSummary::Stat{.average = 0.3, .peak = 0.9},
        .cpuTemperature = SessionSummary::Stat{.average = 61.5, .peak = 88},
        .systemPower = SessionSummary::Stat{.average = 12.25, .peak = 40},
        .diskRead = 1.5e9,
        .diskWrite = 2e9,
        .netIn = 3e6,
        .netOut = 4e6,
        .batteryStart = 90,
        .batteryEnd = 71,
        .apps = {{.key = "/usr/share/applications/a.desktop", .name = "Alpha", .avgCPU = 1.0 / 3, .cpuSeconds = 600,
                  .peakMemory = 2e9, .memoryChange = -1e8, .energyJ = 50, .diskWrite = 1e7, .network = 1e5,
                  .presentFraction = 0.75}},
        .processes = {{.pid = -5, .name = "cc1plus", .app = "exe:make", .cpuSeconds = 120.125, .peakMemory = 7e8}},
        .launchedApps = {"Beta", "Gamma"},
        .quitApps = {"Delta"},
    };
}

} // namespace

// With no counted sample the averages must come out as 0, not as a division by zero. The starting
// set holds a and the latest b, yet launched and quit stay empty, since names are learned from
// counted snapshots.
TEST(SessionSummary, EmptyRecording) {
    SessionRecorder recorder("Idle", kMay1);
    auto s = SystemSnapshot::empty(kMay1 + 1); // interval 0: never counted
    s.applications = {{.key = "a", .name = "Alpha", .isRunningApp = true}};
    recorder.add(s);
    s.applications = {{.key = "b", .name = "Beta", .isRunningApp = true}};
    recorder.add(s);

    const SessionSummary summary = recorder.summary(kMay1 + 60);
    EXPECT_EQ(summary, (SessionSummary{.name = "Idle", .start = kMay1, .end = kMay1 + 60}))
        << "no names were learned, so the differing sets name nothing";
    EXPECT_EQ(summary.memoryPressurePeak, "Normal");
    // An optional without a value is left out of the text, while an empty list is still written as
    // [], because decoding refuses a text without apps.
    const auto json = nlohmann::json::parse(summary.toJSON());
    for (const char* key : {"gpu", "cpuTemperature", "systemPower", "batteryStart", "batteryEnd"})
        EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(json.at("apps"), nlohmann::json::array());
    EXPECT_EQ(json.at("samples"), 0);
}

// A line is kept when any one of three figures is over its limit: 0.5 s, 100 MiB or 1 J. The first
// case sits on all three and is dropped; each of the next three lifts a single figure. NaN fails
// all the comparisons.
TEST(SessionSummary, ApplicationLineThresholdsAreStrict) {
    struct Case { SessionSummary::AppLine line; bool kept; };
    const std::vector<Case> cases = {
        {{.key = "at", .cpuSeconds = 0.5, .peakMemory = kMiB100, .energyJ = 1.0}, false},
        {{.key = "cpu", .cpuSeconds = 0.5000001, .peakMemory = kMiB100, .energyJ = 1.0}, true},
        {{.key = "memory", .cpuSeconds = 0.5, .peakMemory = kMiB100 + 1, .energyJ = 1.0}, true},
        {{.key = "energy", .cpuSeconds = 0.5, .peakMemory = kMiB100, .energyJ = 1.0000001}, true},
        {{.key = "nan", .cpuSeconds = NAN, .peakMemory = NAN, .energyJ = NAN}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withLines({c.line}).summary(kMay1).apps.size(), c.kept ? 1u : 0u) << c.line.key;
}

// The limits are 25 applications and 15 processes, tried one above and exactly at the limit.
// Entries go in with rising processor time, so cutting before ranking would drop the busiest.
TEST(SessionSummary, ListsAreCutAfterRanking) {
    struct Case { size_t apps; size_t processes; size_t keptApps; size_t keptProcesses; };
    for (const auto& c : std::vector<Case>{{26, 16, 25, 15}, {25, 15, 25, 15}}) {
        std::vector<SessionSummary::AppLine> lines;
        // At least 1 s each, above the 0.5 s limit, so a missing line was cut for its rank and not
        // filtered out.
        for (size_t i = 0; i < c.apps; ++i)
            lines.push_back({.key = fmt::format("k{:02}", i), .cpuSeconds = 1.0 + static_cast<double>(i)});
        auto recorder = withLines(lines);
        for (int32_t pid = 1; pid <= static_cast<int32_t>(c.processes); ++pid)
            recorder.procs[pid] = {.line = {.pid = pid, .cpuSeconds = static_cast<double>(pid)}};
        const auto summary = recorder.summary(kMay1);
        ASSERT_EQ(summary.apps.size(), c.keptApps);
        ASSERT_EQ(summary.processes.size(), c.keptProcesses);
        EXPECT_EQ(summary.apps.front().key, fmt::format("k{:02}", c.apps - 1)) << "most processor time first";
        // With 26 applications the line with 1 s falls out and the last one kept has 2 s; with 25
        // the last has 1 s.
        EXPECT_EQ(summary.apps.back().cpuSeconds, 1.0 + static_cast<double>(c.apps - c.keptApps));
        EXPECT_EQ(summary.processes.front().pid, static_cast<int32_t>(c.processes));
    }
}

// 0.8 s over 0.4 s would give an average of 2; dividing by at least 1 gives 0.8. Zero samples
// likewise count as one, so presence is 1 / 1 and not infinite. The 0.8 s also keep the line above
// the 0.5 s limit.
TEST(SessionSummary, AveragesDivideByAtLeastOneSecondAndOneSample) {
    auto recorder = withLines({{.key = "a", .cpuSeconds = 0.8}});
    recorder.elapsed = 0.4;
    recorder.samples = 0;
    recorder.appSamples["a"] = 1;
    recorder.firstMemory["a"] = 500;
    const auto line = recorder.summary(kMay1).apps.at(0);
    EXPECT_EQ(line.avgCPU, 0.8);
    EXPECT_EQ(line.presentFraction, 1);
    EXPECT_EQ(line.memoryChange, -500) << "no last memory counts 0";
}

TEST(SessionSummary, LaunchedAndQuitApplicationsByName) {
    SessionRecorder recorder("r", kMay1);
    // Keys only in the first set have quit, keys only in the last were launched, and "both" is
    // neither. The key "unnamed" has no entry in names and is left out.
    recorder.initialApps = std::set<std::string>{"a", "both", "q1", "q2"};
    recorder.lastApps = {"both", "l1", "l2", "l3", "unnamed"};
    recorder.names = {{"a", "zeta"}, {"both", "Both"}, {"q1", "Same"}, {"q2", "Same"},
                      {"l1", "beta"}, {"l2", "Zed"}, {"l3", "Émile"}};
    const auto summary = recorder.summary(kMay1);
    // Z (U+005A) comes before b (U+0062), which comes before É (U+00C9); a sort that ignored case
    // would put beta first.
    EXPECT_EQ(summary.launchedApps, (std::vector<std::string>{"Zed", "beta", "Émile"})) << "code point order";
    // Two keys share the name "Same" and both are listed: the comparison is by key, and names are
    // not merged afterwards.
    EXPECT_EQ(summary.quitApps, (std::vector<std::string>{"Same", "Same", "zeta"}));
}

TEST(SessionSummary, JSONRoundTripKeepsEverythingButFractionsOfDates) {
    SessionSummary summary = full();
    // The added 0.9 s is cut off, not rounded up, so the decoded summary equals full() again.
    summary.start += 0.9;
    const std::string text = summary.toJSON();
    EXPECT_EQ(text.find('\n'), std::string::npos) << "compact";
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json.at("start"), "2024-05-01T09:30:00Z");
    // The types matter because decoding refuses a fraction in these fields.
    EXPECT_TRUE(json.at("samples").is_number_integer());
    EXPECT_TRUE(json.at("processes")[0].at("pid").is_number_integer());

    const auto decoded = SessionSummary::fromJSON(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, full());
}

// For an optional field, null and a missing key both mean no value. Unknown keys are ignored, so a
// text with additional fields can still be read.
TEST(SessionSummary, DecodingAcceptsNullOptionalsAndUnknownKeys) {
    auto json = nlohmann::json::parse(full().toJSON());
    json["batteryStart"] = nullptr;
    json["gpu"] = nullptr;
    json.erase("batteryEnd");
    json["comment"] = "from a later version";
    json["diskRead"] = 1500000000; // an integer where a double belongs
    // 12:00 at two hours ahead of UTC is 10:00 UTC, the same moment full() ends.
    json["end"] = "2024-05-01T12:00:00+02:00";
    const auto decoded = SessionSummary::fromJSON(json.dump());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->batteryStart, std::nullopt);
    EXPECT_EQ(decoded->batteryEnd, std::nullopt);
    EXPECT_EQ(decoded->gpu, std::nullopt);
    EXPECT_EQ(decoded->diskRead, 1.5e9);
    EXPECT_EQ(decoded->end, kMay1 + 10 * 3600);
}

// Each case makes one change to a text that otherwise decodes, so the refusal can be traced to
// that change. The numbers out of range would wrap if merely cast: 4'294'967'296 is 2^32 and would
// become pid 0, and 2^64 - 1 would become -1 samples.
TEST(SessionSummary, DecodingRefusesIncompleteOrMistypedText) {
    const auto base = nlohmann::json::parse(full().toJSON());
    struct Case { const char* what; std::function<void(nlohmann::json&)> change; };
    const std::vector<Case> cases = {
        {"missing apps", [](auto& j) { j.erase("apps"); }},
        {"null name", [](auto& j) { j["name"] = nullptr; }},
        {"fraction in samples", [](auto& j) { j["samples"] = 1.5; }},
        {"fraction in pid", [](auto& j) { j["processes"][0]["pid"] = 2.5; }},
        {"pid beyond 32 bits", [](auto& j) { j["processes"][0]["pid"] = 4'294'967'296LL; }},
        {"samples beyond 64 bits", [](auto& j) { j["samples"] = 18'446'744'073'709'551'615ULL; }},
        {"battery as text", [](auto& j) { j["batteryStart"] = "90"; }},
        {"optional stat of the wrong type", [](auto& j) { j["gpu"] = 0.5; }},
        {"stat without peak", [](auto& j) { j["cpu"].erase("peak"); }},
        {"app line without network", [](auto& j) { j["apps"][0].erase("network"); }},
        {"number as a name", [](auto& j) { j["launchedApps"][0] = 7; }},
        {"date with a fraction", [](auto& j) { j["start"] = "2024-05-01T09:30:00.5Z"; }},
        {"date without zone", [](auto& j) { j["end"] = "2024-05-01T10:00:00"; }},
        {"everything", [](auto& j) { j = nlohmann::json::object(); }},
        {"an array", [](auto& j) { j = nlohmann::json::array({j}); }},
    };
    for (const auto& c : cases) {
        auto json = base;
        c.change(json);
        EXPECT_EQ(SessionSummary::fromJSON(json.dump()), std::nullopt) << c.what;
    }
    // Text that is no JSON at all must give an empty result as well, not let the parser's
    // exception out.
    for (const char* text : {"{}", "", "not json", "{\"name\": \"x\""})
        EXPECT_EQ(SessionSummary::fromJSON(text), std::nullopt) << text;
}

// A figure with no JSON form must not cost the whole summary.
TEST(SessionSummary, NonFiniteFiguresAreStoredAsZeroOrAbsent) {
    SessionSummary summary = full();
    summary.cpu.average = NAN;
    // One bad half is enough to drop an optional statistic whole, though its average of 0.3 is
    // fine; a plain figure becomes 0 instead.
    summary.gpu->peak = INFINITY;
    summary.systemPower->average = -INFINITY;
    summary.netIn = NAN;
    summary.apps[0].avgCPU = INFINITY;
    summary.processes[0].peakMemory = NAN;
    // Neither byte can occur in UTF-8, and nlohmann's dump throws on such text by default. The
    // space after \xfe also ends the escape, which would otherwise take in a following b as a hex
    // digit.
    summary.apps[0].name = "bad \xff\xfe bytes";

    const auto decoded = SessionSummary::fromJSON(summary.toJSON());
    ASSERT_TRUE(decoded) << summary.toJSON();
    SessionSummary expected = full();
    expected.cpu.average = 0;
    expected.gpu.reset();
    expected.systemPower.reset();
    expected.netIn = 0;
    expected.apps[0].avgCPU = 0;
    expected.processes[0].peakMemory = 0;
    // Each invalid byte becomes one replacement character, and the text around them is kept.
    expected.apps[0].name = "bad \uFFFD\uFFFD bytes";
    EXPECT_EQ(*decoded, expected);
    EXPECT_EQ(summary.finite().cpuTemperature, full().cpuTemperature) << "finite statistics stay";
}
