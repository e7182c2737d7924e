/*
 * Folds a run of system snapshots into sums, peaks and lines per app and per process, then makes a
 * summary of them. add() first updates which apps are running, then adds measurements if the
 * snapshot has a positive interval and machine readings. Its app loop must run before its process
 * loop, which looks up app names that the first one stores. summary() works on copies and changes
 * nothing, so it can be called while the recording goes on.
 */
#include "Sessions/SessionRecorder.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {

constexpr double kMaxInterval = 60.0;
// Compared with a process's figures in one snapshot, whereas the app limits below apply to totals
// over the whole recording.
constexpr double kProcessCPU = 0.005;
constexpr double kBigMemory = 104'857'600; // 100 MiB
constexpr double kAppCPUSeconds = 0.5;
constexpr double kAppEnergy = 1.0;

// Boot time is whole seconds and the kernel may move it by one, so a start time within a second of
// the line's is the same process.
bool sameProcess(const std::optional<Date>& a, const std::optional<Date>& b) {
    // An unknown start time on either side counts as a match, so a process is not split in two
    // because one snapshot lacked it.
    return !a || !b || std::fabs(*a - *b) <= 1.0;
}

// Most processor time first; NaN sorts last instead of breaking the sort.
template <typename Line>
void rank(std::vector<Line>& lines, size_t limit) {
    const auto key = [](const Line& line) { return std::isnan(line.cpuSeconds) ? -INFINITY : line.cpuSeconds; };
    // The sort is stable, so lines with equal time keep the order they came in: apps by key, and
    // ended processes before current ones.
    std::stable_sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) { return key(a) > key(b); });
    if (lines.size() > limit) lines.resize(limit);
}

// Names of the keys that are not in `without`, sorted. A key with no recorded name is left out.
std::vector<std::string> namesOf(const std::set<std::string>& keys, const std::set<std::string>& without,
                                 const std::map<std::string, std::string>& names) {
    std::vector<std::string> out;
    for (const auto& key : keys) {
        if (without.contains(key)) continue;
        if (const auto it = names.find(key); it != names.end()) out.push_back(it->second);
    }
    std::sort(out.begin(), out.end()); // UTF-8 byte order is code point order
    return out;
}

// With no readings the statistic is absent, which keeps "not measured" apart from a measured zero
// and avoids dividing by zero.
std::optional<SessionSummary::Stat> statOf(double sum, int64_t count, double peak) {
    if (count < 1) return std::nullopt;
    return SessionSummary::Stat{.average = sum / static_cast<double>(count), .peak = peak};
}

} // namespace

void SessionRecorder::add(const SystemSnapshot& snapshot) {
    // Without a process list every app would look quit.
    if (snapshot.processCount) {
        std::set<std::string> running;
        for (const auto& app : snapshot.applications)
            if (app.isRunningApp) running.insert(app.key);
        // The first snapshot with a process list sets the baseline and later ones replace
        // lastApps. An app that starts and quits between those two therefore appears as neither
        // launched nor quit.
        if (!initialApps) initialApps = running;
        lastApps = std::move(running);
    }

    // Written as a negated comparison so that a NaN interval is refused too. The dereferences of
    // cpu and memory below depend on this check.
    if (!(snapshot.interval > 0) || !snapshot.hasMachineReadings()) return;
    // A long gap counts as at most 60 seconds: an interval of 300 with an app at 0.5 cpu adds 30
    // processor seconds, not 150.
    const double dt = std::min(snapshot.interval, kMaxInterval);
    elapsed += dt;
    samples += 1;

    const CPUSnapshot& cpu = *snapshot.cpu;
    const MemorySnapshot& memory = *snapshot.memory;
    // Machine averages weigh each sample equally whatever its interval, unlike the totals further
    // down, which are multiplied by dt.
    cpuSum += cpu.usage;
    cpuPeak = std::max(cpuPeak, cpu.usage);
    const double used = static_cast<double>(memory.used);
    memSum += used;
    memPeak = std::max(memPeak, used);
    swapPeak = std::max(swapPeak, static_cast<double>(memory.swapUsed));
    if (rawValue(memory.pressure) >= rawValue(pressurePeak)) pressurePeak = memory.pressure;

    // Optional readings have their own counters, so a snapshot without one does not pull the
    // average down.
    if (const auto u = snapshot.gpu.utilization) {
        gpuSum += *u;
        gpuPeak = std::max(gpuPeak, *u);
        gpuN += 1;
    }
    const auto& thermal = snapshot.thermal;
    if (const auto t = thermal.cpuTemperature) {
        tempSum += *t;
        // The peak follows the hottest reading when there is one, while the average follows
        // cpuTemperature, so the two can come from different readings.
        tempPeak = std::max(tempPeak, thermal.cpuHottest.value_or(*t));
        tempN += 1;
    }
    // The battery's power figure is preferred; the thermal one is used when the battery gives
    // none.
    if (const auto p = snapshot.battery.systemPowerW ? snapshot.battery.systemPowerW : thermal.systemPowerW) {
        powerSum += *p;
        powerPeak = std::max(powerPeak, *p);
        powerN += 1;
    }
    diskRead += dt * snapshot.disk.readBytesPerSec;
    diskWrite += dt * snapshot.disk.writeBytesPerSec;
    netIn += dt * snapshot.network.inRate;
    netOut += dt * snapshot.network.outRate;
    if (snapshot.battery.isPresent) {
        if (!batteryStart) batteryStart = snapshot.battery.percent;
        batteryEnd = snapshot.battery.percent;
    }

    for (const auto& app : snapshot.applications) {
        // This map takes the latest name, while the app's line keeps the name it was created with.
        names[app.key] = app.name;
        auto [it, inserted] = apps.try_emplace(app.key, SessionSummary::AppLine{.key = app.key, .name = app.name});
        auto& line = it->second;
        const double memory = static_cast<double>(app.memory);
        line.cpuSeconds += dt * app.cpu;
        line.peakMemory = std::max(line.peakMemory, memory);
        line.energyJ += dt * app.powerW.value_or(0);
        line.diskWrite += dt * app.diskWriteRate;
        line.network += dt * (app.netInRate.value_or(0) + app.netOutRate.value_or(0));
        // try_emplace keeps the first value and the assignment below keeps the newest; summary()
        // subtracts the two to get the memory change.
        firstMemory.try_emplace(app.key, memory);
        lastMemory[app.key] = memory;
        appSamples[app.key] += 1;
    }

    for (const auto& process : snapshot.processes) {
        const double memory = static_cast<double>(process.memory);
        // A process under both limits adds nothing for this snapshot, even if it already has a
        // line, so its total covers just the snapshots in which it qualified.
        if (!(process.cpu > kProcessCPU || memory > kBigMemory)) continue;
        auto it = procs.find(process.pid);
        if (it != procs.end() && !sameProcess(it->second.startTime, process.startTime)) {
            // The pid now belongs to another process: the old line is set aside for summary() and
            // a new one is started below.
            endedProcs.push_back(std::move(it->second.line));
            procs.erase(it);
            it = procs.end();
        }
        if (it == procs.end()) {
            const auto appName = names.find(process.appKey);
            SessionSummary::ProcessLine line{.pid = process.pid,
                                             .name = process.name,
                                             .app = appName != names.end() ? appName->second : process.appKey};
            it = procs.emplace(process.pid, ProcessTrack{.line = std::move(line), .startTime = process.startTime}).first;
        }
        auto& track = it->second;
        // A track begun without a start time takes the first one that turns up, so that later
        // reuse of the pid can be noticed.
        if (!track.startTime) track.startTime = process.startTime;
        track.line.cpuSeconds += dt * process.cpu;
        track.line.peakMemory = std::max(track.line.peakMemory, memory);
    }
}

