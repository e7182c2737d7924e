/*
 * Checks how application snapshots become the rows of a table. P::apps filters and orders the
 * snapshots by a query and a set of text rules handed in by the caller, and P::rows turns that
 * list into formatted text. The list holds pointers, so the tests keep the snapshots in a local
 * vector while the pointers are read. A separate rule works out which application's detail is open
 * after a click.
 */
#include <gtest/gtest.h>

#include "Features/Applications/ApplicationsPresenter.h"
#include "support/AsciiText.h"

using namespace quillmere;
namespace P = ApplicationsPresenter;

namespace {

// ASCII stand-ins for the page's locale-aware rules.
const P::TextRules kRules{
    .contains = test::containsIgnoringCase,
    .before = [](const std::string& a, const std::string& b) { return test::lowered(a) < test::lowered(b); }};

// Takes just the key, name and memory; the other figures keep their defaults until a test sets
// them, which is how the "missing" cases arise.
ApplicationSnapshot app(std::string key, std::string name, uint64_t memory) {
    return ApplicationSnapshot{.key = std::move(key), .name = std::move(name), .memory = memory};
}

std::vector<std::string> keys(const std::vector<const ApplicationSnapshot*>& apps) {
    std::vector<std::string> out;
    for (const auto* a : apps) out.push_back(a->key);
    return out;
}

// Memory descending, as snapshots arrive; every other figure chosen to tell the sorts apart.
std::vector<ApplicationSnapshot> sample() {
    auto banana = app("/b.desktop", "Banana", 900);
    banana.cpu = 0.2;
    banana.powerW = 0; // a figure of 0 W sorts with the missing ones
    // 10 read and 5 written make 15, equal to apple's 15 read alone. The disk sort must therefore
    // add both directions and then leave the tie in the snapshot's order.
    banana.diskReadRate = 10;
    banana.diskWriteRate = 5;
    banana.netInRate = 100;
    auto cherry = app("exe:cherry", "cherry", 500);
    cherry.cpu = 1.5;
    cherry.diskWriteRate = 50;
    cherry.netInRate = 10;
    cherry.netOutRate = 5; // 15 in all
    auto apple = app("/a.desktop", "apple", 300);
    apple.cpu = 0.2;
    apple.powerW = 2.5;
    apple.diskReadRate = 15;
    auto date = app("exe:date", "Date", 100);
    date.powerW = 4;
    // With 40 going out, Date belongs between Banana's 100 and cherry's 15. A sort on incoming
    // traffic alone would put it behind cherry.
    date.netOutRate = 40;
    return {banana, cherry, apple, date};
}

} // namespace

TEST(ApplicationsPresenter, SortsStablyByTheChosenKey) {
    const auto apps = sample();
    struct Case {
        std::string sort;
        std::vector<std::string> expected;
    };
    // The "unknown" case expects the same order as "memory", which is also the order the snapshots
    // come in.
    for (const auto& c : std::vector<Case>{
             {"memory", {"/b.desktop", "exe:cherry", "/a.desktop", "exe:date"}},
             // Equal CPU (Banana, apple) keeps the snapshot's order.
             {"cpu", {"exe:cherry", "/b.desktop", "/a.desktop", "exe:date"}},
             // Missing and 0 W come after every positive figure, in the snapshot's order.
             {"energy", {"exe:date", "/a.desktop", "/b.desktop", "exe:cherry"}},
             {"disk", {"exe:cherry", "/b.desktop", "/a.desktop", "exe:date"}},
             // Both directions, a missing rate as 0.
             {"network", {"/b.desktop", "exe:date", "exe:cherry", "/a.desktop"}},
             // A small a before a capital B.
             {"name", {"/a.desktop", "/b.desktop", "exe:cherry", "exe:date"}},
             {"unknown", {"/b.desktop", "exe:cherry", "/a.desktop", "exe:date"}},
         })
        EXPECT_EQ(keys(P::apps(apps, {.sort = c.sort}, kRules)), c.expected) << c.sort;
}

