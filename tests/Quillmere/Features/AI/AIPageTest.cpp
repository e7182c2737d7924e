/*
 * Checks the AI page's cards against snapshots handed to a real model. The fixture puts a page
 * over that model; each test applies a snapshot and then reads the widgets back: labels, the row
 * of figures and the stop button. The first test carries one page through a series of hand-written
 * snapshots, so each step depends on the cards the step before left behind. The second takes its
 * snapshot from a running peer server instead.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "App/AppModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/Text.h"
#include "Features/AI/AIPage.h"
#include "support/DevPeers.h"
#include "support/ModelOptions.h"
#include "support/ScriptedConfirmer.h"
#include "support/Snapshots.h"

using namespace quillmere;

namespace {

// Member order matters: the page is built on the model and the confirmer, so it is declared after
// both, and the folder comes first so that it outlives the model using it.
struct Fixture {
    test::TempDir dir;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(test::modelOptionsIn(dir));
    test::ScriptedConfirmer confirmer; // cancels
    std::unique_ptr<AIPage> page;

    Fixture() {
        page = std::make_unique<AIPage>(*model, nullptr, &confirmer);
        page->resize(1000, 700);
        page->show();
    }
    // The page goes first, so no widget is still attached to the model while its worker settles.
    ~Fixture() {
        page.reset();
        model->settleWorker(10);
    }
};

// Reads the six figures by position: 0 is the loaded models, 4 the GPU share and 5 the ports.
std::vector<QString> values(const AICard& card) {
    std::vector<QString> out;
    for (int i = 0; i < 6; ++i) out.push_back(card.stats()->item(i)->valueLabel()->text());
    return out;
}

} // namespace

TEST(AIPage, CardsKeptByPidWithStopOnlyForAListedProcess) {
    Fixture f;
    EXPECT_TRUE(f.page->showsEmptyState());
    EXPECT_EQ(f.model->demand().pages, (std::set<std::string>{"ai"}));
    EXPECT_EQ(f.page->subtitleLabel()->text(),
              QStringLiteral("Ollama, LM Studio and llama.cpp runtimes running on this computer. Quillmere only asks "
                             "servers on 127.0.0.1."));

    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    s.aiWorkloads = {{.pid = 100, .runtime = "Ollama", .processName = "<b>ollama</b>", .models = {"<i>m</i>"},
                      .gpu = 0.374, .ports = {11434}},
                     {.pid = 200, .runtime = "LM Studio", .processName = "lm-studio"}};
    // The second uid is one above the test's own, so that process belongs to someone else whoever
    // runs the test.
    s.processes = {{.pid = 100, .name = "ollama", .user = "robin", .uid = ::getuid()},
                   {.pid = 200, .name = "lm-studio", .user = "lmstudio", .uid = ::getuid() + 1}};
    f.model->apply(s);
    EXPECT_FALSE(f.page->showsEmptyState());
    ASSERT_EQ(f.page->cards().size(), 2u);
    // Kept as a pointer to tell later whether the next snapshot reused this card or built a new
    // one.
    AICard* ollama = f.page->cards()[0];
    EXPECT_EQ(ollama->processLabel()->text(), QStringLiteral("<b>ollama</b>"));
    EXPECT_EQ(ollama->processLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(values(*ollama)[0], QStringLiteral("<i>m</i>"));
    EXPECT_EQ(ollama->stats()->item(0)->valueLabel()->textFormat(), Qt::PlainText);
    // 0.374 is a fraction of one: 37.4 percent, shown without decimals.
    EXPECT_EQ(values(*ollama)[4], QStringLiteral("37%"));
    EXPECT_EQ(values(*ollama)[5], QStringLiteral(":11434"));
    EXPECT_TRUE(ollama->stopButton()->isVisibleTo(ollama));
    EXPECT_TRUE(ollama->stopButton()->isEnabled());
    EXPECT_TRUE(f.page->cards()[1]->stopButton()->isVisibleTo(f.page->cards()[1]));
    EXPECT_FALSE(f.page->cards()[1]->stopButton()->isEnabled()) << "another user's process";

    // The runtime's process no longer listed: no button; the card itself stays, updated in place.
    s.processes.erase(s.processes.begin());
    s.aiWorkloads[0].models.push_back("phi3");
    f.model->apply(s);
    // Has to be an ASSERT: the lines below dereference the old pointer, which would dangle if the
    // card had been replaced.
    ASSERT_EQ(f.page->cards()[0], ollama);
    EXPECT_FALSE(ollama->stopButton()->isVisibleTo(ollama));
    EXPECT_EQ(values(*ollama)[0], QStringLiteral("<i>m</i>, phi3"));

    // Stopping asks about the process, with the default explanation.
    s = test::snapshotAt(test::kMay1 + 2, 2);
    s.aiWorkloads = {{.pid = 100, .runtime = "Ollama", .processName = "ollama"}};
    // PID 100 is listed again under the test's own uid, which the button needs before it can be
    // clicked.
    s.processes = {{.pid = 100, .name = "ollama", .user = "robin", .uid = ::getuid()}};
    f.model->apply(s);
    // The confirmer cancels, so the click goes no further than recording the question.
    f.page->cards()[0]->stopButton()->click();
    ASSERT_EQ(f.confirmer.asked.size(), 1u);
    EXPECT_EQ(f.confirmer.asked[0].message, "Quit \u201Collama\u201D (PID 100)?");
    EXPECT_EQ(f.confirmer.asked[0].informative, "The process will be asked to exit.");

    f.model->apply(test::snapshotAt(test::kMay1 + 4, 2));
    EXPECT_TRUE(f.page->showsEmptyState());
    EXPECT_TRUE(f.page->cards().empty());
}

// A real model server on 127.0.0.1, asked by the engine's reading (never by the page).
TEST(AIPage, ARealModelServerWithItsTwoModels) {
    test::DevPeers peers;
    ASSERT_TRUE(peers.up());
    const int32_t pid = peers.ollama->pid;
    // Another runtime on this machine may be listed too: the test looks only at its own.
    const auto loaded = [&](const SystemSnapshot& s) {
        // The pid alone is not enough: the server can be listed before both of its models are.
        return std::any_of(s.aiWorkloads.begin(), s.aiWorkloads.end(),
                           [&](const AIWorkload& w) { return w.pid == pid && w.models.size() == 2; });
    };
    const SystemSnapshot s = peers.tickUntil(loaded);
    ASSERT_TRUE(loaded(s));
    Fixture f;
    f.model->apply(s);
    const AICard* card = nullptr;
    // Searched by pid, since another runtime's card may come first.
    for (const AICard* c : f.page->cards())
        if (c->card().pid == pid) card = c;
    ASSERT_TRUE(card);
    EXPECT_EQ(card->card().title, "Ollama");
    EXPECT_EQ(card->processLabel()->text(), QStringLiteral("ollama"));
    EXPECT_EQ(values(*card)[0], QStringLiteral("llama3.1:8b, nomic-embed-text:latest"));
    EXPECT_EQ(values(*card)[5], qs(":" + std::to_string(peers.ollamaPort)));
    EXPECT_TRUE(card->stopButton()->isEnabled());
}
