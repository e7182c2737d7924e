#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/ManifestFetch.h"
#include "App/UpdateBadge.h"
#include "App/UpdateChecker.h"
#include "App/UpdatePrompts.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Text.h"
#include "support/Alerts.h"
#include "support/EventLoop.h"
#include "support/FakeHTTPServer.h"
#include "support/TLSServer.h"
#include "support/UrlCatcher.h"

using namespace quillmere;
using test::TLSServer;
using test::UrlCatcher;

namespace {

// The maker's site, served locally over TLS by a CA made for the test.
struct Site {
    test::TestCertificates certificates = test::TestCertificates::make();
    TLSServer::Answer answer;
    TLSServer server{certificates, [this](const std::string&) { return answer; }};

    UpdateChecker::Options options(bool trustTheCA = true) const {
        UpdateChecker::Options o{.siteBase = server.base(), .currentVersion = "1.4"};
        if (trustTheCA) o.extraAuthorities = QByteArray::fromStdString(certificates.authority);
        return o;
    }
};

UpdateChecker::Result check(UpdateChecker& checker) {
    std::optional<UpdateChecker::Result> outcome;
    checker.fetchUpdate([&](const UpdateChecker::Result& result) { outcome = result; });
    EXPECT_TRUE(test::waitFor([&] { return outcome.has_value(); }));
    return outcome.value_or(std::nullopt);
}

// A successful check that found nothing newer (an outer value holding no release).
const UpdateChecker::Result kUpToDate{std::optional<UpdateInfo>()};
const UpdateInfo kNewer{.version = "1.5", .file = "downloads/Quillmere-1.5.AppImage", .notes = "Faster charts."};
const std::string kNewerJSON =
    R"({"version":"1.5","file":"downloads/Quillmere-1.5.AppImage","notes":"Faster charts."})";

} // namespace

