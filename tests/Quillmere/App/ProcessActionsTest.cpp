#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <sys/prctl.h>

#include "App/ProcessActions.h"
#include "Platform/Linux/ProcessSignal.h"
#include "Platform/ProcessReader.h"
#include "Utilities/Formatters.h"
#include "support/Children.h"
#include "support/EventLoop.h"
#include "support/MachineProcesses.h"
#include "support/OrdinaryUser.h"
#include "support/ScriptedConfirmer.h"

using namespace quillmere;
using Outcome = ProcessActions::Outcome;

namespace {

// Dialogs the script leaves out are answered with their first button.
struct ScriptedConfirmer : test::ScriptedConfirmer {
    ScriptedConfirmer() { whenEmpty = 0; }
};

ProcessSnapshot snapshotOf(pid_t pid, const std::string& name = "waiter") { return test::processSnapshotOf(pid, name); }

// Exited (reaped, or a zombie waiting for a parent that is not us).
bool gone(pid_t pid) {
    // No record at all means the process was reaped. A zombie keeps its record until its parent
    // collects it, so it needs the second check.
    const auto info = ProcessReader().bsdInfo(pid);
    return !info || info->isZombie();
}

} // namespace

TEST(ProcessActions, CanSignalReasons) {
    const uint32_t me = ::getuid();
    struct Case {
        ProcessSnapshot process;
        ProcessActions::SignalCheck expected;
    };
    // The first three processes carry this user's uid, so only their pid can be the ground for
    // refusal. The two with pid 4242 differ in owner: uid me + 1 is refused by name, uid me is
    // allowed with no reason given.
    for (const auto& c : std::vector<Case>{
             {{.pid = 1, .uid = me}, {false, "Linux doesn't allow stopping this process."}},
             {{.pid = 0, .uid = me}, {false, "Linux doesn't allow stopping this process."}},
             {{.pid = ::getpid(), .uid = me}, {false, "This is Quillmere itself. Use Quit Quillmere instead."}},
             {{.pid = 4242, .user = "postgres", .uid = me + 1},
              {false, "Owned by postgres. Linux only allows you to stop your own processes."}},
             {{.pid = 4242, .uid = me}, {true, std::nullopt}},
         })
        EXPECT_EQ(ProcessActions::canSignal(c.process), c.expected) << c.process.pid;
}

// Run as an ordinary user, this test's own process belongs to somebody else (root): refused
// before any confirmation, and the kernel would refuse it too.
TEST(ProcessActions, AnotherUsersProcessIsRefusedWithoutAConfirmation) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    // Taken while still root, before the switch of user below, so the snapshot records uid 0 as
    // the owner.
    const ProcessSnapshot rootOwned = snapshotOf(::getpid(), "quillmere_tests");
    ASSERT_EQ(rootOwned.uid, 0u) << "the tests run as root";
    // The checks report through one int, each failure setting its own bit: a result of 5 means the
    // outcome was wrong (1) and the signal was not refused with EPERM (4), while the dialog was
    // right.
    const int failures = test::asOrdinaryUser([&] {
        int bits = 0;
        ScriptedConfirmer confirmer;
        const Outcome outcome = ProcessActions::terminate(rootOwned, false, std::nullopt, confirmer);
        const std::string reason = "Owned by root. Linux only allows you to stop your own processes.";
        if (outcome != Outcome::failed(reason)) bits |= 1;
        // The single dialog expected here is the failure notice. A question before it would make
        // the count 2.
        if (confirmer.asked.size() != 1 || confirmer.asked[0].message != "Couldn't complete the action" ||
            confirmer.asked[0].informative != reason)
            bits |= 2;
        // Signal 0 delivers nothing but still goes through the kernel's permission check, so the
        // refusal can be tested without risk to the test's own process.
        if (ProcessSignal::send({rootOwned.pid, rootOwned.startTicks, rootOwned.uid}, 0) != EPERM) bits |= 4;
        return bits;
    });
    EXPECT_EQ(failures, 0);
}

