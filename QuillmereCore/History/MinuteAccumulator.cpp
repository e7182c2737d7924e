/*
 * Turns a stream of snapshots into averaged rows, one system row and a ranked set of application
 * rows per time bucket. While a bucket is open, its rows hold running sums and peaks; finish()
 * divides the sums that are to become means and leaves peaks, byte counts and energy as they are.
 * add() picks the bucket from the snapshot's wall time, closes the previous bucket when the time
 * has moved on, and only then folds the snapshot in. Nothing here locks, so calls on one
 * accumulator must not overlap.
 */
#include "History/MinuteAccumulator.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {

// Caps the seconds one snapshot can stand for: a rate of 1,000 bytes per second reported over 300
// s adds 60,000 bytes, not 300,000.
constexpr double kMaxInterval = 60.0;
constexpr double kIdleCPU = 0.001;
constexpr double kIdleMemory = 20'971'520; // 20 MiB
constexpr double kIdleNetwork = 1'024;
constexpr double kIdleEnergy = 0.05;

// The running peak goes first: std::max returns its first argument when the second is NaN, so a
// NaN reading leaves the peak alone.
double larger(double a, double b) { return std::max(a, b); }

// Expects a row finish() has already divided, as it tests the mean CPU. One measure over its limit
// is enough; disk reads and GPU use do not count.
bool isActive(const AppRow& row) {
    return row.cpu > kIdleCPU || row.memMax > kIdleMemory || row.diskWrite > 0 ||
           row.netIn + row.netOut > kIdleNetwork || row.energyJ > kIdleEnergy;
}

// Mean CPU weighs four times a gigabyte of memory. A NaN score sorts last instead of breaking the sort.
double score(const AppRow& row) {
    const double s = 4 * row.cpu + row.mem / 1'000'000'000;
    return std::isnan(s) ? -INFINITY : s;
}

} // namespace

void MinuteAccumulator::open(int64_t start) {
    bucket = start;
    sys = SystemRow{.bucket = start, .res = resolution};
    gpuSamples = battSamples = powerSamples = tempSamples = gpuTempSamples = fanSamples = 0;
    apps.clear();
    latestBucket = start;
}

std::optional<MinuteAccumulator::Closed> MinuteAccumulator::add(const SystemSnapshot& snapshot) {
    if (!snapshot.hasMachineReadings()) return std::nullopt;
    const int64_t t = unixSeconds(snapshot.timestamp);
    // Rounds down to the bucket's start: with 60 s buckets, 125 gives 120.
    const int64_t b = (t / resolution) * resolution;
    // The second case is a bucket finish() has already closed: opening it again would produce a
    // second row for the same start.
    if (latestBucket && (b < *latestBucket || (b == *latestBucket && bucket != b))) return std::nullopt;

    std::optional<Closed> result;
    // Must come before open(), which wipes the sums finish() reads.
    if (bucket && *bucket != b) result = finish();
    if (bucket != b) open(b);

    // Written as a negation so that a NaN interval is refused too. Such a snapshot can still close
    // one bucket and open the next, but adds no sample.
    if (!(snapshot.interval > 0)) return result;
    const double dt = std::min(snapshot.interval, kMaxInterval);
    const Totals bytes = bytesOf(snapshot);

    const auto& cpu = *snapshot.cpu;
    const auto& memory = *snapshot.memory;
    sys.samples += 1;
    sys.cpu += cpu.usage;
    sys.cpuMax = larger(sys.cpuMax, cpu.usage);
    sys.cpuUser += cpu.user;
    sys.cpuSystem += cpu.system;
    const double used = static_cast<double>(memory.used);
    sys.memUsed += used;
    sys.memUsedMax = larger(sys.memUsedMax, used);
    sys.memApp += static_cast<double>(memory.app);
    sys.memWired += static_cast<double>(memory.wired);
    sys.memCompressed += static_cast<double>(memory.compressed);
    sys.memCached += static_cast<double>(memory.cached);
    sys.swapUsed += static_cast<double>(memory.swapUsed);
    sys.pressure += static_cast<double>(memory.pressurePercent());
    sys.pressureLevelMax = larger(sys.pressureLevelMax, static_cast<double>(rawValue(memory.pressure)));
    // Optional readings have their own counters, so 3 readings among 30 snapshots are divided by
    // 3; with none, the field stays absent rather than zero.
    if (const auto u = snapshot.gpu.utilization) {
        sys.gpu = sys.gpu.value_or(0) + *u;
        sys.gpuMax = larger(sys.gpuMax.value_or(0), *u);
        gpuSamples += 1;
    }
    sys.diskRead += bytes.diskRead;
    sys.diskWrite += bytes.diskWrite;
    sys.netIn += bytes.netIn;
    sys.netOut += bytes.netOut;
    if (snapshot.battery.isPresent) {
        sys.batteryPct = sys.batteryPct.value_or(0) + static_cast<double>(snapshot.battery.percent);
        battSamples += 1;
    }
    if (const auto p = snapshot.battery.systemPowerW ? snapshot.battery.systemPowerW : snapshot.thermal.systemPowerW) {
        sys.powerW = sys.powerW.value_or(0) + *p;
        powerSamples += 1;
    }
    const auto& thermal = snapshot.thermal;
    if (const auto c = thermal.cpuTemperature) {
        sys.cpuTemp = sys.cpuTemp.value_or(0) + *c;
        sys.cpuTempMax = larger(sys.cpuTempMax.value_or(0), thermal.cpuHottest.value_or(*c));
        tempSamples += 1;
    }
    if (const auto g = thermal.gpuTemperature) {
        sys.gpuTemp = sys.gpuTemp.value_or(0) + *g;
        gpuTempSamples += 1;
    }
    if (!thermal.fans.empty()) {
        double rpm = 0;
        for (const auto& fan : thermal.fans) rpm += fan.rpm;
        sys.fanRPM = sys.fanRPM.value_or(0) + rpm / static_cast<double>(thermal.fans.size());
        fanSamples += 1;
    }

    for (const auto& app : snapshot.applications) {
        auto [it, inserted] = apps.try_emplace(app.key, AppRow{.bucket = b, .res = resolution, .appKey = app.key});
        AppRow& row = it->second;
        const double mem = static_cast<double>(app.memory);
        // Counts only this application's appearances: one seen in 10 of 30 snapshots at 0.6 CPU
        // averages 0.6, not 0.2.
        row.samples += 1;
        row.cpu += app.cpu;
        row.cpuMax = larger(row.cpuMax, app.cpu);
        row.mem += mem;
        row.memMax = larger(row.memMax, mem);
        // Power times seconds: 5 W over 2 s adds 10 J. A missing reading adds nothing.
        row.energyJ += dt * app.powerW.value_or(0);
        row.diskRead += dt * app.diskReadRate;
        row.diskWrite += dt * app.diskWriteRate;
        row.netIn += dt * app.netInRate.value_or(0);
        row.netOut += dt * app.netOutRate.value_or(0);
        row.gpu += app.gpu.value_or(0);
        appNames.try_emplace(app.key, AppName{app.name, app.bundleID});
    }
    return result;
}

