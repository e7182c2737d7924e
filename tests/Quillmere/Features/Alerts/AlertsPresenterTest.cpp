/*
 * Tests the alerts presenter as plain functions, with no widget: alerts and rules go in, and
 * display rows or an edited copy of the rule list come out. Two fake locales stand in for real
 * formatting. The first marks its output with a letter, so an expectation shows which formatter
 * got which number; the second formats for real but limits the room, so the shortening of a
 * threshold can be followed. Edits return an optional list, and an empty one means that there is
 * nothing to write.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "Features/Alerts/AlertsPresenter.h"

using namespace quillmere;
namespace P = AlertsPresenter;

namespace {

// Each formatter puts its own letter in front, so "t1054" proves that the date 1054 went through
// timeOfDay and "n12.5" that a threshold went through number. The digit count is ignored and fits
// accepts any text, so no threshold is shortened under this locale.
const P::Locale kLocale{.timeOfDay = [](Date d) { return fmt::format("t{:.0f}", d); },
                        .number = [](double v, int) { return fmt::format("n{}", v); },
                        .scientific = [](double v, int) { return fmt::format("s{}", v); },
                        .fits = [](const std::string&) { return true; }};

// A larger i is a later date: 54 gives date 1054, "title 54" and "body 54". The id is random, so a
// test can only compare it with the alert it passed in.
Alert alert(int i, AlertSeverity severity = AlertSeverity::warning) {
    return {.id = UUID::random(), .date = 1000.0 + i, .kind = AlertKind::sustainedCPU, .severity = severity,
            .title = fmt::format("title {}", i), .body = fmt::format("body {}", i)};
}

// The kind must be in the list, since the search result is dereferenced as it is. The reference
// leads into `rules` and lasts only as long as that vector.
const AlertRule& ruleOf(const std::vector<AlertRule>& rules, AlertKind kind) {
    return *std::find_if(rules.begin(), rules.end(), [kind](const AlertRule& r) { return r.kind == kind; });
}

} // namespace

TEST(AlertsPresenter, CooldownLabelDropsTheFractionAndTheStepperStaysInRange) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Minutes are cut, not rounded: 59.9 s still reads 0, and 3659 s, almost 61 minutes, reads 60.
    for (const Case& c : {Case{90, "1 min cooldown"}, Case{3600, "60 min cooldown"}, Case{86'400, "1440 min cooldown"},
                          Case{59.9, "0 min cooldown"}, Case{30, "0 min cooldown"}, Case{3659, "60 min cooldown"}})
        EXPECT_EQ(P::cooldownText(c.seconds), c.text) << c.seconds;

    struct Step {
        double from;
        bool up;
        double to;
    };
    // A step is 300 s and the result is held between 60 and 86400: 90 down would be -210 and stops
    // at 60, 86300 up would be 86600 and stops at 86400. A start outside the range is stepped
    // first and held afterwards, so 30 up is 330 and not 360, while 100000 down passes 99700 and
    // ends at 86400.
    for (const Step& s : {Step{90, true, 390}, Step{90, false, 60}, Step{86'400, true, 86'400}, Step{60, false, 60},
                          Step{86'300, true, 86'400}, Step{30, true, 330}, Step{100'000, false, 86'400}})
        EXPECT_EQ(P::stepCooldown(s.from, s.up), s.to) << s.from << (s.up ? " up" : " down");
}

TEST(AlertsPresenter, RecentListsTheFortyNewestWithTheirSeverity) {
    // The default rules are passed along, so the empty state has to come from the missing alerts
    // and not from an empty rule list.
    const auto empty = P::present({}, AlertRule::defaults(), true, kLocale);
    EXPECT_FALSE(empty.canClear);
    EXPECT_TRUE(empty.noAlerts);
    EXPECT_TRUE(empty.recent.empty());

    std::vector<Alert> alerts;
    for (int i = 54; i >= 0; --i) alerts.push_back(alert(i)); // newest first, as the model keeps them
    const auto view = P::present(alerts, {}, true, kLocale);
    EXPECT_TRUE(view.canClear);
    EXPECT_FALSE(view.noAlerts);
    // 55 alerts go in and the first 40 stay, 54 down to 15, because 54 - 39 = 15.
    ASSERT_EQ(view.recent.size(), 40u);
    EXPECT_EQ(view.recent.front().title, "title 54");
    EXPECT_EQ(view.recent.back().title, "title 15");
    EXPECT_EQ(view.recent.front().body, "body 54");
    EXPECT_EQ(view.recent.front().time, "t1054");
    EXPECT_EQ(view.recent.front().id, alerts.front().id.string());

    // The row is returned by value, as the view it comes from is a temporary that ends with the
    // statement.
    const auto one = [](AlertSeverity s) { return P::present({alert(1, s)}, {}, true, kLocale).recent.at(0); };
    EXPECT_EQ(one(AlertSeverity::critical).symbol, "exclamationmark.octagon.fill");
    EXPECT_EQ(one(AlertSeverity::critical).hue, Hues::high);
    EXPECT_EQ(one(AlertSeverity::warning).symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(one(AlertSeverity::warning).hue, Hues::elevated);
    EXPECT_EQ(one(AlertSeverity::info).symbol, "info.circle.fill");
    EXPECT_EQ(one(AlertSeverity::info).hue, Hue::secondary);
}

TEST(AlertsPresenter, RulesInStoredOrderAsStored) {
    std::vector<AlertRule> rules = AlertRule::defaults();
    // Reversing makes the stored order differ from the default one, so rows sorted or rebuilt from
    // the defaults would fail here. lowStorage moves to the front and sustainedCPU to the back.
    std::reverse(rules.begin(), rules.end());
    rules.front().enabled = false;   // lowStorage
    rules.back().cooldown = 30;      // sustainedCPU, below the stepper's range: shown as stored
    rules.back().threshold = 12.5;
    const auto view = P::present({}, rules, false, kLocale);
    EXPECT_FALSE(view.notifications);
    ASSERT_EQ(view.rules.size(), 13u);
    EXPECT_EQ(view.rules.front().kind, AlertKind::lowStorage);
    EXPECT_FALSE(view.rules.front().enabled);
    EXPECT_EQ(view.rules.front().title, "Low storage");
    EXPECT_EQ(view.rules.front().kindLabel, "Threshold");
    EXPECT_EQ(view.rules.front().unit, "% free");
    EXPECT_EQ(view.rules.front().cooldownText, "720 min cooldown");
    const auto& cpu = view.rules.back();
    EXPECT_EQ(cpu.kind, AlertKind::sustainedCPU);
    EXPECT_EQ(cpu.kindLabel, "Duration");
    EXPECT_EQ(cpu.unit, "% of a core");
    EXPECT_EQ(cpu.thresholdText, "n12.5");
    EXPECT_EQ(cpu.cooldown, 30);
    EXPECT_EQ(cpu.cooldownText, "0 min cooldown");
    for (const auto& row : view.rules) EXPECT_TRUE(row.unit.has_value()) << row.title;
}

TEST(AlertsPresenter, AnEditReplacesOnlyItsRuleAndOnlyWhenSomethingChanges) {
    const std::vector<AlertRule> rules = AlertRule::defaults();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN differs from every number, itself included, so a check for a changed value alone would
    // let it through; only a check for finite numbers keeps it out.
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // Typed thresholds: what parsed and is finite is stored, zero and negative included.
    struct Typed {
        std::optional<double> parsed;
        std::optional<double> stored; // absent: nothing written
    };
    for (const Typed& t : {Typed{12.5, 12.5}, Typed{0.0, 0.0}, Typed{-3.0, -3.0}, Typed{std::nullopt, std::nullopt},
                           Typed{nan, std::nullopt}, Typed{inf, std::nullopt}, Typed{-inf, std::nullopt},
                           Typed{80.0, std::nullopt}}) { // 80 is the stored value already
        const auto out = P::withThreshold(rules, AlertKind::sustainedCPU, t.parsed);
        // The -1 serves the failure message only, where an absent number could not be printed.
        ASSERT_EQ(out.has_value(), t.stored.has_value()) << (t.parsed ? *t.parsed : -1);
        if (!out) continue;
        EXPECT_EQ(ruleOf(*out, AlertKind::sustainedCPU).threshold, *t.stored);
        // Everything else as it was, window and notify of the same rule included.
        auto expected = rules;
        // sustainedCPU comes first in the defaults, so index 0 is the rule that was edited.
        // Comparing whole lists also covers their order and length.
        expected[0].threshold = *t.stored;
        EXPECT_EQ(*out, expected);
    }

    const auto off = P::withEnabled(rules, AlertKind::diskWrite, false);
    ASSERT_TRUE(off);
    EXPECT_FALSE(ruleOf(*off, AlertKind::diskWrite).enabled);
    // A count of one, with diskWrite known to be off, means that the edit left the other rules
    // enabled.
    EXPECT_EQ(std::count_if(off->begin(), off->end(), [](const AlertRule& r) { return !r.enabled; }), 1);
    EXPECT_FALSE(P::withEnabled(rules, AlertKind::diskWrite, true)); // already on

    // 86100 is one step of 300 below the stored 86400 and so a real change; asking for 86400
    // again, further down, writes nothing.
    const auto longer = P::withCooldown(rules, AlertKind::idleServer, 86'100);
    ASSERT_TRUE(longer);
    EXPECT_EQ(ruleOf(*longer, AlertKind::idleServer).cooldown, 86'100);
    EXPECT_FALSE(P::withCooldown(rules, AlertKind::idleServer, 86'400));

    // A kind the stored list lacks is not added.
    const std::vector<AlertRule> one{rules[0]};
    EXPECT_FALSE(P::withEnabled(one, AlertKind::lowStorage, false));
}

// No rule has a range: every kind stores any finite number, beyond what a reading can reach or
// between a scale's levels; only what JSON cannot hold is refused.
TEST(AlertsPresenter, EveryKindStoresAnyFiniteThreshold) {
    const std::vector<AlertRule> rules = AlertRule::defaults();
    const double inf = std::numeric_limits<double>::infinity();
    for (AlertKind kind : allAlertKinds) {
        // The ends matter most: 5e-324 is the smallest positive double and 1e308 is close to the
        // largest, so neither may be taken for zero or infinity.
        for (double value : {-5.0, 0.0, 3.0, 2.5, 150.0, 400.5, 1e308, -1e308, 5e-324}) {
            if (value == ruleOf(rules, kind).threshold) continue; // the same value writes nothing
            const auto out = P::withThreshold(rules, kind, value);
            ASSERT_TRUE(out) << toString(kind) << " " << value;
            EXPECT_EQ(ruleOf(*out, kind).threshold, value) << toString(kind);
        }
        for (double value : {inf, -inf, std::numeric_limits<double>::quiet_NaN()})
            EXPECT_FALSE(P::withThreshold(rules, kind, value)) << toString(kind) << " " << value;
    }
}

namespace {

// Only a text with a point loses zeros, or "100" would shrink to "1". "2.50" becomes "2.5", and
// "3.000" first "3." and then "3".
std::string trimmed(std::string text) {
    if (text.find('.') == std::string::npos) return text;
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    return text;
}

// "1.23e8", "1e-5": the short exponent form the page writes.
std::string exponent(double value, int precision) {
    // The precision counts the mantissa's decimals: 123456789 with 2 is "1.23e+08", split at the e
    // into "1.23" and "+08".
    std::string text = fmt::format("{:.{}e}", value, precision);
    const size_t e = text.find('e');
    std::string mantissa = trimmed(text.substr(0, e)), power = text.substr(e + 1);
    // The sign has to be read first, because the next step strips it together with the leading
    // zeros: "-05" leaves "5".
    const bool negative = power[0] == '-';
    // A power of nothing but sign and zeros, such as "+00", keeps its last character, so 1 becomes
    // "1e0" and not "1e".
    power = power.substr(power.find_first_not_of("+-0") == std::string::npos ? power.size() - 1
                                                                             : power.find_first_not_of("+-0"));
    return mantissa + "e" + (negative ? "-" : "") + power;
}

// A locale without grouping whose field shows `room` characters.
P::Locale narrowField(size_t room) {
    return {.timeOfDay = [](Date) { return std::string(); },
            .number =
                [](double v, int d) {
                    // Here d counts decimals, whereas kExact asks for the fewest that still read
                    // back as the same double.
                    if (d != P::Locale::kExact) return trimmed(fmt::format("{:.{}f}", v, d));
                    // Adds decimals until the text parses back to v: 12345.678 stops at three. A
                    // NaN would never end the loop, so v must be a number.
                    for (int p = 0;; ++p)
                        if (std::stod(fmt::format("{:.{}f}", v, p)) == v) return trimmed(fmt::format("{:.{}f}", v, p));
                },
            .scientific =
                [](double v, int d) {
                    // In this form d counts significant digits, one of them before the point,
                    // hence d - 1: three digits of 123456789 give "1.23e8".
                    if (d != P::Locale::kExact) return exponent(v, d - 1);
                    for (int p = 0;; ++p)
                        if (std::stod(fmt::format("{:.{}e}", v, p)) == v) return exponent(v, p);
                },
            .fits = [room](const std::string& text) { return text.size() <= room; }};
}

} // namespace

// Any stored value is shown whole when it fits the field, else in the first shorter form that
// does (fewer decimals, then fewer digits in exponent form) with the exact number beside it.
TEST(AlertsPresenter, AStoredThresholdIsShownWholeOrShortened) {
    struct Case {
        double stored;
        size_t room;
        std::string text;
        // Absent when the text is already exact, even if it is in exponent form, as with 1e308.
        std::optional<std::string> tip;
    };
    // With room for 7, 12345.678 is too long, two decimals still take 8 characters and one gives
    // "12345.7". 123456789 has no decimals to drop, so it goes to exponent form and loses digits
    // there: "1.23e8" fits in 7, "1.2e8" in 5.
    for (const Case& c : std::vector<Case>{
             {80, 7, "80", std::nullopt},
             {-5, 7, "-5", std::nullopt},
             {1e308, 7, "1e308", std::nullopt},
             {1e-300, 7, "1e-300", std::nullopt},
             {0.0000123, 7, "1.23e-5", std::nullopt},
             {123456789, 7, "1.23e8", "123456789"},
             {123456789, 5, "1.2e8", "123456789"},
             {123456789, 1, "1e8", "123456789"}, // nothing fits: the shortest there is
             {12345.678, 7, "12345.7", "12345.678"},
             {1.0 / 3, 7, "0.333", "0.3333333333333333"},
             {0.000012345, 7, "1.23e-5", "1.2345e-5"}, // to three decimals it would read 0
         }) {
        std::vector<AlertRule> rules = AlertRule::defaults();
        rules[5].threshold = c.stored; // diskWrite
        // Rows keep the order of the rules, so index 5 finds the edited rule again.
        const auto row = P::present({}, rules, true, narrowField(c.room)).rules[5];
        EXPECT_EQ(row.thresholdText, c.text) << c.stored << " in " << c.room;
        EXPECT_EQ(row.thresholdTip, c.tip) << c.stored << " in " << c.room;
    }
}