TEST(ProcessActions, TerminateSaysWhatItWillDoAndSendsTheSignal) {
    struct Case {
        bool force;
        std::optional<std::string> context;
        std::string message, informative, button;
        int signal;
    };
    // Without a context the text is the standard sentence, to which forcing adds a second one; a
    // context takes the place of the standard sentence, as the third case shows. The {} holds the
    // place of the pid, known only once the child runs.
    for (const auto& c : std::vector<Case>{
             {false, std::nullopt, "Quit \u201Cwaiter\u201D (PID {})?", "The process will be asked to exit.", "Quit", SIGTERM},
             {true, std::nullopt, "Force quit \u201Cwaiter\u201D (PID {})?",
              "The process will be asked to exit. Force quitting ends it immediately without saving.", "Force Quit", SIGKILL},
             {false, "It serves port 3000.", "Quit \u201Cwaiter\u201D (PID {})?", "It serves port 3000.", "Quit", SIGTERM},
         }) {
        // Each case needs its own child, since the confirmed call ends it.
        const pid_t child = test::spawnWaiter();
        const ProcessSnapshot process = snapshotOf(child);
        ScriptedConfirmer confirmer;
        confirmer.answers = {std::nullopt}; // Cancel first: nothing may be sent
        EXPECT_EQ(ProcessActions::terminate(process, c.force, c.context, confirmer), Outcome::cancelled());
        EXPECT_TRUE(test::alive(child));
        // The one scripted answer was used up by the cancelled call, so this question falls back
        // to whenEmpty and gets button 0, the destructive one.
        EXPECT_EQ(ProcessActions::terminate(process, c.force, c.context, confirmer), Outcome::completed());
        // The value compared is the signal that ended the child, which tells a polite quit
        // (SIGTERM) from a forced one (SIGKILL).
        EXPECT_EQ(test::reap(child), c.signal);

        // Stops the test before asked[0] is read from a list that may be empty.
        ASSERT_EQ(confirmer.asked.size(), 2u);
        const auto& asked = confirmer.asked[0];
        std::string message = c.message;
        message.replace(message.find("{}"), 2, std::to_string(child));
        EXPECT_EQ(asked.message, message);
        EXPECT_EQ(asked.informative, c.informative);
        EXPECT_EQ(confirmer.titles(0), (std::vector<std::string>{c.button, "Cancel"}));
        EXPECT_TRUE(asked.buttons[0].destructive);
        EXPECT_TRUE(asked.buttons[1].cancel);
    }
}

TEST(ProcessActions, AProcessThatHasExitedIsReportedWithTheSystemsText) {
    const pid_t child = test::spawnWaiter();
    const ProcessSnapshot process = snapshotOf(child);
    ::kill(child, SIGKILL);
    // A zombie still holds its pid, and kill() on it succeeds. Only after reaping does the system
    // answer "No such process".
    test::reap(child);
    ScriptedConfirmer confirmer;
    EXPECT_EQ(ProcessActions::terminate(process, false, std::nullopt, confirmer), Outcome::failed("No such process"));
    // Two dialogs: the question, confirmed by the fallback answer, and then the notice of the
    // failure. A process refused up front gets only the notice.
    ASSERT_EQ(confirmer.asked.size(), 2u);
    EXPECT_EQ(confirmer.asked[1].message, "Couldn't complete the action");
    EXPECT_EQ(confirmer.asked[1].informative, "No such process");
    EXPECT_EQ(confirmer.titles(1), std::vector<std::string>{"OK"});
}

// A real application: a parent with two children. Every one of its processes is signalled; the
// processes of other users are counted in the question and left alone.
TEST(ProcessActions, QuitEndsTheWholeProcessTree) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1); // the grandchildren come back to this process to be reaped
    // Carries the grandchildren's pids back to the test, which did not fork them itself and cannot
    // learn them from fork().
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t parent = ::fork();
    if (parent == 0) {
        pid_t kids[2];
        // Neither the grandchildren nor their parent may leave this branch, or they would go on to
        // run the rest of the test as copies. They wait in pause() until a signal's default action
        // ends them.
        for (auto& kid : kids) {
            kid = ::fork();
            if (kid == 0)
                for (;;) ::pause();
        }
        // Written after both forks, so both pids are filled in. Two pids fit well within the size
        // a pipe writes in one piece, so the reader gets them together.
        [[maybe_unused]] auto n = ::write(pipeFds[1], kids, sizeof kids);
        for (;;) ::pause();
    }
    pid_t kids[2] = {0, 0};
    // Blocks until the parent has forked both children, so the snapshots below are of processes
    // that exist.
    ASSERT_EQ(::read(pipeFds[0], kids, sizeof kids), static_cast<ssize_t>(sizeof kids));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);

    // Any uid but this user's will do: it puts the two daemon entries among those that are counted
    // but not signalled, so their made-up pids are never used.
    const uint32_t other = ::getuid() + 1;
    const std::vector<ProcessSnapshot> processes{
        snapshotOf(parent, "editor"), snapshotOf(kids[0], "editor-helper"), snapshotOf(kids[1], "editor-helper"),
        {.pid = 999990, .name = "daemon", .user = "system", .uid = other},
        {.pid = 999991, .name = "daemon", .user = "system", .uid = other}};
    const ApplicationSnapshot app{.key = "/usr/share/applications/editor.desktop", .name = "Editor"};

    ScriptedConfirmer confirmer;
    // The forced quit is cancelled and the plain one confirmed, so a SIGTERM at the end also shows
    // that the first call sent nothing.
    confirmer.answers = {std::nullopt, 0};
    EXPECT_EQ(ProcessActions::quit(app, processes, true, confirmer), Outcome::cancelled());
    EXPECT_EQ(ProcessActions::quit(app, processes, false, confirmer), Outcome::completed());
    ASSERT_EQ(confirmer.asked.size(), 2u);
    EXPECT_EQ(confirmer.asked[0].message, "Force quit Editor?");
    // The 3 are the parent and its two children; the 2 are the daemon entries with the other uid.
    EXPECT_EQ(confirmer.asked[0].informative,
              "3 processes will close. Unsaved changes will be lost. 2 system-owned process(es) can't be stopped "
              "and will be left running.");
    EXPECT_EQ(confirmer.titles(0), (std::vector<std::string>{"Force Quit", "Cancel"}));
    EXPECT_EQ(confirmer.asked[1].message, "Quit Editor?");

    EXPECT_EQ(test::reap(parent), SIGTERM);
    // The grandchildren pass to this process only when their parent has died, so they are polled
    // for instead of being reaped directly.
    for (pid_t kid : kids) EXPECT_TRUE(test::waitFor([&] { return gone(kid); })) << kid;
    // Collects those that have come over. WNOHANG keeps the test from hanging on one that has not
    // ended.
    for (pid_t kid : kids) ::waitpid(kid, nullptr, WNOHANG);
}