TEST(UpdateChecker, JudgesTheBodyNotTheStatus) {
    struct Case {
        std::string name;
        TLSServer::Answer answer;
        UpdateChecker::Result result;
    };
    for (const auto& c : std::vector<Case>{
             {"newer", {.body = kNewerJSON}, kNewer},
             {"same version", {.body = R"({"version":"1.4.0","file":"x"})"}, kUpToDate},
             {"error page", {.status = "404 Not Found", .contentType = "text/html",
                             .body = "<html><body><h1>Not Found</h1></body></html>"}, std::nullopt},
             {"server error with a manifest", {.status = "500 Internal Server Error", .body = kNewerJSON}, kNewer},
             {"manifest without file", {.body = R"({"version":"9.0"})"}, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        Site site;
        site.answer = c.answer;
        UpdateChecker checker(site.options());
        EXPECT_EQ(check(checker), c.result);
        EXPECT_EQ(site.server.paths(), std::vector<std::string>{"/downloads/latest.json"});
    }
}

TEST(UpdateChecker, KeepsAFindingThroughFailuresAndClearsItWhenCurrent) {
    Site site;
    UpdateChecker checker(site.options());
    int changes = 0;
    QObject::connect(&checker, &UpdateChecker::availableUpdateChanged, [&] { ++changes; });

    site.answer = {.body = kNewerJSON};
    check(checker);
    EXPECT_EQ(checker.availableUpdate(), kNewer);
    EXPECT_EQ(checker.availableDownload(), QUrl(QString::fromStdString(site.server.base() + "downloads/Quillmere-1.5.AppImage")));
    check(checker); // the same finding again: no change to announce
    EXPECT_EQ(changes, 1);

    site.answer = {.status = "404 Not Found", .contentType = "text/html", .body = "<html></html>"};
    EXPECT_EQ(check(checker), std::nullopt);
    EXPECT_EQ(checker.availableUpdate(), kNewer);

    site.answer = {.body = R"({"version":"1.4","file":"x"})"};
    EXPECT_EQ(check(checker), kUpToDate);
    EXPECT_EQ(checker.availableUpdate(), std::nullopt);
    EXPECT_EQ(changes, 2);
}

TEST(UpdateChecker, AReleaseElsewhereIsShownButNotOffered) {
    Site site;
    UpdateChecker checker(site.options());
    UrlCatcher browser(QStringLiteral("https"));
    UpdateBadge badge(checker);

    site.answer = {.body = R"({"version":"2.0","file":"https://mirror.example/Quillmere-2.0.AppImage"})"};
    check(checker);
    ASSERT_TRUE(checker.availableUpdate());
    EXPECT_EQ(checker.availableDownload(), std::nullopt);
    EXPECT_FALSE(badge.isHidden());
    EXPECT_TRUE(badge.getButton()->isHidden()) << "no \"Get\" for a download that is refused";
    badge.getButton()->click();
    EXPECT_TRUE(browser.opened.empty());

    site.answer = {.body = R"({"version":"2.0","file":"http://127.0.0.1/Quillmere-2.0.AppImage"})"};
    check(checker);
    EXPECT_EQ(checker.availableDownload(), std::nullopt);
    EXPECT_TRUE(badge.getButton()->isHidden());

    site.answer = {.body = R"({"version":"2.1","file":"downloads/Quillmere-2.1.AppImage"})"};
    check(checker);
    EXPECT_FALSE(badge.getButton()->isHidden());
}

// Answers no manifest is: too long, declared or not, or a manifest dripping a byte at a time for a
// minute. Each fails the check without taking the whole answer in. The size limit ends the long
// ones, and a finding from before stays; the short deadline ends the dripping one, and no check
// meant to succeed runs against it, as a loaded machine may take that long for a whole check.
TEST(UpdateChecker, OversizedAndDrippingAnswersFail) {
    const std::string head = R"({"version":"9.0","file":"downloads/Quillmere-9.0.AppImage","notes":")";
    struct Case {
        std::string name;
        TLSServer::Answer answer;
        std::optional<std::chrono::milliseconds> deadline;
    };
    for (const auto& c : std::vector<Case>{
             {"2 MiB, declared", {.body = head, .filler = 2u << 20, .tail = "\"}"}},
             {"100 MiB, undeclared", {.body = head, .filler = 100u << 20, .tail = "\"}", .declareLength = false}},
             {"dripping",
              {.body = head, .filler = 3000, .tail = "\"}", .declareLength = false, .drip = std::chrono::milliseconds(20)},
              std::chrono::milliseconds(1500)},
         }) {
        SCOPED_TRACE(c.name);
        Site site;
        UpdateChecker::Options options = site.options();
        if (c.deadline) options.deadline = *c.deadline;
        UpdateChecker checker(options);
        if (!c.deadline) {
            site.answer = {.body = kNewerJSON};
            ASSERT_EQ(check(checker), kNewer);
        }

        site.answer = c.answer;
        EXPECT_EQ(check(checker), std::nullopt);
        EXPECT_EQ(checker.availableUpdate(), c.deadline ? std::nullopt : std::optional(kNewer));
        // Stopped well short of the long answers' ends, and before the dripping one had all arrived.
        const size_t whole = c.answer.body.size() + c.answer.filler + c.answer.tail.size();
        EXPECT_LT(site.server.bodyBytesSent(), c.deadline ? whole : kNewerJSON.size() + (16u << 20))
            << "the transfer was stopped";
    }
    // Just under the limit is still a manifest.
    Site site;
    site.answer = {.body = head, .filler = (1u << 20) - head.size() - 2, .tail = "\"}"};
    UpdateChecker checker(site.options());
    const auto result = check(checker);
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->version, "9.0");
}

TEST(UpdateChecker, FailsWithoutTrustOrAnswer) {
    // Verification stays on: a certificate from an authority nobody trusts fails the check.
    Site untrusted;
    untrusted.answer = {.body = kNewerJSON};
    UpdateChecker doubtful(untrusted.options(/*trustTheCA=*/false));
    EXPECT_EQ(check(doubtful), std::nullopt);
    EXPECT_EQ(doubtful.availableUpdate(), std::nullopt);

    // A peer that takes the connection and never answers runs into the transfer time-out.
    auto silent = test::FakeHTTPServer::onLoopback([](const std::string&) { return test::FakeHTTPServer::Reply{}; });
    ASSERT_TRUE(silent);
    UpdateChecker patient({.siteBase = "https://127.0.0.1:" + std::to_string(silent->port()) + "/",
                           .transferTimeout = std::chrono::milliseconds(300)});
    EXPECT_EQ(check(patient), std::nullopt);

    // Nobody listening at all.
    uint16_t closedPort = 0;
    {
        Site gone;
        closedPort = gone.server.serverPort();
    }
    UpdateChecker lonely({.siteBase = "https://127.0.0.1:" + std::to_string(closedPort) + "/"});
    EXPECT_EQ(check(lonely), std::nullopt);
}

// The fetching child takes only what its parent passes: an http(s) address and three positive
// numbers. Anything else ends it before it reads its input or opens a connection.
TEST(UpdateChecker, TheFetchingChildRefusesArgumentsItCannotUse) {
    const std::vector<std::vector<std::string>> refused{
        {"https://quillmere.app/downloads/latest.json", "15000", "30000"},
        {"file:///etc/passwd", "15000", "30000", "1048576"},
        {"ftp://quillmere.app/latest.json", "15000", "30000", "1048576"},
        {"https://quillmere.app/downloads/latest.json", "0", "30000", "1048576"},
        {"https://quillmere.app/downloads/latest.json", "15000", "-5", "1048576"},
        {"https://quillmere.app/downloads/latest.json", "15000", "30000", "1MB"},
    };
    for (const auto& arguments : refused) {
        std::vector<std::string> all{"quillmere", ManifestFetch::kArgument};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& argument : all) argv.push_back(argument.data());
        EXPECT_EQ(ManifestFetch::serveIfAsked(static_cast<int>(argv.size()), argv.data()), 2) << all[2];
    }
    // Without the argument the program is not the child.
    std::string name = "quillmere", page = "--page";
    char* plain[] = {name.data(), page.data()};
    EXPECT_EQ(ManifestFetch::serveIfAsked(2, plain), std::nullopt);
}

TEST(UpdateChecker, ScheduleAsksTheSettingAtEveryFiring) {
    Site site;
    site.answer = {.body = kNewerJSON};
    auto options = site.options();
    options.checkInterval = std::chrono::milliseconds(100);
    UpdateChecker checker(options);
    bool enabled = false;
    checker.scheduleChecks([&] { return enabled; });
    checker.scheduleChecks([] { return true; }); // scheduled once: no second timer, no check now
    test::waitFor([] { return false; }, 350);
    EXPECT_TRUE(site.server.paths().empty());

    enabled = true;
    EXPECT_TRUE(test::waitFor([&] { return checker.availableUpdate().has_value(); }));
    const size_t checks = site.server.paths().size();
    enabled = false;
    test::waitFor([] { return false; }, 350);
    EXPECT_LE(site.server.paths().size(), checks + 1); // at most one already under way
}

TEST(UpdateChecker, ScheduledChecksNeverPileUpBehindASlowAnswer) {
    // A peer that takes every connection and never answers: the firings while the first check
    // waits start nothing.
    auto silent = test::FakeHTTPServer::onLoopback([](const std::string&) { return test::FakeHTTPServer::Reply{}; });
    ASSERT_TRUE(silent);
    UpdateChecker checker({.siteBase = "http://127.0.0.1:" + std::to_string(silent->port()) + "/",
                           .transferTimeout = std::chrono::seconds(30),
                           .checkInterval = std::chrono::milliseconds(50)});
    checker.scheduleChecks([] { return true; });
    EXPECT_TRUE(test::waitFor([&] { return !silent->requests().empty(); }));
    test::waitFor([] { return false; }, 600);
    EXPECT_EQ(silent->requests().size(), 1u);
}

TEST(UpdateChecker, ScheduleChecksAtOnceWhenAllowed) {
    Site site;
    site.answer = {.body = kNewerJSON};
    UpdateChecker checker(site.options()); // a daily interval: only the check at start can run
    checker.scheduleChecks([] { return true; });
    EXPECT_TRUE(test::waitFor([&] { return checker.availableUpdate().has_value(); }));
    EXPECT_EQ(site.server.paths().size(), 1u);
}

TEST(UpdateBadge, ShowsTheNewerReleaseAndOpensItsDownload) {
    Site site;
    UpdateChecker checker(site.options());
    UrlCatcher browser(QStringLiteral("https"));
    QWidget sidebar; // as narrow as the sidebar of the smallest window
    auto* column = new QVBoxLayout(&sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    UpdateBadge& badge = *new UpdateBadge(checker, &sidebar);
    column->addWidget(&badge);
    sidebar.resize(208, 400);
    sidebar.show();
    EXPECT_TRUE(badge.isHidden()); // nothing known yet: no row at all

    site.answer = {.body = R"({"version":"10.20.30-beta","file":"downloads/Quillmere-1.5.AppImage"})"};
    check(checker);
    EXPECT_FALSE(badge.isHidden());
    QApplication::processEvents();
    // The whole text, the version never cut: on two lines where one does not hold it.
    Label* text = badge.textLabel();
    EXPECT_EQ(text->text(), QStringLiteral("Update 10.20.30-beta available"));
    EXPECT_TRUE(text->wordWrap());
    const QFontMetrics metrics(text->font());
    EXPECT_GE(text->width(), metrics.horizontalAdvance(QStringLiteral("10.20.30-beta")));
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_GT(text->height(), metrics.height()); // wrapped
    EXPECT_TRUE(badge.rect().contains(text->geometry()));
    auto* get = badge.getButton();
    ASSERT_TRUE(get);
    EXPECT_EQ(get->text(), QStringLiteral("Get"));
    get->click();
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0].toString().toStdString(), site.server.base() + "downloads/Quillmere-1.5.AppImage");

    site.answer = {.body = R"({"version":"1.4","file":"x"})"};
    check(checker);
    EXPECT_TRUE(badge.isHidden());
}

