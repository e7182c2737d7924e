/*
 * Fixes the alert kinds, severities, rules and alerts to exact strings, figures and JSON text. The
 * list from AlertRule::defaults() is the common reference: tests read it by position, store and
 * reload it, and take its first entry as the expected result when a rule's numbers are not finite.
 * Decoding returns an optional, so unreadable input stays distinct from a valid empty list.
 * Because the list is indexed by number, reordering the kinds breaks these tests as well as the
 * order checks themselves.
 */
#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

#include "Alerts/Alert.h"
#include "Alerts/AlertRule.h"

using namespace quillmere;

// These strings are also the "kind" values in stored rules, so changing one would leave rules
// saved earlier undecodable.
TEST(AlertKind, RawValuesMatchExactlyAndRoundTrip) {
    for (AlertKind kind : allAlertKinds) EXPECT_EQ(alertKindFromString(toString(kind)), kind) << toString(kind);
    EXPECT_EQ(alertKindFromString("memoryPressure"), AlertKind::memoryPressure);
    // Matching neither folds case nor trims: a capital, a lost capital, a trailing space and empty
    // text each give no kind.
    for (auto text : {"MemoryPressure", "memorypressure", "memoryPressure ", ""})
        EXPECT_FALSE(alertKindFromString(text)) << text;
    EXPECT_EQ(toString(allAlertKinds.front()), "sustainedCPU");
    EXPECT_EQ(toString(allAlertKinds.back()), "lowStorage");

    EXPECT_EQ(alertSeverityFromString("critical"), AlertSeverity::critical);
    EXPECT_FALSE(alertSeverityFromString("Critical"));
    EXPECT_EQ(toString(AlertSeverity::warning), "warning");
}

TEST(AlertKind, PageTexts) {
    // The string_view members point at literals, which outlive the table. The group does not
    // follow from the unit: sustainedCPU and unusualCPU share "% of a core" but fall under
    // Duration and Anomaly.
    struct Case { AlertKind kind; std::string_view title, group, unit; };
    for (const auto& c : std::vector<Case>{
             {AlertKind::sustainedCPU, "Sustained high CPU", "Duration", "% of a core"},
             {AlertKind::excessiveMemory, "Excessive memory", "Threshold", "% of RAM"},
             {AlertKind::swapGrowth, "Swap growth", "Anomaly", "GB"},
             {AlertKind::memoryPressure, "Memory pressure", "Duration", "level (2 = elevated, 4 = critical)"},
             {AlertKind::highTemperature, "High temperature", "Duration", "\u00b0C"},
             {AlertKind::unusualCPU, "Unusual app behavior", "Anomaly", "% of a core"},
             {AlertKind::idleServer, "Idle dev server", "Threshold", "hours idle"},
             {AlertKind::lowStorage, "Low storage", "Threshold", "% free"}}) {
        EXPECT_EQ(title(c.kind), c.title);
        EXPECT_EQ(kindLabel(c.kind), c.group) << c.title;
        EXPECT_EQ(thresholdUnit(c.kind), c.unit) << c.title;
    }
}

TEST(AlertRule, DefaultsOnePerKindInOrder) {
    auto defaults = AlertRule::defaults();
    // Must stop the test on a mismatch, since the loop below uses the same index on both lists and
    // could run past the end of allAlertKinds.
    ASSERT_EQ(defaults.size(), allAlertKinds.size());
    for (size_t i = 0; i < defaults.size(); ++i) {
        EXPECT_EQ(defaults[i].kind, allAlertKinds[i]);
        EXPECT_TRUE(defaults[i].enabled);
    }
    // The values are positional: kind, enabled, threshold, window, cooldown, notify.
    EXPECT_EQ(defaults[0], (AlertRule{AlertKind::sustainedCPU, true, 80, 600, 3600, true}));
    EXPECT_EQ(defaults[4], (AlertRule{AlertKind::swapGrowth, true, 2, 1800, 3600, false}));
    EXPECT_EQ(defaults[12], (AlertRule{AlertKind::lowStorage, true, 10, 0, 43200, true}));

    defaults[0].threshold = 1;
    EXPECT_EQ(AlertRule::defaults()[0].threshold, 80) << "each reader gets its own copy";
}

