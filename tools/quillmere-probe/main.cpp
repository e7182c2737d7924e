// Runs the real sampling engine headless and prints its snapshots as JSON, one per line.
//
//   quillmere-probe [--ticks N] [--interval S] [--window] [--popover] [--page KEY]... [--root DIR]
//                   [--history FILE] [--no-system-processes] [--quiet]
//   quillmere-probe --once [--root DIR]
//
// --ticks N      run the engine's loop for N ticks (default 1) with the demand given by
//                --window, --popover and --page; --interval S sets both sampling intervals.
// --once         two ticks one second apart; prints the second tick's machine-wide parts.
// --root DIR     read a copy of /proc and /sys (a fixture tree) instead of this machine.
// --history FILE fold every snapshot into that history database (flushed before exit, also on
//                SIGTERM, SIGINT and SIGHUP), as the application's history consumer does; watch it
//                with sqlite3. Exits 1 when minutes could not be saved, saying why on stderr.
// --no-system-processes
//                leave out other users' processes, root's included, as the setting does.
// --quiet        print nothing: for timing the engine alone, without the JSON it never makes
//                in the application.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <csignal>

#include "Engine/SamplingEngine.h"
#include "Engine/SystemTick.h"
#include "HistoryOption.h"
#include "Models/SnapshotJSON.h"

using namespace quillmere;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: quillmere-probe [--ticks N] [--interval S] [--window] [--popover] [--page KEY]... "
                 "[--root DIR] [--history FILE] [--no-system-processes] [--quiet]\n"
                 "       quillmere-probe --once [--root DIR]\n");
    return 2;
}

void print(const nlohmann::json& j) {
    std::fputs(j.dump().c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Two ticks a second apart: rates over that second, as the engine computes them.
int once(const FsRoot& root) {
    SamplingEngine engine(std::make_unique<SystemTick>(root));
    engine.tickOnce();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    engine.tickOnce();
    const SystemSnapshot s = engine.latest();
    nlohmann::json j = s;
    nlohmann::json out = nlohmann::json::object();
    for (const char* key : {"interval", "cpu", "memory", "gpu", "disk", "network", "battery", "thermal", "macModel",
                            "macModelIdentifier"})
        out[key] = j[key];
    print(out);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    long ticks = 1;
    std::optional<double> interval;
    SamplingDemand demand;
    bool onceMode = false;
    bool quiet = false;
    bool systemProcesses = true;
    FsRoot root;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--once") {
            onceMode = true;
        } else if (arg == "--ticks") {
            const char* v = value();
            if (!v || (ticks = std::strtol(v, nullptr, 10)) < 1) return usage();
        } else if (arg == "--interval") {
            const char* v = value();
            if (!v) return usage();
            interval = std::strtod(v, nullptr);
        } else if (arg == "--root") {
            const char* v = value();
            if (!v) return usage();
            root.path = v;
        } else if (arg == "--history" || arg.starts_with("--history=")) {
            if (arg == "--history" && !value()) return usage(); // read by HistoryOption
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--no-system-processes") {
            systemProcesses = false;
        } else if (arg == "--window") {
            demand.windowVisible = true;
        } else if (arg == "--popover") {
            demand.popoverVisible = true;
        } else if (arg == "--page") {
            const char* v = value();
            if (!v) return usage();
            demand.pages.insert(v);
        } else {
            return usage();
        }
    }
    if (onceMode) return once(root);
    // Blocked before any thread starts, so every thread inherits it and only the wait below takes
    // them: a stop by signal then ends like a normal run, history saved.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stopSignals, sig);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    auto history = probe::HistoryOption::fromArguments(argc, argv);
    if (history.error()) {
        std::fprintf(stderr, "quillmere-probe: %s\n", history.error()->c_str());
        return 2;
    }

    SamplingEngine engine(std::make_unique<SystemTick>(root));
    SamplingSettings settings;
    if (interval) settings.backgroundInterval = settings.foregroundInterval = *interval;
    settings.includeSystemProcesses = systemProcesses;
    engine.setSettings(settings);
    engine.setDemand(demand);

    std::mutex mutex;
    std::condition_variable done;
    long seen = 0;
    // History first, then the printer: the order the application registers its consumers.
    engine.addConsumer([&](const SystemSnapshot& snapshot) { history.ingest(snapshot); });
    engine.addConsumer([&](const SystemSnapshot& snapshot) {
        // Printing happens on the engine's thread, in tick order.
        if (seen >= ticks) return;
        if (!quiet) print(nlohmann::json(snapshot));
        std::lock_guard lock(mutex);
        ++seen;
        done.notify_all();
    });
    engine.start();
    const timespec step{.tv_sec = 0, .tv_nsec = 100'000'000};
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (done.wait_for(lock, std::chrono::milliseconds(1), [&] { return seen >= ticks; })) break;
        }
        if (sigtimedwait(&stopSignals, nullptr, &step) > 0) break;
    }
    engine.stop();
    if (auto unsaved = history.finish()) {
        std::fprintf(stderr, "quillmere-probe: %s\n", unsaved->c_str());
        return 1;
    }
    return 0;
}