TEST(ApplicationsPresenter, TheToggleAndTheFilter) {
    auto apps = sample();
    auto system = app("system", "Linux System", 5000);
    system.isSystem = true;
    auto systemTree = app("/System/Library/thing", "thing", 50);
    systemTree.isSystem = true;
    // At 5000 and 50 the two system entries go to the front and the back, so the input stays in
    // descending memory.
    apps.insert(apps.begin(), system);
    apps.push_back(systemTree);
    // Index 1 is Banana now that the system entry stands before it. Its bundle ID contains
    // "example", so the search for that word shows that the ID is not looked at.
    apps[1].bundleID = "org.example.Banana";

    struct Case {
        P::Query query;
        std::vector<std::string> expected;
    };
    // The empty query hides both system entries. "AN" finds Banana whatever the case, and "i"
    // occurs in "Linux System" and "thing" but in none of the four ordinary names.
    for (const auto& c : std::vector<Case>{
             {{}, {"/b.desktop", "exe:cherry", "/a.desktop", "exe:date"}},
             // At their sorted places once shown.
             {{.includeSystem = true}, {"system", "/b.desktop", "exe:cherry", "/a.desktop", "exe:date", "/System/Library/thing"}},
             {{.search = "AN"}, {"/b.desktop"}},
             // Only names are searched, untrimmed.
             {{.search = "example"}, {}},
             {{.search = "cherry "}, {}},
             {{.search = "i", .includeSystem = true}, {"system", "/System/Library/thing"}},
         })
        EXPECT_EQ(keys(P::apps(apps, c.query, kRules)), c.expected) << c.query.search;
}

TEST(ApplicationsPresenter, RowsAreCutAtTwoHundredAndSayWhatIsMissing) {
    std::vector<ApplicationSnapshot> many;
    // Memory falls from 1000 to 771, so the input is already in its sorted order and row n is
    // application "a" plus n. The last of 200 rows is therefore a199, with ranks counted from 0.
    for (int i = 0; i < 230; ++i) many.push_back(app("exe:a" + std::to_string(i), "a" + std::to_string(i), 1000 - i));
    const auto rows = P::rows(P::apps(many, {}, kRules));
    ASSERT_EQ(rows.size(), 200u);
    EXPECT_EQ(rows.back().key, "exe:a199");
    EXPECT_EQ(rows.back().rank, 199u);

    auto one = app("exe:one", "one", 1'500'000);
    one.pids = {42};
    one.cpu = 0.125;
    // Memory is shown in binary units: 2 << 30 bytes read as 2.00 GB, where decimal units would
    // give 2.15.
    auto twelve = app("/t.desktop", "Twelve", 2ull << 30);
    // The pids run from 101 to 112, and it is their number, 12, that the badge shows.
    for (int pid = 1; pid <= 12; ++pid) twelve.pids.push_back(pid + 100);
    twelve.powerW = 1.5;
    twelve.diskWriteRate = 2048;
    twelve.netInRate = 1000;
    const std::vector<ApplicationSnapshot> two{twelve, one};
    const auto shown = P::rows(P::apps(two, {}, kRules));
    ASSERT_EQ(shown.size(), 2u);
    // The whole row is compared, so a field not named here must still hold the default of P::Row.
    EXPECT_EQ(shown[0], (P::Row{.key = "/t.desktop", .name = "Twelve", .badge = "12", .cpu = "0.0%", .memory = "2.00 GB",
                                .energy = "1.50 W", .diskWrite = "2.0 KB/s", .netIn = "1.0 KB/s", .rank = 0}));
    // One process: no badge; no energy or per-process network on Linux: "—".
    EXPECT_EQ(shown[1].badge, std::nullopt);
    EXPECT_EQ(shown[1].energy, "\u2014");
    EXPECT_EQ(shown[1].netIn, "\u2014");
}

TEST(ApplicationsPresenter, ASecondClickClosesTheDetail) {
    // The first argument is the key whose detail is open, if any, and the second the key clicked;
    // the result is the key open afterwards.
    EXPECT_EQ(P::clicked(std::nullopt, "/a.desktop"), "/a.desktop");
    EXPECT_EQ(P::clicked("/a.desktop", "/a.desktop"), std::nullopt);
    EXPECT_EQ(P::clicked("/a.desktop", "exe:b"), "exe:b");
}