TEST(AlertRule, StoredFormKeepsKeyOrderAndRoundTrips) {
    const auto low = AlertRule::defaults()[12];
    // Compares text because comparing JSON values would not show the key order. The threshold is a
    // floating value, yet 10 must be written as 10 and not 10.0.
    EXPECT_EQ(low.toJSON().dump(),
              R"({"kind":"lowStorage","enabled":true,"threshold":10,"window":0,"cooldown":43200,"notify":true})");

    const auto text = AlertRule::encodeList(AlertRule::defaults());
    EXPECT_EQ(AlertRule::decodeList(text), AlertRule::defaults());

    // Going through text shows that fractions survive; 12.5 and 30.25 are exact in binary, so
    // equality is fair. Both flags are false, unlike in the first default.
    AlertRule fractional{AlertKind::diskWrite, false, 12.5, 30.25, 60, false};
    EXPECT_EQ(AlertRule::fromJSON(nlohmann::json::parse(fractional.toJSON().dump())), fractional);
}

TEST(AlertRule, DecodingNeedsAllSixKeysWithTheirTypes) {
    const auto good = nlohmann::json::parse(
        R"({"kind":"diskWrite","enabled":false,"threshold":50,"window":300,"cooldown":3600,"notify":true})");
    // The cases below each spoil one thing in this object. If it did not decode to begin with,
    // they would pass without proving anything.
    ASSERT_TRUE(AlertRule::fromJSON(good));

    for (const char* key : {"kind", "enabled", "threshold", "window", "cooldown", "notify"}) {
        auto missing = good;
        missing.erase(key);
        EXPECT_FALSE(AlertRule::fromJSON(missing)) << "without " << key;
    }
    // Types are not converted: 1 is no boolean, "50" is no number and null is no window.
    struct Case { const char* key; nlohmann::json value; };
    for (const auto& c : std::vector<Case>{{"kind", "DiskWrite"}, {"kind", 5}, {"enabled", 1}, {"threshold", "50"},
                                           {"window", nullptr}, {"notify", "true"}}) {
        auto wrong = good;
        wrong[c.key] = c.value;
        EXPECT_FALSE(AlertRule::fromJSON(wrong)) << c.key << " = " << c.value.dump();
    }
    auto extra = good;
    extra["colour"] = "red";
    EXPECT_TRUE(AlertRule::fromJSON(extra));

    EXPECT_FALSE(AlertRule::decodeList("{}"));
    EXPECT_FALSE(AlertRule::decodeList("not json"));
    // An empty array is a real answer, a list without rules, and must not look like the failures
    // above.
    EXPECT_EQ(AlertRule::decodeList("[]"), std::vector<AlertRule>{});
    EXPECT_FALSE(AlertRule::decodeList("[" + good.dump() + R"(,{"kind":"diskWrite"}])"))
        << "one undecodable rule fails the list";
}

TEST(AlertRule, EqualityComparesEveryField) {
    auto a = AlertRule::defaults()[0];
    auto b = a;
    b.notify = !b.notify;
    EXPECT_NE(a, b);
}

TEST(Alert, IdentityIsTheId) {
    Alert a{.id = UUID::random(), .date = 1000, .kind = AlertKind::lowStorage, .severity = AlertSeverity::warning,
            .title = "Startup Disk is running out of space", .body = "b", .subject = "/", .notify = true};
    Alert b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Alert>{}(a), std::hash<Alert>{}(b));
    // Everything but the id is still equal, so the id alone has to part both the comparison and
    // the hash.
    b.id = UUID::random();
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<Alert>{}(a), std::hash<Alert>{}(b));
}

TEST(UUID, RandomVersion4InStandardForm) {
    std::unordered_set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const auto text = UUID::random().string();
        // Stops here on a wrong length, because the checks below index up to 19. In the 8-4-4-4-12
        // layout the third group starts at 14 with the version digit and the fourth at 19 with the
        // variant, which is 8, 9, A or B in capitals.
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[8], '-');
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
}

// Finite figures stay, except that a negative window or cooldown becomes 0; a threshold of -5 is
// kept. NaN and infinities take the kind's default, here 80, 600 and 3600. A window of -inf gives
// 600 and not 0, so the finite check has to come before the clamp.
TEST(AlertRule, SanitizedKeepsFiguresTheEngineCanActOn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const AlertRule cpu = AlertRule::defaults()[0];
    struct Case { AlertRule rule; AlertRule expected; };
    for (const auto& c : std::vector<Case>{
             {{AlertKind::sustainedCPU, false, 40, 120, 60, false}, {AlertKind::sustainedCPU, false, 40, 120, 60, false}},
             {{AlertKind::sustainedCPU, true, nan, nan, nan, true}, cpu},
             {{AlertKind::sustainedCPU, true, inf, -inf, inf, true}, cpu},
             {{AlertKind::sustainedCPU, true, -5, -10, -3600, true}, {AlertKind::sustainedCPU, true, -5, 0, 0, true}},
         }) {
        // NaN is unequal to itself, so one left in the result would fail this comparison.
        EXPECT_EQ(c.rule.sanitized(), c.expected) << c.rule.threshold << " " << c.rule.cooldown;
    }
}
