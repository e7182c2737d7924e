// Fills a new history database with made-up days of a laptop's use, ending now, by folding
// synthetic snapshots into the real store as the application does (minute rows, then the
// 15-minute and hourly rollups of older days), on a simulated clock. For looking at the history
// page and its exports over weeks of data without waiting weeks.
//
//   quillmere-history-seed [--days N] [--step S] FILE
//
// --days N   days of history, 1-90 (default 30)
// --step S   seconds between snapshots, 2-60 (default 10)
// FILE must not exist yet: the tool never adds to someone's real history.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "History/HistoryStore.h"
#include "Models/SystemSnapshot.h"
#include "Utilities/TextNumbers.h"

using namespace quillmere;

namespace {

int usage() {
    std::fprintf(stderr, "usage: quillmere-history-seed [--days N] [--step S] FILE\n");
    return 2;
}

struct App {
    const char* key;
    const char* name;
    double cpu;    // fraction of a core while busy
    double memory; // bytes
};

constexpr App kApps[] = {
    {"/usr/share/applications/firefox-esr.desktop", "Firefox ESR", 0.35, 2.4e9},
    {"/usr/share/applications/org.gnome.Terminal.desktop", "Terminal", 0.05, 1.8e8},
    {"/usr/share/applications/code.desktop", "Visual Studio Code", 0.22, 1.3e9},
    {"/usr/share/applications/org.gnome.Nautilus.desktop", "Files", 0.02, 2.2e8},
    {"/usr/share/applications/thunderbird.desktop", "Thunderbird", 0.04, 6.5e8},
    {"/usr/share/applications/libreoffice-writer.desktop", "LibreOffice Writer", 0.03, 4.1e8},
    {"exe:make", "make", 0.9, 3.0e8},
    {"system", "Linux System", 0.06, 9.0e8},
};

// How busy the machine is at a time of day: asleep at night, a working day with a lunch dip,
// lighter weekends; a little noise so no two minutes are alike.
double activity(Date t) {
    const double day = std::fmod(t, 86400) / 3600; // hours, UTC
    const int weekday = static_cast<int>(std::floor(t / 86400) + 4) % 7; // 0 Sunday
    double a = 0;
    if (day >= 8 && day < 23) a = 0.55 + 0.35 * std::sin((day - 8) / 15 * M_PI);
    if (day >= 12.5 && day < 13.5) a *= 0.4;
    if (weekday == 0 || weekday == 6) a *= 0.5;
    const double noise = 0.5 + 0.5 * std::sin(t / 97.0) * std::sin(t / 613.0);
    return std::clamp(0.04 + a * (0.6 + 0.4 * noise), 0.0, 1.0);
}

SystemSnapshot snapshotAt(Date t, double step, double& battery) {
    const double a = activity(t);
    SystemSnapshot s = SystemSnapshot::empty(t);
    s.interval = step;
    s.cpu->usage = std::clamp(0.03 + 0.75 * a, 0.0, 1.0);
    s.cpu->user = s.cpu->usage * 0.7;
    s.cpu->system = s.cpu->usage * 0.3;
    s.memory->total = 16ull << 30;
    s.memory->used = static_cast<uint64_t>(4.5e9 + 7e9 * a);
    s.memory->app = s.memory->used / 2;
    s.memory->swapUsed = static_cast<uint64_t>(a > 0.8 ? 6e8 : 1.2e8);
    s.memory->availablePercent = std::clamp(100 - (25 + 55 * a), 0.0, 100.0);
    s.gpu.utilization = std::clamp(0.02 + 0.4 * a * a, 0.0, 1.0);
    s.disk.readBytesPerSec = 2e5 + 4e6 * a * a;
    s.disk.writeBytesPerSec = 1e5 + 3e6 * a * a * a;
    s.network.inRate = 5e3 + 9e5 * a * a;
    s.network.outRate = 2e3 + 1e5 * a;
    // Drains while busy, charges overnight.
    battery = std::clamp(battery + (a > 0.2 ? -0.0012 : 0.004) * step, 5.0, 100.0);
    s.battery.isPresent = true;
    s.battery.percent = static_cast<int>(std::lround(battery));
    s.battery.systemPowerW = 4 + 22 * a;
    s.thermal.cpuTemperature = 41 + 38 * a;
    s.thermal.fans = {{.id = 0, .rpm = 1200 + 3400 * a}};
    for (size_t i = 0; i < std::size(kApps); ++i) {
        const App& app = kApps[i];
        const double busy = std::clamp(a * (0.5 + 0.5 * std::sin(t / (700.0 + 90 * i) + i)), 0.0, 1.0);
        if (i == 6 && busy < 0.5) continue; // builds come and go
        s.applications.push_back({.key = app.key, .name = app.name, .cpu = app.cpu * busy + 0.002,
                                  .memory = static_cast<uint64_t>(app.memory * (0.7 + 0.3 * busy))});
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    double days = 30, step = 10;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--days" || a == "--step") && i + 1 < argc) {
            const auto v = Text::parseDouble(argv[++i]);
            if (!v) return usage();
            (a == "--days" ? days : step) = *v;
        } else if (!a.starts_with("--") && path.empty()) {
            path = a;
        } else {
            return usage();
        }
    }
    if (path.empty() || !(days >= 1 && days <= 90) || !(step >= 2 && step <= 60)) return usage();
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
        std::fprintf(stderr, "quillmere-history-seed: %s exists; give a new file\n", path.c_str());
        return 1;
    }

    const Date end = std::floor(Clock::now() / 60) * 60;
    const Date start = end - days * 86400;
    auto now = std::make_shared<Date>(start);
    // The monotonic clock runs at a fifteenth of the simulated one: the store writes its minutes
    // every simulated quarter hour (a transaction each, the bulk of the time taken) and maintains
    // every fifteen simulated hours, rolling up and checkpointing as it goes.
    HistoryStore store(path, HistoryClock{.wall = [now] { return *now; }, .monotonic = [now] { return *now / 15; }});
    if (const auto error = store.openError()) {
        std::fprintf(stderr, "quillmere-history-seed: %s: %s\n", path.c_str(), error->c_str());
        return 1;
    }
    double battery = 80;
    for (Date t = start; t <= end; t += step) {
        *now = t;
        store.ingest(snapshotAt(t, step, battery));
    }
    store.flush();
    store.maintain(end);
    if (const auto error = store.lastWriteError()) {
        std::fprintf(stderr, "quillmere-history-seed: %s: %s\n", path.c_str(), error->message.c_str());
        return 1;
    }
    std::printf("%s: %g days ending %s\n", path.c_str(), days, ISO8601::format(end).c_str());
    return 0;
}