Totals MinuteAccumulator::bytesOf(const SystemSnapshot& snapshot) {
    if (!snapshot.hasMachineReadings() || !(snapshot.interval > 0)) return {};
    const double dt = std::min(snapshot.interval, kMaxInterval);
    return {.diskRead = snapshot.disk.readBytesPerSec * dt,
            .diskWrite = snapshot.disk.writeBytesPerSec * dt,
            .netIn = snapshot.network.inRate * dt,
            .netOut = snapshot.network.outRate * dt};
}

std::optional<MinuteAccumulator::Closed> MinuteAccumulator::finish() {
    // latestBucket stays set, so a bucket dropped here as empty is not opened again either.
    if (!bucket || sys.samples < 1) {
        bucket.reset();
        return std::nullopt;
    }
    SystemRow row = sys;
    const double n = static_cast<double>(row.samples);
    for (double* mean : {&row.cpu, &row.cpuUser, &row.cpuSystem, &row.memUsed, &row.memApp, &row.memWired,
                         &row.memCompressed, &row.memCached, &row.swapUsed, &row.pressure})
        *mean /= n;
    const auto divide = [](std::optional<double>& sum, int64_t count) {
        if (sum && count >= 1) *sum /= static_cast<double>(count);
    };
    divide(row.gpu, gpuSamples);
    divide(row.batteryPct, battSamples);
    divide(row.powerW, powerSamples);
    divide(row.cpuTemp, tempSamples);
    divide(row.gpuTemp, gpuTempSamples);
    divide(row.fanRPM, fanSamples);

    std::vector<AppRow> ranked;
    ranked.reserve(apps.size());
    for (auto& [key, app] : apps) {
        const double samples = static_cast<double>(app.samples);
        app.cpu /= samples;
        app.mem /= samples;
        app.gpu /= samples;
        if (isActive(app)) ranked.push_back(app);
    }
    // Equal scores keep the map's key order, so which rows survive the cut below does not vary
    // between runs.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const AppRow& a, const AppRow& b) { return score(a) > score(b); });
    if (ranked.size() > kMaxApps) ranked.resize(kMaxApps);

    bucket.reset();
    apps.clear();
    return Closed{.system = row, .apps = std::move(ranked)};
}

} // namespace quillmere
