/*
 * Checks how crash reports are found, summarised, redacted and handed to a mail program. The
 * search tests write small report files, set their modification times and pass in the clock and
 * the stored time. That stored time links successive calls: a report is offered if it is later
 * than the stored time and not later than now, and its date then becomes the stored time. The last
 * tests follow a report through the link, the clipboard and the launch dialog.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBoundaryFinder>
#include <QUrlQuery>

#include <chrono>
#include <cmath>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

#include "App/AppInfo.h"
#include "App/BugReporter.h"
#include "Platform/Command.h"
#include "support/Alerts.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "support/UrlCatcher.h"

using namespace quillmere;
using namespace quillmere::BugReporter;

namespace {

// Matches nothing in the reports written here, so redaction leaves the expected summaries as they
// stand.
const Identity kNobody{.home = "/nonexistent-home", .userName = "nonexistent-user"};

// Sets a file's modification time (seconds since 1970).
void touch(const std::string& path, double seconds) {
    // The cast drops any fraction, so 200.7 would become 200; a test that compares dates exactly
    // has to start from whole seconds.
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string report(const std::string& body) { return "{\"app_name\":\"Quillmere\"}\n" + body + "\n"; }

// A report body whose faulting thread (1) has `frames` frames over two images.
std::string framesBody(int frames, const std::string& usedImages = R"([{"name":"quillmere"},{"name":"libc.so.6"}])") {
    std::string list;
    for (int i = 0; i < frames; ++i)
        list += (i ? "," : "") + std::string(R"({"imageIndex":)") + std::to_string(i % 2) + R"(,"symbol":"f)" +
                std::to_string(i) + "\"}";
    // Thread 0 is left empty, so frames can appear in a summary only if faultingThread is used to
    // pick the thread.
    std::string body = R"({"exception":{"type":"SEGV_MAPERR","signal":"SIGSEGV"},"faultingThread":1,"threads":[{"frames":[]},{"frames":[)" +
                       list + "]}]";
    if (!usedImages.empty()) body += R"(,"usedImages":)" + usedImages;
    return body + "}";
}

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// "lastHandledCrashTimestamp" kept in memory.
struct Stored {
    double value = 0;
    // Both functions capture this, so the Stored object must outlive the store and stay where it
    // is. Each call makes a new store over the same value, which is how one crashToOffer call sees
    // what an earlier one wrote.
    HandledCrashStore store() {
        return {.read = [this] { return value; }, .write = [this](double v) { value = v; }};
    }
};

} // namespace

TEST(BugReporter, OffersTheCrashOfARealChildOnce) {
    test::TempDir home;
    const std::string folder = home / "state/Quillmere/DiagnosticReports";
    // A minute back, so that the child's report is later. Zero would not do: it means a first
    // launch, which offers nothing.
    Stored stored{.value = secondsNow() - 60};

    auto result = Command::execute(QUILLMERE_CRASHING_CHILD, {"segv", folder}, 20);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->signal, SIGSEGV);

    const auto crash = crashToOffer(stored.store(), secondsNow(), folder, kNobody);
    ASSERT_TRUE(crash);
    EXPECT_EQ(stored.value, crash->date); // handled before the user answers
    // Only the start is compared, as the frames below main belong to the C runtime and differ
    // between systems.
    EXPECT_TRUE(crash->summary.starts_with("Exception: SEGV_MAPERR SIGSEGV\n"
                                           "Termination: Segmentation fault: 11\n"
                                           "Faulting thread:\n"
                                           "  0 crashing-child crashHere\n"
                                           "  1 crashing-child main\n"))
        << crash->summary;
    EXPECT_EQ(crashToOffer(stored.store(), secondsNow(), folder, kNobody), std::nullopt);
}

TEST(BugReporter, Summaries) {
    test::TempDir dir;
    // Three notes go in and two come out. The four frames have an image index in the list, one
    // past its end, a negative one and none at all; the last three get "?" as image name.
    const std::string rich = report(R"({"exception":{"type":"EXC_BAD_ACCESS","signal":"SIGSEGV"},)"
                                    R"("termination":{"indicator":"Segmentation fault: 11"},)"
                                    R"("asi":{"libsystem":["first","second","third"]},)"
                                    R"("faultingThread":0,"threads":[{"frames":[)"
                                    R"({"imageIndex":0,"symbol":"crash"},{"imageIndex":7,"symbol":"far"},)"
                                    R"({"imageIndex":-1},{"symbol":"noIndex"}]}],)"
                                    R"("usedImages":[{"name":"quillmere"}]})");
    struct Case { std::string name; std::string content; std::string summary; };
    // Without usedImages the whole thread section is dropped, though the frames are there. A
    // missing exception type becomes "?" and a missing signal an empty string, hence the trailing
    // space in "Exception: ? "; a termination without an indicator adds no line.
    std::vector<Case> cases{
        {"rich", rich,
         "Exception: EXC_BAD_ACCESS SIGSEGV\n"
         "Termination: Segmentation fault: 11\n"
         "Note: first\n"
         "Note: second\n"
         "Faulting thread:\n"
         "  0 quillmere crash\n"
         "  1 ? far\n" // an image index past the list
         "  2 ? \n"
         "  3 ? noIndex"},
        {"no images", report(framesBody(3, "")), "Exception: SEGV_MAPERR SIGSEGV"},
        {"missing parts", report(R"({"exception":{"code":1},"termination":{}})"), "Exception: ? "},
        {"no header line", R"({"exception":{"type":"X","signal":"Y"}})", ""},
        {"not JSON", "header\n<html>", ""},
        {"not an object", "header\n[1,2,3]", ""},
    };
    // Of forty frames the summary keeps the first twelve, 0 to 11, and adds no sign of the cut.
    std::string forty = "Exception: SEGV_MAPERR SIGSEGV\nFaulting thread:";
    for (int i = 0; i < 12; ++i) forty += "\n  " + std::to_string(i) + " " + (i % 2 ? "libc.so.6" : "quillmere") + " f" + std::to_string(i);
    cases.push_back({"forty frames", report(framesBody(40)), forty});

    for (const auto& c : cases) {
        const auto path = dir.write("Quillmere-" + c.name + ".ips", c.content);
        const std::string expected =
            c.summary.empty() ? "Crash report Quillmere-" + c.name + ".ips could not be read." : c.summary;
        EXPECT_EQ(summary(path, kNobody), expected) << c.name;
    }
    EXPECT_EQ(summary(dir / "Quillmere-missing.ips", kNobody), "Crash report Quillmere-missing.ips could not be read.");
}

TEST(BugReporter, LatestCrashPicksTheNewestOfOurReports) {
    test::TempDir dir;
    struct File { std::string name; double modified; };
    // The files dated 300 are newer than the expected one, so a search that went by time alone
    // would pick wrongly.
    for (const auto& f : std::vector<File>{{"Quillmere-old.ips", 100},
                                           {"Quillmere-new.ips", 200},
                                           {"Quillmere-older.ips", 50},
                                           {"Quillmere-later.ips.bak", 300}, // the extension must be exactly "ips"
                                           {"quillmere-later.ips", 300},     // the prefix is case-sensitive
                                           {"Other-later.ips", 300}})
        touch(dir.write(f.name, report("{}")), f.modified);

    auto crash = latestCrash(60, dir.path(), kNobody);
    ASSERT_TRUE(crash);
    EXPECT_EQ(crash->path, dir / "Quillmere-new.ips");
    EXPECT_EQ(crash->date, 200);
    // An empty JSON object is a readable report with nothing to say, unlike one that could not be
    // read.
    EXPECT_EQ(crash->summary, "");
    EXPECT_EQ(latestCrash(200, dir.path(), kNobody), std::nullopt); // strictly later only
    EXPECT_EQ(latestCrash(0, dir / "absent", kNobody), std::nullopt);
}

TEST(BugReporter, OfferHistory) {
    test::TempDir dir;
    const double now = std::floor(secondsNow()); // file times are set in whole seconds here
    touch(dir.write("Quillmere-before-first-launch.ips", report("{}")), now - 3600);

    // First launch: old reports are never offered; the clock starts now.
    Stored stored;
    // A stored value of 0 means no earlier launch: the call stores now and offers nothing, though
    // the hour-old report is later than 0.
    EXPECT_EQ(crashToOffer(stored.store(), now, dir.path(), kNobody), std::nullopt);
    EXPECT_EQ(stored.value, now);

    // Two crashes since: the newer is offered, and the older never after.
    touch(dir.write("Quillmere-a.ips", report("{}")), now + 10);
    touch(dir.write("Quillmere-b.ips", report("{}")), now + 20);
    auto offered = crashToOffer(stored.store(), now + 30, dir.path(), kNobody);
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->path, dir / "Quillmere-b.ips");
    EXPECT_EQ(crashToOffer(stored.store(), now + 40, dir.path(), kNobody), std::nullopt);
    // The stored time is the date of the offered report, not the time of the call, and a call that
    // finds nothing leaves it alone. At now + 20 it is already past the other report's now + 10.
    EXPECT_EQ(stored.value, now + 20);
}

// A report dated 2099, or a stored time that far ahead, must not hide the crashes that come
// later; a FIFO or a link named like a report is none and is never opened.
TEST(BugReporter, NoTimeLaterThanNowIsStored) {
    test::TempDir dir;
    const double now = std::floor(secondsNow());
    const double year2099 = 4'070'908'800;
    touch(dir.write("Quillmere-2099.ips", report("{}")), year2099);
    // Opening a FIFO for reading waits for a writer, and /dev/zero has no end, so reading either
    // could hang the search.
    ASSERT_EQ(::mkfifo((dir / "Quillmere-fifo.ips").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "Quillmere-link.ips");

    Stored stored{.value = now - 100};
    // The 2099 report is later than now, so it is passed over and the stored time does not move up
    // to its date.
    EXPECT_EQ(crashToOffer(stored.store(), now, dir.path(), kNobody), std::nullopt);
    EXPECT_EQ(stored.value, now - 100);

    Stored ahead{.value = year2099};
    EXPECT_EQ(crashToOffer(ahead.store(), now, dir.path(), kNobody), std::nullopt);
    EXPECT_EQ(ahead.value, now) << "a stored time in the future starts again from now";

    touch(dir.write("Quillmere-real.ips", report("{}")), now + 10);
    // One store starts at now - 100, the other at the now it was reset to; the 2099 report is
    // still in the folder for both.
    for (Stored* s : {&stored, &ahead}) {
        const auto crash = crashToOffer(s->store(), now + 20, dir.path(), kNobody);
        ASSERT_TRUE(crash);
        EXPECT_EQ(crash->path, dir / "Quillmere-real.ips");
        EXPECT_EQ(s->value, now + 10);
    }
    EXPECT_EQ(summary(dir / "Quillmere-fifo.ips", kNobody), "Crash report Quillmere-fifo.ips could not be read.");
}

TEST(BugReporter, Redaction) {
    const Identity who{.home = "/srv/u", .userName = "bob"};
    struct Case { Identity who; std::string text; std::string redacted; };
    // The home folder is replaced only as a whole path: "/srv/users" and "/srv/u.bak" go on past
    // it, and "/data/srv/u/x" has it in the middle. The user name is replaced inside words too, so
    // "bobby" becomes "USERby". A home of "/" or an empty name replaces nothing, as it would match
    // almost everywhere.
    for (const auto& c : std::vector<Case>{
             {who, "/srv/u/lib/libx.so", "~/lib/libx.so"},
             {who, "at /srv/u", "at ~"},
             {who, "file:///srv/u/a", "file://~/a"},
             {who, "/srv/users/x /srv/u.bak /data/srv/u/x", "/srv/users/x /srv/u.bak /data/srv/u/x"}, // not a prefix
             {who, "bob's /srv/u and bobby", "USER's ~ and USERby"},
             {{.home = "/srv/u/", .userName = "bob"}, "/srv/u/x", "~/x"},
             {{.home = "/", .userName = ""}, "/usr/lib/x", "/usr/lib/x"}, // nothing to hide, nothing mangled
             {{.home = "", .userName = ""}, "abc", "abc"},
         })
        EXPECT_EQ(redact(c.text, c.who), c.redacted) << c.text;

    test::TempDir dir;
    const auto path = dir.write("Quillmere-r.ips", report(R"({"asi":{"x":["/srv/u/app crashed for bob"]}})"));
    EXPECT_EQ(summary(path, who), "Note: ~/app crashed for USER");
}

TEST(BugReporter, SystemInfo) {
    test::TempDir root;
    root.write("etc/os-release", "NAME=Debian\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    root.write("proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
    root.write("sys/class/dmi/id/product_name", "ThinkPad X1 Carbon Gen 9\n");
    root.write("proc/cpuinfo", "processor\t: 0\nmodel name\t: 11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz\n");
    // 16106488 kB divided by 1024 twice is about 15.4, shown as 15 GB.
    root.write("proc/meminfo", "MemTotal:       16106488 kB\nMemFree:         1000000 kB\n");
    const std::string version = AppInfo::appVersion();
    EXPECT_EQ(systemInfo(FsRoot{root.path()}),
              "Quillmere: " + version + "\n"
              "Linux: Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64\n"
              "Computer: ThinkPad X1 Carbon Gen 9 \u00B7 11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz \u00B7 15 GB");

    test::TempDir empty;
    EXPECT_EQ(systemInfo(FsRoot{empty.path()}),
              "Quillmere: " + version + "\nLinux: ?, kernel ?\nComputer: ? \u00B7 ? \u00B7 ? GB");
}

TEST(BugReporter, AppVersion) {
    EXPECT_EQ(AppInfo::appVersion("1.4.2", "57", ""), "1.4.2 (57)");
    EXPECT_EQ(AppInfo::appVersion("1.4.2", "57", "beta"), "1.4.2 (57) beta");
    EXPECT_EQ(AppInfo::appVersion("", "", ""), "? (?)");
}

TEST(BugReporter, MailParts) {
    EXPECT_EQ(percentEncode("AZaz09"), "AZaz09");
    // Only ASCII letters and digits stay as they are; even ".", "-", "_" and "~", which a URL may
    // hold unescaped, are encoded.
    EXPECT_EQ(percentEncode("a b&c=d?e#f%g+h/i.j-k_l~"), "a%20b%26c%3Dd%3Fe%23f%25g%2Bh%2Fi%2Ej%2Dk%5Fl%7E");
    // Each UTF-8 byte is escaped on its own: é is C3 A9 and becomes %C3%A9.
    EXPECT_EQ(percentEncode("é – ü\n"), "%C3%A9%20%E2%80%93%20%C3%BC%0A"); // letters beyond ASCII too

    const std::string version = AppInfo::appVersion();
    EXPECT_EQ(mailSubject(false), "Quillmere bug report \u2013 " + version);
    EXPECT_EQ(mailSubject(true), "Quillmere crash report \u2013 " + version);
    EXPECT_EQ(mailtoLink("S x", "B&y"), "mailto:support@quillmere.app?subject=S%20x&body=B%26y");
    EXPECT_EQ(clipboardText("S", "B"), "To: support@quillmere.app\nSubject: S\n\nB");

    EXPECT_EQ(mailBody("INFO", std::nullopt), "What happened?\n\n\nSteps to reproduce:\n\n\n---\nINFO");
    const Crash crash{.path = "/x/Quillmere-1-2.ips", .date = 1, .summary = "Exception: A B"};
    EXPECT_EQ(mailBody("INFO", crash), "What happened?\n\n\nSteps to reproduce:\n\n\n---\nINFO\n\n"
                                       "Crash report (Quillmere-1-2.ips):\nException: A B");

    // Cut at 1,800 characters as a reader counts them: a thumb with its skin tone is one.
    std::string thumbs;
    // Each thumb is two code points, four UTF-16 units and eight UTF-8 bytes, so a cut counted in
    // any of these would give another length and might split one. 2000 thumbs exceed the limit
    // whatever text comes before them.
    for (int i = 0; i < 2000; ++i) thumbs += "\U0001F44D\U0001F3FD";
    const QString body = QString::fromStdString(mailBody("INFO", Crash{.path = "p", .summary = thumbs}));
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, body);
    // From position 0 each call moves to the end of one grapheme, and -1 follows the last, so
    // moves equal graphemes.
    int count = 0;
    while (graphemes.toNextBoundary() != -1) ++count;
    EXPECT_EQ(count, 1800);
    EXPECT_TRUE(body.endsWith(QString::fromUtf8("\U0001F44D\U0001F3FD")));
}

TEST(BugReporter, ComposeHandsOverOrCopies) {
    test::UrlCatcher mail(QStringLiteral("mailto"));
    // Characters that would end the body or change it in a link that left them as they are.
    const Crash crash{.path = "/x/Quillmere-1-2.ips", .summary = "Exception: a&subject=b+c #d %20 é"};

    compose(crash, nullptr, [] { return true; });
    ASSERT_TRUE(test::waitFor([&] { return !mail.opened.empty(); }));
    // What the mail program receives reads back as exactly the composed message.
    const QUrl& link = mail.opened[0];
    EXPECT_EQ(link.path(), QStringLiteral("support@quillmere.app"));
    // The query is split at "&" before its values are decoded, so an unescaped "&" in the summary
    // would end the body early and fail the comparison below.
    const QUrlQuery query(link);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded).toStdString(), mailSubject(true));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).toStdString(),
              mailBody(systemInfo(), crash));

    // No mail program: the clipboard gets the whole message, and the user is told.
    QGuiApplication::clipboard()->clear();
    // Has to exist before compose shows the alert; 0 is the index of the answer, "OK" being the
    // only button.
    test::AlertAnswerer ok(0);
    compose(std::nullopt, nullptr, [] { return false; });
    ASSERT_TRUE(test::waitFor([&] { return ok.seen().has_value(); }));
    EXPECT_EQ(ok.seen()->message, "No email app found");
    EXPECT_EQ(ok.seen()->informative,
              "The report was copied to your clipboard. Paste it into an email to support@quillmere.app.");
    EXPECT_EQ(ok.seen()->buttons, std::vector<std::string>{"OK"});
    const std::string copied = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(copied.starts_with("To: support@quillmere.app\nSubject: Quillmere bug report \u2013 ")) << copied;
    EXPECT_NE(copied.find("\n\nWhat happened?\n\n\nSteps to reproduce:\n\n\n---\nQuillmere: "), std::string::npos);
    // Still the one link from the first half: the clipboard route opens no mailto link.
    EXPECT_EQ(mail.opened.size(), 1u);
}

TEST(BugReporter, LaunchOfferDialog) {
    test::TempDir dir;
    Stored stored{.value = secondsNow() - 60};
    // The launch call takes no time argument, so the report is dated a second back to lie between
    // the stored time and the present.
    touch(dir.write("Quillmere-1-2.ips", report("{}")), secondsNow() - 1);

    test::AlertAnswerer dontSend(2);
    offerCrashReportIfNeeded(stored.store(), nullptr, dir.path());
    // Checked without waiting: the dialog has been shown and answered by the time the call
    // returns.
    ASSERT_TRUE(dontSend.seen());
    EXPECT_EQ(*dontSend.seen(), (AlertText{.message = "Quillmere quit unexpectedly last time",
                                           .informative = crashOfferAlert().informative,
                                           .buttons = {"Email Report\u2026", "Show Crash Log", "Don't Send"}}));
    EXPECT_EQ(crashOfferAlert().informative,
              "A crash report helps fix this. You can email a short report to the developer (app version, Linux "
              "version and a crash summary). Nothing is sent until you press Send in your email app.");
    EXPECT_TRUE(dontSend.wasFloating());

    // Answered: not offered again.
    test::AlertAnswerer none(2);
    // Declining counts as handled too, because the stored time moves when a report is offered.
    offerCrashReportIfNeeded(stored.store(), nullptr, dir.path());
    EXPECT_FALSE(none.seen());
}
