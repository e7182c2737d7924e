#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DesignSystem/Confirmer.h"
#include "Models/ApplicationSnapshot.h"
#include "Models/DevServer.h"
#include "Models/ProcessSnapshot.h"

// The one place Quillmere acts on other processes: quitting applications, ending single
// processes and stopping development servers, each after a confirmation that names exactly what
// will be stopped. Refusals and failed signals are shown to the user here. A signal reaches a pid
// only while it still belongs to the process the snapshot saw (same start time and owner).
// Main thread only: the dialogs are modal.
namespace quillmere::ProcessActions {

struct SignalCheck {
    bool ok = false;
    std::optional<std::string> reason;

    bool operator==(const SignalCheck&) const = default;
};

struct Outcome {
    enum class Kind { cancelled, completed, failed };
    Kind kind = Kind::cancelled;
    // For a failure: the text shown, the system's error text, or "restricted", "gone", "none".
    std::string message;

    bool operator==(const Outcome&) const = default;

    static Outcome cancelled() { return {Kind::cancelled, {}}; }
    static Outcome completed() { return {Kind::completed, {}}; }
    static Outcome failed(std::string message) { return {Kind::failed, std::move(message)}; }
};

// Pid 1 and below, Quillmere itself and other users' processes are refused, with the reason.
SignalCheck canSignal(const ProcessSnapshot& process);

// The dialogs ask `confirmer`; by default the application's confirmation dialog.
Confirmer& defaultConfirmer();

// SIGTERM (forced: SIGKILL) to one process. `context` replaces the dialog's explanation.
Outcome terminate(const ProcessSnapshot& process, bool force, const std::optional<std::string>& context = std::nullopt,
                  Confirmer& confirmer = defaultConfirmer());

// SIGTERM (forced: SIGKILL) to every process of the application this user may signal, highest
// pid first, so children go before the parents that would restart them.
Outcome quit(const ApplicationSnapshot& app, const std::vector<ProcessSnapshot>& processes, bool force,
             Confirmer& confirmer = defaultConfirmer());

// Signals the server's pid, the one the dialog names; without its process (or with another
// process) it is gone and nothing is asked.
Outcome stopServer(const DevServer& server, const std::optional<ProcessSnapshot>& process,
                   const std::optional<std::string>& projectName, bool force,
                   Confirmer& confirmer = defaultConfirmer());

// SIGTERM to each server that has a process among `processes` this user may signal. The question
// speaks of idle servers only when every server it stops is idle.
Outcome stopServers(const std::vector<DevServer>& servers, const std::vector<ProcessSnapshot>& processes,
                    Confirmer& confirmer = defaultConfirmer());

} // namespace quillmere::ProcessActions
