/*
 * Checks the decisions behind the storage components: which colour, words, symbol and action a
 * given state yields. The tests build no widget; they hand literal inputs to the presenters and
 * compare the view values that come back. Where wording depends on the clock or on number
 * grouping, both are passed in as arguments, so the expected strings can be exact. No state is
 * shared between the tests, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "Features/Storage/Components/OutcomeBannerPresenter.h"
#include "Features/Storage/Components/SafetyBadgePresenter.h"
#include "Features/Storage/Components/ScanControlsPresenter.h"
#include "Features/Storage/Components/SelectionBarPresenter.h"
#include "Features/Storage/Components/StorageTabStripPresenter.h"
#include "Features/Storage/Components/Swatch.h"

using namespace quillmere;

TEST(KindSwatch, EveryKindHasItsColourAndOnlyThreeAreGrey) {
    std::vector<std::pair<StorageKind, double>> greys;
    for (StorageKind kind : allStorageKinds) {
        const Swatch s = swatch(kind);
        // A kind that is not grey must carry a hue, so a swatch of any third source fails in the
        // else branch.
        if (s.source == Swatch::Source::grey) greys.push_back({kind, s.level});
        else EXPECT_EQ(s.source, Swatch::Source::hue) << toString(kind);
    }
    // The comparison is ordered and exact: appData has to come before trash, and trash before
    // system, in allStorageKinds. A fourth grey kind fails here just as a changed level does.
    EXPECT_EQ(greys, (std::vector<std::pair<StorageKind, double>>{
                         {StorageKind::appData, 0.55}, {StorageKind::trash, 0.42}, {StorageKind::system, 0.38}}));
    EXPECT_EQ(swatch(StorageKind::applications), Swatch::named(Hue::blue));
    EXPECT_EQ(swatch(StorageKind::archives), Swatch::named(Hue::brown));
    EXPECT_EQ(swatch(StorageKind::other), Swatch::named(Hue::mint));
}

TEST(SafetyBadgePresenter, LevelsReadTheirOwnWords) {
    using L = SafetyBadgePresenter::Look;
    // The parentheses around the braced value keep its commas from splitting the macro's
    // arguments.
    EXPECT_EQ(SafetyBadgePresenter::look(Safety::safe), (L{"Safe to remove", "checkmark.circle.fill", Hues::good}));
    EXPECT_EQ(SafetyBadgePresenter::look(Safety::caution), (L{"Review first", "exclamationmark.triangle.fill", Hues::elevated}));
    EXPECT_EQ(SafetyBadgePresenter::look(Safety::unsafe), (L{"Use its own tool", "hand.raised.fill", Hues::high}));
}

// Something that stayed (a warning) looks as a failure does, never as a success.
TEST(OutcomeBannerPresenter, TheFlagsAreReadApart) {
    struct Case { bool isError, isWarning, offersEmptyTrash; std::string symbol; Hue hue; };
    // Symbol and hue follow from error or warning alone. The trash offer is tried both ways within
    // success, error and warning, to show that it neither changes the look nor is changed by it.
    for (const auto& c : std::vector<Case>{{false, false, true, "checkmark.circle.fill", Hues::good},
                                           {false, false, false, "checkmark.circle.fill", Hues::good},
                                           {true, false, false, "exclamationmark.triangle.fill", Hues::elevated},
                                           {true, false, true, "exclamationmark.triangle.fill", Hues::elevated},
                                           {false, true, false, "exclamationmark.triangle.fill", Hues::elevated},
                                           {false, true, true, "exclamationmark.triangle.fill", Hues::elevated}}) {
        // The working flag is left at its default, so these cases describe finished actions.
        const auto view = OutcomeBannerPresenter::present({.message = "Moved 2 MB to the Trash.", .isError = c.isError,
                                                           .isWarning = c.isWarning,
                                                           .offersEmptyTrash = c.offersEmptyTrash});
        EXPECT_EQ(view.symbol, c.symbol);
        EXPECT_EQ(view.hue, c.hue);
        EXPECT_EQ(view.offersEmptyTrash, c.offersEmptyTrash) << c.isError;
        EXPECT_EQ(view.message, "Moved 2 MB to the Trash.");
    }
}

TEST(StorageTabStripPresenter, SixTabsInOrderWithBadgesAsGiven) {
    const auto tabs = StorageTabStripPresenter::present(StorageTab::files, {{StorageTab::cleanup, "1.2 GB"}});
    std::vector<std::string> titles, symbols;
    for (const auto& t : tabs) {
        titles.push_back(t.title);
        symbols.push_back(t.symbol);
        EXPECT_EQ(t.selected, t.tab == StorageTab::files);
        // A tab without an entry in the badge map gets an empty optional, not an empty string.
        EXPECT_EQ(t.badge.has_value(), t.tab == StorageTab::cleanup);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Overview", "Cleanup", "Large Files", "Downloads", "Documents", "Explorer"}));
    EXPECT_EQ(symbols, (std::vector<std::string>{"chart.pie", "sparkles", "doc.badge.ellipsis", "arrow.down.circle", "doc.text",
                                                 "square.grid.3x3.square"}));
    // An empty optional compares unequal to the literal, so a lost badge fails the check instead
    // of being dereferenced.
    EXPECT_EQ(tabs[1].badge, "1.2 GB");
    for (const auto& t : StorageTabStripPresenter::present(StorageTab::overview, {})) EXPECT_FALSE(t.badge);
}

TEST(ScanControlsPresenter, FourStates) {
    namespace P = ScanControlsPresenter;
    // Times are counted in seconds: now - 2 * 86400 further down reads as two days ago.
    const Date now = 1'750'000'000;
    // Stands in for locale grouping. Only 12345 gets a comma, so "12,345" in the progress text
    // shows that the function passed in was used.
    const auto grouped = [](int64_t n) { return n == 12345 ? std::string("12,345") : std::to_string(n); };

    const auto first = P::present(false, std::nullopt, std::nullopt, now, grouped);
    EXPECT_FALSE(first.scanning);
    EXPECT_FALSE(first.analyzed);
    EXPECT_EQ(first.button, "Analyze Storage");
    EXPECT_EQ(first.symbol, "waveform.path.ecg");
    EXPECT_TRUE(first.prominent);
    EXPECT_EQ(first.action, P::Action::analyze);

    // Scanning with no progress reported yet has its own wording, apart from a progress of zero,
    // which is tried below.
    const auto starting = P::present(true, std::nullopt, std::nullopt, now, grouped);
    EXPECT_TRUE(starting.scanning);
    EXPECT_EQ(starting.progress, "Starting\u2026");
    EXPECT_EQ(starting.button, "Stop");
    EXPECT_EQ(starting.action, P::Action::stop);
    EXPECT_TRUE(starting.small);
    EXPECT_FALSE(starting.prominent);

    // A rescan keeps the previous analysis in the model; the row shows progress only.
    const auto running = P::present(true, ScanProgress{.files = 12345, .bytes = 1'234'567}, now - 600, now, grouped);
    EXPECT_EQ(running.progress, "12,345 files \u00B7 1.2 MB");
    EXPECT_FALSE(running.analyzed);
    // Progress that is present but zero shows its counts; only absent progress reads as starting.
    EXPECT_EQ(P::present(true, ScanProgress{.files = 0, .bytes = 0}, std::nullopt, now, grouped).progress,
              "0 files \u00B7 Zero KB");

    const auto done = P::present(false, std::nullopt, now - 20, now, grouped);
    EXPECT_EQ(done.analyzed, "Analyzed Just now");
    EXPECT_EQ(done.button, "Rescan");
    EXPECT_EQ(done.symbol, "arrow.clockwise");
    EXPECT_FALSE(done.prominent);
    // A rescan asks for the same action as the first analysis; the label, symbol and prominence
    // are what differ.
    EXPECT_EQ(done.action, P::Action::analyze);
    EXPECT_EQ(P::present(false, std::nullopt, now - 2 * 86400, now, grouped).analyzed, "Analyzed 2 days ago");
}

TEST(SelectionBarPresenter, OneWordingForEveryCount) {
    // One item gets no singular form, and 1500 stays without a comma, unlike the file count in the
    // scan progress.
    for (int64_t count : {0, 1, 2, 1500}) {
        const auto view = SelectionBarPresenter::present(count, 0, "Move to Trash\u2026");
        EXPECT_EQ(view.count, std::to_string(count) + " selected");
        EXPECT_EQ(view.size, "Zero KB");
        EXPECT_EQ(view.actionTitle, "Move to Trash\u2026");
    }
    // Sizes use decimal units: 1,234,567,890 / 1,000,000,000 rounds to 1.23, where dividing by
    // 1024 three times would give 1.15.
    EXPECT_EQ(SelectionBarPresenter::present(3, 1'234'567'890, "Clean Up\u2026").size, "1.23 GB");
}
