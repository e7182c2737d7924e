#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "App/Application.h"
#include "Utilities/Time.h"
#include "support/ModelOptions.h"
#include "support/ScriptedBuilder.h"
#include "support/TempDir.h"

namespace quillmere::test {

// Wall time running 80 times as fast as real time from a minute boundary ten minutes ago, so a
// half-second tick is 40 s of history and every second or third tick closes a minute.
inline AppClocks fastClocks() {
    const double startedAt = Monotonic::now();
    const Date start = std::floor(Clock::now() / 60) * 60 - 600;
    return AppClocks{.wall = [=] { return start + 80 * (Monotonic::now() - startedAt); }, .monotonic = Monotonic::now};
}

// The whole shell over files in a temporary folder: its own settings, history and home; the
// engine samples made-up snapshots every half second on a fast clock; no crash offer, no update check.
struct ShellFixture {
    TempDir dir;
    std::unique_ptr<Application> app;

    explicit ShellFixture(bool trayAvailable = true, const std::string& settingsLines = {})
        : ShellFixture(TrayHostWatcher::fixed(trayAvailable), settingsLines) {}

    // A tray host as the test provides it (a probe, a private bus).
    explicit ShellFixture(TrayHostWatcher::Setup trayHost, const std::string& settingsLines = {}) : trayHost_(std::move(trayHost)) {
        dir.write("Quillmere.conf", "[General]\nbackgroundInterval=0.5\nforegroundInterval=0.5\n" + settingsLines + "\n");
        app = make();
    }

    // Ends the program and starts it again on the same files, as the next launch would.
    void restart() {
        app.reset();
        app = make();
    }

    AppModel& model() { return app->model(); }
    std::string historyPath() const { return dir / "history.sqlite"; }

private:
    std::unique_ptr<Application> make() {
        AppModel::Options model = modelOptionsIn(dir);
        model.builder = std::make_unique<ScriptedBuilder>();
        model.clocks = fastClocks();
        return std::make_unique<Application>(
            Application::Options{.model = std::move(model), .trayHost = trayHost_, .offerCrashReport = false});
    }

    TrayHostWatcher::Setup trayHost_;
};

} // namespace quillmere::test
