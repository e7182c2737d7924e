/*
 * Checks whether processes may be signalled, asks the user, then sends the signals. terminate()
 * and stopServer() act on one process: they show a refusal from canSignal() and finish in
 * signalled(), which reports a failed signal. quit() and stopServers() act on several: they drop
 * what canSignal() refuses, put one question for the rest and signal those without looking at the
 * results. The snapshots are taken before the dialog opens, so they can be out of date when it
 * closes.
 */
#include "App/ProcessActions.h"

#include <algorithm>
#include <csignal>

#include <fmt/format.h>

#include <unistd.h>

#include "DesignSystem/ConfirmDialog.h"
#include "Intelligence/Wording.h"
#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/ProcessSignal.h"
#include "Utilities/Formatters.h"

namespace quillmere::ProcessActions {

namespace {

// Returns 0 or the system's error number. The start time, owner and inode go along because the pid
// alone may belong to another process by now: Linux reuses pids once a process has ended.
int sendTo(const ProcessSnapshot& process, bool force) {
    return ProcessSignal::send({.pid = process.pid, .startTicks = process.startTicks, .uid = process.uid,
                                .inode = process.pidfdInode},
                               force ? SIGKILL : SIGTERM);
}

// The action must stay the first button: only the answer 0 counts as a yes, so Cancel (1) or any
// other answer leaves the processes alone.
bool confirmed(Confirmer& confirmer, std::string message, std::string informative, std::string action) {
    const ConfirmRequest request{.style = ConfirmStyle::warning,
                                 .message = std::move(message),
                                 .informative = std::move(informative),
                                 .buttons = {{.title = std::move(action), .destructive = true},
                                             {.title = "Cancel", .cancel = true}}};
    return confirmer.confirm(request) == size_t{0};
}

void showFailure(Confirmer& confirmer, const std::string& text) {
    confirmer.confirm(ConfirmRequest{.style = ConfirmStyle::warning,
                                     .message = "Couldn't complete the action",
                                     .informative = text,
                                     .buttons = {{.title = "OK"}}});
}

// Sends the signal and reports a failure with the system's text.
Outcome signalled(Confirmer& confirmer, const ProcessSnapshot& process, bool force) {
    if (const int error = sendTo(process, force)) {
        const std::string text = errorText(error);
        showFailure(confirmer, text);
        return Outcome::failed(text);
    }
    return Outcome::completed();
}

} // namespace

SignalCheck canSignal(const ProcessSnapshot& process) {
    // To kill(), 0 and negative pids stand for process groups or for everything the user may
    // signal, and pid 1 is the init process.
    if (process.pid <= 1) return {false, "Linux doesn't allow stopping this process."};
    if (process.pid == ::getpid()) return {false, "This is Quillmere itself. Use Quit Quillmere instead."};
    // Compares with the real user id and makes no exception for root, which is refused other
    // users' processes too.
    if (process.uid != ::getuid())
        return {false, "Owned by " + process.user + ". Linux only allows you to stop your own processes."};
    return {true, std::nullopt};
}

Confirmer& defaultConfirmer() {
    // Made on first use and shared by the calls that pass no confirmer of their own.
    static DialogConfirmer dialogs;
    return dialogs;
}

Outcome terminate(const ProcessSnapshot& process, bool force, const std::optional<std::string>& context,
                  Confirmer& confirmer) {
    // Checked before the question, so the user isn't asked to confirm something that would then be
    // refused.
    if (const auto check = canSignal(process); !check.ok) {
        showFailure(confirmer, check.reason.value_or("Not permitted."));
        return Outcome::failed(check.reason.value_or(""));
    }
    const std::string message =
        fmt::format("{} \u201C{}\u201D (PID {})?", force ? "Force quit" : "Quit", process.name, process.pid);
    // A context replaces this sentence only; the force warning below is still added to it.
    std::string informative = context.value_or("The process will be asked to exit.");
    if (force) informative += " Force quitting ends it immediately without saving.";
    if (!confirmed(confirmer, message, informative, force ? "Force Quit" : "Quit")) return Outcome::cancelled();
    return signalled(confirmer, process, force);
}

Outcome quit(const ApplicationSnapshot& app, const std::vector<ProcessSnapshot>& processes, bool force,
             Confirmer& confirmer) {
    std::vector<ProcessSnapshot> kept;
    for (const auto& p : processes)
        if (canSignal(p).ok) kept.push_back(p);
    if (kept.empty()) {
        showFailure(confirmer, app.name + " is owned by the system or another user, so Linux won't let Quillmere stop it.");
        return Outcome::failed("restricted");
    }
    const std::string message = (force ? "Force quit " : "Quit ") + app.name + "?";
    std::string informative =
        kept.size() == 1 ? std::string("1 process will close.") : fmt::format("{} processes will close.", kept.size());
    if (force) informative += " Unsaved changes will be lost.";
    // With 5 processes of which 2 are refused, the dialog says that 3 will close and 2 will be
    // left running.
    if (const size_t left = processes.size() - kept.size(); left > 0)
        informative += fmt::format(" {} system-owned process(es) can't be stopped and will be left running.", left);
    if (!confirmed(confirmer, message, informative, force ? "Force Quit" : "Quit")) return Outcome::cancelled();

    // Linux has no polite request to a running application: every process gets the signal.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.pid > b.pid; });
    // The results are dropped, so completed means that the signals were tried, not that each one
    // arrived: a process may have ended while the dialog was open.
    for (const auto& p : kept) sendTo(p, force);
    return Outcome::completed();
}

Outcome stopServer(const DevServer& server, const std::optional<ProcessSnapshot>& process,
                   const std::optional<std::string>& projectName, bool force, Confirmer& confirmer) {
    // The process must be the server's own, so the pid signalled is the pid the dialog shows.
    if (!process || process->pid != server.pid) return Outcome::failed("gone");
    const std::string message =
        projectName ? "Stop " + *projectName + " (" + server.kind + ")?" : "Stop " + server.kind + "?";
    std::string informative = fmt::format("PID {}. Port{} {} will be released, and {} of memory freed.", server.pid,
                                          server.ports.size() == 1 ? "" : "s", Wording::joinedPorts(server.ports, ", "),
                                          Formatters::bytes(server.memory));
    if (force) informative += " Force quitting skips the server's own shutdown.";
    // Relies on the pid comparison at the top: it makes the owner tested here the owner of the
    // server's process.
    if (const auto check = canSignal(*process); !check.ok) {
        showFailure(confirmer, check.reason.value_or(""));
        return Outcome::failed("");
    }
    if (!confirmed(confirmer, message, informative, force ? "Force Quit" : "Stop")) return Outcome::cancelled();
    return signalled(confirmer, *process, force);
}

Outcome stopServers(const std::vector<DevServer>& servers, const std::vector<ProcessSnapshot>& processes,
                    Confirmer& confirmer) {
    // Holds pointers into the caller's two vectors, which must stay unchanged until the dialog has
    // closed and the signals are sent.
    std::vector<std::pair<const DevServer*, const ProcessSnapshot*>> kept;
    for (const auto& server : servers) {
        const auto process = std::find_if(processes.begin(), processes.end(),
                                          [&](const ProcessSnapshot& p) { return p.pid == server.pid; });
        // A server with no process in the list, or with one that canSignal() refuses, is left out
        // silently: neither the dialog's lines nor its total include it.
        if (process != processes.end() && canSignal(*process).ok) kept.emplace_back(&server, &*process);
    }
    // Unlike quit(), this shows no dialog; the caller learns of it only from "none".
    if (kept.empty()) return Outcome::failed("none");

    std::string lines;
    uint64_t total = 0;
    for (const auto& [server, process] : kept) {
        if (!lines.empty()) lines += '\n';
        lines += "\u2022 " + server->kind + " \u2014 port " + Wording::joinedPorts(server->ports, ", ") + ", " +
                 Formatters::bytes(server->memory);
        total += server->memory;
    }
    // Busy servers are stopped too, so the question calls them idle only when every one is.
    const bool allIdle = std::all_of(kept.begin(), kept.end(), [](const auto& k) { return k.first->isIdle; });
    // Three servers with one of them busy give "Stop 3 development servers?", a single idle one
    // gives "Stop 1 idle development server?".
    const std::string message = fmt::format("Stop {} {}development server{}?", kept.size(), allIdle ? "idle " : "",
                                            kept.size() == 1 ? "" : "s");
    const std::string informative = lines + "\n\nFrees " + Formatters::bytes(total) +
                                    " and the listed ports. Each server is asked to exit (SIGTERM).";
    if (!confirmed(confirmer, message, informative, "Stop All")) return Outcome::cancelled();
    // Not forced, as the dialog said: a server that ignores SIGTERM keeps running although the
    // outcome is completed.
    for (const auto& [server, process] : kept) sendTo(*process, false);
    return Outcome::completed();
}

} // namespace quillmere::ProcessActions
