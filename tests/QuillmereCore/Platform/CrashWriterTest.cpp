/*
 * Crashes a separate child program in several ways, then checks the report it leaves on disk and
 * the signal it dies of. The first test passes crash() a scenario name and a folder; crash() runs
 * the child, takes the single file found there and splits it into header and body, and symbols()
 * pulls the frame names out of the body. Scenarios get a fresh temporary home, since a second file
 * in the folder makes crash() return nothing. The last test checks how the report folder follows
 * from the environment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "Platform/Command.h"
#include "Platform/Linux/CrashWriter.h"
#include "Platform/Linux/FileRead.h"
#include "support/TempDir.h"

using namespace quillmere;
namespace fs = std::filesystem;

namespace {

// The header is the report's first line and the body is all that follows it, two separate JSON
// texts in one file.
struct Report {
    std::string name;
    nlohmann::json header;
    nlohmann::json body;
    mode_t mode = 0;
};

// Runs the crashing child and reads the one report it leaves.
std::optional<Report> crash(const std::string& how, const std::string& folder, std::optional<int>& signal) {
    auto result = Command::execute(QUILLMERE_CRASHING_CHILD, {how, folder}, 20);
    if (!result) return std::nullopt;
    // Set before the folder is looked at, so the caller learns how the child ended even when no
    // report can be read.
    signal = result->signal;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    // No file means no report, and two would mean something was left beside it; both count as
    // failure.
    if (files.size() != 1) return std::nullopt;
    auto text = FileRead::file(files[0].string());
    if (!text) return std::nullopt;
    auto newline = text->find('\n');
    struct stat st {};
    ::stat(files[0].c_str(), &st);
    // Parsing with exceptions off turns bad JSON into a discarded value, which the is_object()
    // assertions in the test then catch.
    return Report{.name = files[0].filename().string(),
                  .header = nlohmann::json::parse(text->substr(0, newline), nullptr, false),
                  .body = nlohmann::json::parse(text->substr(newline + 1), nullptr, false),
                  .mode = static_cast<mode_t>(st.st_mode & 07777)};
}

std::vector<std::string> symbols(const nlohmann::json& body) {
    std::vector<std::string> out;
    // A frame without a symbol adds an empty string, so the result's size is still the number of
    // frames.
    for (const auto& frame : body["threads"][0]["frames"]) out.push_back(frame.value("symbol", ""));
    return out;
}

} // namespace

TEST(CrashWriter, ReportsTheCrashAndLetsTheSystemSeeIt) {
    // An empty firstSymbol skips the check of the top frame, as for "abort".
    struct Case { std::string how; int signal; std::string signalName; std::string type; std::string indicator; std::string firstSymbol; };
    for (const auto& c : std::vector<Case>{
             {"segv", SIGSEGV, "SIGSEGV", "SEGV_MAPERR", "Segmentation fault: 11", "crashHere"},
             {"abort", SIGABRT, "SIGABRT", "SI_TKILL", "Aborted: 6", ""},
             // Only the alternate stack lets the handler run when the stack itself is gone.
             {"overflow", SIGSEGV, "SIGSEGV", "SEGV_MAPERR", "Segmentation fault: 11", "recurse"},
             // A worker thread has an alternate stack of its own too.
             // (The guard page below a thread's stack is mapped, only not accessible.)
             {"thread-overflow", SIGSEGV, "SIGSEGV", "SEGV_ACCERR", "Segmentation fault: 11", "recurse"},
         }) {
        SCOPED_TRACE(c.how);
        test::TempDir home;
        const std::string folder = home / "state/Quillmere/DiagnosticReports";
        std::optional<int> ended;
        auto report = crash(c.how, folder, ended);
        ASSERT_TRUE(report);
        EXPECT_EQ(ended, c.signal); // re-raised: the process still dies of its signal

        EXPECT_TRUE(report->name.starts_with("Quillmere-") && report->name.ends_with(".ips")) << report->name;
        EXPECT_EQ(report->mode, 0600);
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);

        ASSERT_TRUE(report->header.is_object());
        EXPECT_EQ(report->header["app_name"], "Quillmere");
        EXPECT_EQ(report->header["app_version"], "9.8.7");
        EXPECT_TRUE(report->header["timestamp"].is_number_integer());

        ASSERT_TRUE(report->body.is_object());
        EXPECT_EQ(report->body["exception"]["signal"], c.signalName);
        EXPECT_EQ(report->body["exception"]["type"], c.type);
        EXPECT_EQ(report->body["termination"]["indicator"], c.indicator);
        // Thread 0 is also expected for "thread-overflow", where a worker crashes, so symbols()
        // can read threads[0] in all cases.
        EXPECT_EQ(report->body["faultingThread"], 0);

        auto names = symbols(report->body);
        ASSERT_FALSE(names.empty());
        if (!c.firstSymbol.empty()) {
            EXPECT_EQ(names[0], c.firstSymbol); // the handler's own frames are left out
        }
        // The limit matters for the overflow cases, whose recursion is far deeper than 64 frames.
        EXPECT_LE(names.size(), 64u);
        // Every frame points into the image list, or is -1 where no image was found.
        const auto images = report->body["usedImages"];
        for (const auto& frame : report->body["threads"][0]["frames"]) {
            const int index = frame["imageIndex"];
            EXPECT_TRUE(index == -1 || (index >= 0 && index < static_cast<int>(images.size())));
        }
        // Whole objects are compared, so an image entry with further keys beside "name" would not
        // match.
        EXPECT_NE(std::find(images.begin(), images.end(), nlohmann::json{{"name", "crashing-child"}}), images.end());
    }
}

TEST(CrashWriter, FolderUnderTheStateHome) {
    EXPECT_EQ(CrashWriter::reportsFolder(Env::make("/home/u", "", "", "/home/u/.st")),
              "/home/u/.st/Quillmere/DiagnosticReports");
    // Without a state home, the folder falls back to .local/state under the home.
    EXPECT_EQ(CrashWriter::reportsFolder(Env::make("/home/u")), "/home/u/.local/state/Quillmere/DiagnosticReports");
}