TEST(UpdatePrompts, AlertForEachOutcome) {
    const UpdateInfo withoutNotes{.version = "1.5", .file = "f"};
    struct Case { UpdateChecker::Result result; std::string message; std::string informative; std::vector<std::string> buttons; };
    for (const auto& c : std::vector<Case>{
             {std::nullopt, "Couldn't check for updates",
              "Quillmere couldn't reach quillmere.app. Check your connection and try again.", {"OK"}},
             {kUpToDate, "Quillmere is up to date", "You have the latest version (1.4).", {"OK"}},
             {kNewer, "Quillmere 1.5 is available", "Faster charts.\n\nYou have 1.4.", {"Download", "Later"}},
             {withoutNotes, "Quillmere 1.5 is available", "A newer version is ready to download.\n\nYou have 1.4.",
              {"Download", "Later"}},
         }) {
        const auto alert = UpdatePrompts::alertFor(c.result, "1.4", "quillmere.app");
        EXPECT_EQ(alert.message, c.message);
        EXPECT_EQ(alert.informative, c.informative);
        EXPECT_EQ(alert.buttons, c.buttons);
    }
}

TEST(UpdatePrompts, DownloadOpensOnlyWhenChosen) {
    Site site;
    site.answer = {.body = kNewerJSON};
    UpdateChecker checker(site.options());
    UrlCatcher browser(QStringLiteral("https"));

    test::AlertAnswerer later(1);
    UpdatePrompts::checkNow(checker);
    ASSERT_TRUE(test::waitFor([&] { return later.seen().has_value(); }));
    EXPECT_EQ(later.seen()->message, "Quillmere 1.5 is available");
    test::waitFor([] { return false; }, 50);
    EXPECT_TRUE(browser.opened.empty());

    test::AlertAnswerer download(0);
    UpdatePrompts::checkNow(checker);
    ASSERT_TRUE(test::waitFor([&] { return !browser.opened.empty(); }));
    EXPECT_EQ(browser.opened[0].toString().toStdString(), site.server.base() + "downloads/Quillmere-1.5.AppImage");

    // Offline after an earlier finding: only "OK", and it opens nothing.
    UpdateChecker offline({.siteBase = "https://127.0.0.1:1/"});
    test::AlertAnswerer ok(0);
    UpdatePrompts::checkNow(offline);
    ASSERT_TRUE(test::waitFor([&] { return ok.seen().has_value(); }));
    EXPECT_EQ(ok.seen()->message, "Couldn't check for updates");
    EXPECT_EQ(ok.seen()->informative, "Quillmere couldn't reach 127.0.0.1. Check your connection and try again.");
    EXPECT_EQ(ok.seen()->buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(browser.opened.size(), 1u);
}