TEST(ProcessActions, QuitWithNothingThisUserMayStop) {
    const ApplicationSnapshot app{.key = "system", .name = "Linux System"};
    ScriptedConfirmer confirmer;
    // Pid 1 is refused whatever user runs the tests, root included. The outcome carries the short
    // word, the dialog the full sentence.
    EXPECT_EQ(ProcessActions::quit(app, {{.pid = 1, .uid = 0}}, false, confirmer), Outcome::failed("restricted"));
    ASSERT_EQ(confirmer.asked.size(), 1u);
    EXPECT_EQ(confirmer.asked[0].informative,
              "Linux System is owned by the system or another user, so Linux won't let Quillmere stop it.");
    // An empty process list ends the same way as one with nothing that may be stopped.
    EXPECT_EQ(ProcessActions::quit(app, {}, false, confirmer), Outcome::failed("restricted"));
}

TEST(ProcessActions, StopServerNamesItsPortsAndSignalsThePidItNamed) {
    const pid_t child = test::spawnWaiter();
    const ProcessSnapshot process = snapshotOf(child, "node");
    const uint64_t memory = 250'000'000;
    struct Case {
        std::vector<uint16_t> ports;
        std::optional<std::string> project;
        bool force;
        std::string message, informative;
    };
    const std::string pid = std::to_string(child);
    const std::string freed = Formatters::bytes(memory);
    // The project leads the title with the server's kind in brackets; without one the kind stands
    // alone. One port gives "Port 3000", two give "Ports 3000, 24678", and forcing adds a last
    // sentence.
    for (const auto& c : std::vector<Case>{
             {{3000}, "shop", false, "Stop shop (Vite)?", "PID " + pid + ". Port 3000 will be released, and " + freed + " of memory freed."},
             {{3000, 24678}, std::nullopt, true, "Stop Vite?",
              "PID " + pid + ". Ports 3000, 24678 will be released, and " + freed +
                  " of memory freed. Force quitting skips the server's own shutdown."},
         }) {
        const DevServer server{.pid = child, .kind = "Vite", .ports = c.ports, .memory = memory};
        ScriptedConfirmer confirmer;
        // Both cases are cancelled, so the same child serves them and is still alive for the calls
        // after the loop.
        confirmer.answers = {std::nullopt};
        EXPECT_EQ(ProcessActions::stopServer(server, process, c.project, c.force, confirmer), Outcome::cancelled());
        ASSERT_EQ(confirmer.asked.size(), 1u);
        EXPECT_EQ(confirmer.asked[0].message, c.message);
        EXPECT_EQ(confirmer.asked[0].informative, c.informative);
        EXPECT_EQ(confirmer.titles(0), (std::vector<std::string>{c.force ? "Force Quit" : "Stop", "Cancel"}));
    }

    // Without its process, or with some other process, the server is gone: nothing is asked.
    const DevServer server{.pid = child, .kind = "Vite", .ports = {3000}, .memory = memory};
    ScriptedConfirmer confirmer;
    EXPECT_EQ(ProcessActions::stopServer(server, std::nullopt, std::nullopt, false, confirmer), Outcome::failed("gone"));
    ProcessSnapshot another = process;
    // Everything but the pid still matches. Were the pid not compared, the signal could go to a
    // process the question never named, here the test's own parent.
    another.pid = ::getppid();
    EXPECT_EQ(ProcessActions::stopServer(server, another, std::nullopt, false, confirmer), Outcome::failed("gone"));
    // Covers failure notices as well as questions: a server that is gone brings up no dialog at
    // all.
    EXPECT_TRUE(confirmer.asked.empty());
    EXPECT_EQ(ProcessActions::stopServer(server, process, std::nullopt, false, confirmer), Outcome::completed());
    EXPECT_EQ(test::reap(child), SIGTERM);
}

