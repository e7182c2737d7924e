/*
 * Checks the text and rows built for a snapshot's processes, without any widget. sample() builds a
 * fresh snapshot on each call, so no test sees another's changes. The name match, and for rows()
 * the shortening of an application key, are passed in as functions. Subtitle figures come from the
 * snapshot's counters, while rows and the selected line come from its process list.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "Features/Processes/ProcessesPresenter.h"
#include "support/AsciiText.h"
#include "support/Snapshots.h"

using namespace quillmere;
namespace P = ProcessesPresenter;

namespace {

const P::Contains kContains = test::containsIgnoringCase;

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole key comes back;
// "/gone/Old.desktop" gives "Old.desktop".
std::string lastComponent(const std::string& key) { return key.substr(key.rfind('/') + 1); }

std::vector<int32_t> pids(const std::vector<P::Row>& rows) {
    std::vector<int32_t> out;
    for (const auto& r : rows) out.push_back(r.pid);
    return out;
}

SystemSnapshot sample() {
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    // me + 1 differs from the running user's id whoever runs the tests, root included, so the
    // ownership in the sample holds on any machine.
    const uint32_t me = ::getuid();
    s.processes = {
        {.pid = 12, .name = "kthreadd", .user = "root", .uid = me + 1, .appKey = "system"},
        {.pid = 123, .name = "bash", .path = "/usr/bin/bash", .user = "robin", .uid = me, .appKey = "exe:bash"},
        {.pid = 456, .name = "worker-123", .user = "robin", .uid = me, .memory = 4096, .appKey = "/gone/Old.desktop"},
        {.pid = 789, .name = "Xorg", .user = "root", .uid = me + 1, .memory = 1 << 20, .memoryIsRSS = true,
         .appKey = "exe:Xorg"},
        {.pid = 1234, .name = "XORG-helper", .user = "robin", .uid = me, .appKey = "exe:bash"},
    };
    s.applications = {{.key = "exe:bash", .name = "bash"}, {.key = "system", .name = "Linux System"},
                      {.key = "exe:Xorg", .name = "Xorg"}};
    // Far more than the five processes listed, so a subtitle counted from the list instead of this
    // field would fail.
    s.processCount = 412;
    s.restrictedProcessCount = 37;
    s.otherUsersProcessCount = 37;
    s.otherUsersRestrictedCount = 37;
    return s;
}

} // namespace

TEST(ProcessesPresenter, FiltersByNameOrTheWholePid) {
    const SystemSnapshot s = sample();
    struct Case {
        std::string search;
        std::vector<int32_t> expected;
    };
    // Rows keep the snapshot's order, so the expected pids are ordered too. For "123", pid 123
    // matches by its number and 456 through "worker-123", while 1234 has neither.
    for (const auto& c : std::vector<Case>{
             {"", {12, 123, 456, 789, 1234}},
             {"123", {123, 456}}, // the pid, and a name holding the digits
             {"12", {12, 456}},   // not pid 123 or 1234: a pid only as a whole number
             {"xorg", {789, 1234}},
             {"XORG", {789, 1234}},
             {"nothing", {}},
             {" bash", {}}, // untrimmed
         })
        EXPECT_EQ(pids(P::rows(s, c.search, kContains, lastComponent)), c.expected) << c.search;
}

// Counted by owner: processes the user owns but cannot fully read (pid 1 in a container, as
// root) are not "owned by other users", and other users' processes read in full (as root) have no
// limited metrics.
TEST(ProcessesPresenter, SubtitleCountsByOwner) {
    struct Case { int64_t others, othersRestricted, restricted; std::string subtitle; };
    // The user's own limited processes are restricted less othersRestricted: 1 - 0 adds "1 of
    // yours", 5 - 5 adds nothing. When all the others are restricted, 37 of 37, the bracket
    // carries no number; 5 of 12 puts it in.
    for (const auto& c : std::vector<Case>{
             {37, 37, 37, "9 processes \u00B7 37 owned by other users (limited metrics)"},
             {0, 0, 0, "9 processes \u00B7 0 owned by other users"},
             {12, 0, 1, "9 processes \u00B7 12 owned by other users \u00B7 1 of yours with limited metrics"},
             {0, 0, 1, "9 processes \u00B7 0 owned by other users \u00B7 1 of yours with limited metrics"},
             {12, 5, 5, "9 processes \u00B7 12 owned by other users (5 with limited metrics)"},
         }) {
        SystemSnapshot s;
        s.processCount = 9;
        s.otherUsersProcessCount = c.others;
        s.otherUsersRestrictedCount = c.othersRestricted;
        s.restrictedProcessCount = c.restricted;
        EXPECT_EQ(P::subtitle(s), c.subtitle);
    }
}

TEST(ProcessesPresenter, RowsAndTheSubtitle) {
    const SystemSnapshot s = sample();
    // The snapshot's counts, whatever the filter.
    EXPECT_EQ(P::subtitle(s), "412 processes \u00B7 37 owned by other users (limited metrics)");
    const auto rows = P::rows(s, "", kContains, lastComponent);
    EXPECT_EQ(rows[1], (P::Row{.pid = 123, .name = "bash", .pidText = "123", .cpu = "0.0%", .memory = "0 B",
                               .user = "robin", .app = "bash"}));
    EXPECT_EQ(rows[0].app, "Linux System");
    EXPECT_EQ(rows[2].app, "Old.desktop"); // an application no longer in the snapshot
    // 1 << 20 bytes reads as 1.00 MB, so the unit is 1024 * 1024. The star depends on memoryIsRSS
    // and stays out of memoryValue.
    EXPECT_EQ(rows[3].memory, "1.00 MB*"); // a resident size is marked
    EXPECT_EQ(rows[3].memoryValue, 1u << 20);
}

TEST(ProcessesPresenter, TheLineUnderTheTable) {
    const SystemSnapshot s = sample();
    EXPECT_EQ(P::selection(s, "", std::nullopt, kContains), std::nullopt);
    EXPECT_EQ(P::selection(s, "", 99999, kContains), std::nullopt); // gone
    EXPECT_EQ(P::selection(s, "", 123, kContains),
              (P::Selection{.pid = 123, .text = "bash \u2014 pid 123 \u00B7 /usr/bin/bash", .path = "/usr/bin/bash",
                            .canReveal = true, .canQuit = true}));
    // Pid 123 is still in the snapshot, but "bash" doesn't contain "xorg", so the selection obeys
    // the same filter as the rows.
    EXPECT_EQ(P::selection(s, "xorg", 123, kContains), std::nullopt); // hidden by the filter
    // Another user's process, without a known path.
    EXPECT_EQ(P::selection(s, "", 789, kContains),
              (P::Selection{.pid = 789, .text = "Xorg \u2014 pid 789", .canReveal = false, .canQuit = false}));
}