SessionSummary SessionRecorder::summary(Date end) const {
    // At least 1, so that a recording with no samples divides by one and gives zeros.
    const double n = static_cast<double>(std::max<int64_t>(samples, 1));
    const double el = std::max(elapsed, 1.0);

    std::vector<SessionSummary::AppLine> appLines;
    for (const auto& [key, accumulated] : apps) {
        SessionSummary::AppLine line = accumulated;
        line.avgCPU = line.cpuSeconds / el;
        const auto first = firstMemory.find(key);
        const auto last = lastMemory.find(key);
        // lastMemory keeps its value after an app quits, so the change runs to the last time the
        // app was seen, not down to zero.
        line.memoryChange = (last != lastMemory.end() ? last->second : 0) - (first != firstMemory.end() ? first->second : 0);
        const auto present = appSamples.find(key);
        // An app seen in 30 of 120 samples gets 0.25.
        line.presentFraction = static_cast<double>(present != appSamples.end() ? present->second : 0) / n;
        if (line.cpuSeconds > kAppCPUSeconds || line.energyJ > kAppEnergy || line.peakMemory > kBigMemory)
            appLines.push_back(std::move(line));
    }
    rank(appLines, SessionSummary::kMaxApps);

    // Ended and current processes are ranked together, so two lines may carry the same pid.
    std::vector<SessionSummary::ProcessLine> processLines = endedProcs;
    for (const auto& [pid, track] : procs) processLines.push_back(track.line);
    rank(processLines, SessionSummary::kMaxProcesses);

    const std::set<std::string> none;
    // If no process list ever arrived, both sets are empty and so are the launched and quit lists.
    const std::set<std::string>& initial = initialApps ? *initialApps : none;

    return SessionSummary{
        .name = name,
        .start = start,
        .end = end,
        .samples = samples,
        .cpu = {.average = cpuSum / n, .peak = cpuPeak},
        .memoryUsed = {.average = memSum / n, .peak = memPeak},
        .memoryPressurePeak = std::string(label(pressurePeak)),
        .swapPeak = swapPeak,
        .gpu = statOf(gpuSum, gpuN, gpuPeak),
        .cpuTemperature = statOf(tempSum, tempN, tempPeak),
        .systemPower = statOf(powerSum, powerN, powerPeak),
        .diskRead = diskRead,
        .diskWrite = diskWrite,
        .netIn = netIn,
        .netOut = netOut,
        .batteryStart = batteryStart,
        .batteryEnd = batteryEnd,
        .apps = std::move(appLines),
        .processes = std::move(processLines),
        .launchedApps = namesOf(lastApps, initial, names),
        .quitApps = namesOf(initial, lastApps, names),
    };
}

} // namespace quillmere