TEST(ProcessActions, StopServersListsOnlyServersItCanStop) {
    const pid_t a = test::spawnWaiter();
    const pid_t b = test::spawnWaiter();
    const std::vector<ProcessSnapshot> processes{snapshotOf(a, "node"), snapshotOf(b, "python3")};
    // The busy Rails server has no process, so every server asked about is idle.
    const std::vector<DevServer> servers{
        {.pid = a, .kind = "Vite", .ports = {5173}, .memory = 100'000'000, .isIdle = true},
        {.pid = 999992, .kind = "Rails", .ports = {3000}, .memory = 1},
        {.pid = b, .kind = "Django", .ports = {8000, 8001}, .memory = 50'000'000, .isIdle = true}};
    ScriptedConfirmer confirmer;
    confirmer.answers = {std::nullopt, 0};
    EXPECT_EQ(ProcessActions::stopServers(servers, processes, confirmer), Outcome::cancelled());
    EXPECT_TRUE(test::alive(a) && test::alive(b));
    EXPECT_EQ(ProcessActions::stopServers(servers, processes, confirmer), Outcome::completed());
    EXPECT_EQ(test::reap(a), SIGTERM);
    EXPECT_EQ(test::reap(b), SIGTERM);

    const auto& asked = confirmer.asked.at(0);
    EXPECT_EQ(asked.message, "Stop 2 idle development servers?");
    // The total is the two listed servers' memory, 100,000,000 + 50,000,000. The Rails server,
    // with no matching process, adds neither a line nor its 1 byte.
    EXPECT_EQ(asked.informative, "\u2022 Vite \u2014 port 5173, " + Formatters::bytes(100'000'000) +
                                     "\n\u2022 Django \u2014 port 8000, 8001, " + Formatters::bytes(50'000'000) +
                                     "\n\nFrees " + Formatters::bytes(150'000'000) +
                                     " and the listed ports. Each server is asked to exit (SIGTERM).");
    EXPECT_EQ(confirmer.titles(0), (std::vector<std::string>{"Stop All", "Cancel"}));

    ScriptedConfirmer none;
    // With the Rails server alone nothing is left to stop, so the call fails before asking.
    EXPECT_EQ(ProcessActions::stopServers({servers[1]}, processes, none), Outcome::failed("none"));
    EXPECT_TRUE(none.asked.empty());
}

// Busy servers are stopped as well, so the question calls them idle only when all of them are.
TEST(ProcessActions, StopServersCallsThemIdleOnlyWhenEveryOneIs) {
    const pid_t a = test::spawnWaiter();
    const pid_t b = test::spawnWaiter();
    const std::vector<ProcessSnapshot> processes{snapshotOf(a, "node"), snapshotOf(b, "python3")};
    const auto server = [](pid_t pid, bool idle) {
        return DevServer{.pid = pid, .kind = "Vite", .ports = {5173}, .memory = 1'000'000, .isIdle = idle};
    };
    // Two things vary in the wording: "idle" needs all the servers to be idle, so one busy server
    // among two drops it, and a single server takes the singular.
    const struct {
        std::vector<DevServer> servers;
        std::string message;
    } cases[] = {
        {{server(a, true), server(b, true)}, "Stop 2 idle development servers?"},
        {{server(a, true), server(b, false)}, "Stop 2 development servers?"},
        {{server(a, false), server(b, false)}, "Stop 2 development servers?"},
        {{server(a, true)}, "Stop 1 idle development server?"},
        {{server(b, false)}, "Stop 1 development server?"},
    };
    for (const auto& c : cases) {
        ScriptedConfirmer confirmer;
        confirmer.whenEmpty = std::nullopt; // cancelled: nothing is signalled
        EXPECT_EQ(ProcessActions::stopServers(c.servers, processes, confirmer), Outcome::cancelled());
        ASSERT_EQ(confirmer.asked.size(), 1u);
        EXPECT_EQ(confirmer.asked[0].message, c.message);
    }
    EXPECT_TRUE(test::alive(a) && test::alive(b));
    ::kill(a, SIGKILL);
    ::kill(b, SIGKILL);
    // Reaped after the kill, so that no zombies are left to later tests.
    test::reap(a);
    test::reap(b);
}
