/*
 * Checks how a snapshot becomes card data, without any widgets. Each test fills in workloads and
 * processes by hand, calls present and compares the resulting strings and flags. Workloads and
 * processes are matched by pid, and that match decides what the card says about stopping.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "Features/AI/AIPresenter.h"
#include "Utilities/Formatters.h"

using namespace quillmere;
namespace P = AIPresenter;

namespace {

// Drops the labels and keeps the order, so one comparison covers a card's whole row.
std::vector<std::string> values(const P::Card& card) {
    std::vector<std::string> out;
    for (const auto& s : card.stats) out.push_back(s.value);
    return out;
}

} // namespace

TEST(AIPresenter, OneCardPerRuntimeWithSixFigures) {
    SystemSnapshot s;
    EXPECT_TRUE(P::present(s).empty);

    const uint32_t me = ::getuid();
    // The second workload sets little beyond its memory, leaving the other figures to their
    // fallbacks.
    s.aiWorkloads = {{.pid = 100, .runtime = "Ollama", .processName = "ollama",
                      .models = {"llama3.1:8b", "nomic-embed-text:latest"}, .modelMemory = 5'500'000'000ull,
                      .cpu = 0.5, .gpu = 0.374, .memory = 6'000'000'000ull, .ports = {11434, 11435}},
                     {.pid = 200, .runtime = "llama.cpp", .processName = "llama-server", .memory = 1'000'000}};
    s.processes = {{.pid = 100, .name = "ollama", .user = "robin", .uid = me}};
    const auto view = P::present(s);
    EXPECT_FALSE(view.empty);
    ASSERT_EQ(view.cards.size(), 2u);

    const auto& ollama = view.cards[0];
    EXPECT_EQ(ollama.title, "Ollama");
    EXPECT_EQ(ollama.process, "ollama");
    std::vector<std::string> labels;
    for (const auto& st : ollama.stats) labels.push_back(st.label);
    // The order counts as well as the wording, because the page's figures are read by index.
    EXPECT_EQ(labels, (std::vector<std::string>{"Loaded models", "Model memory", "Process memory", "CPU", "GPU", "Port"}));
    // Sizes and CPU are compared through Formatters, so a change of number format does not break
    // this test. The GPU share is spelled out: 0.374 gives "37%". Ports each get a colon and are
    // joined by a space.
    EXPECT_EQ(values(ollama), (std::vector<std::string>{"llama3.1:8b, nomic-embed-text:latest",
                                                        Formatters::bytes(5'500'000'000ull),
                                                        Formatters::bytes(6'000'000'000ull), Formatters::cpu(0.5),
                                                        "37%", ":11434 :11435"}));
    EXPECT_TRUE(ollama.hasProcess);
    EXPECT_TRUE(ollama.canStop);

    // Not asked, or no answer: "None" and "Unavailable"; no GPU share; no port; no process listed.
    const auto& llama = view.cards[1];
    // An unset CPU still reads as a formatted zero, unlike the unset GPU share.
    EXPECT_EQ(values(llama), (std::vector<std::string>{"None", "Unavailable", Formatters::bytes(1'000'000),
                                                       Formatters::cpu(0), "Unavailable", ""}));
    EXPECT_FALSE(llama.hasProcess);
    EXPECT_FALSE(llama.canStop);
}

TEST(AIPresenter, StopDisabledForAProcessThatMayNotBeSignalled) {
    SystemSnapshot s;
    s.aiWorkloads = {{.pid = 100, .runtime = "Ollama", .processName = "ollama"}};
    // Listed, but under a uid that is not the test's: the process is found, yet stopping stays
    // off.
    s.processes = {{.pid = 100, .name = "ollama", .user = "ollama", .uid = ::getuid() + 1}};
    // The card is copied, as the view it comes from is a temporary that ends with this statement.
    // With no card, at(0) throws and the test fails.
    const auto card = P::present(s).cards.at(0);
    EXPECT_TRUE(card.hasProcess);
    EXPECT_FALSE(card.canStop);
}
