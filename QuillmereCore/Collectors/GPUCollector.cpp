/*
 * Builds one GPU snapshot out of DRM card statistics and the NVIDIA tool's output. read turns each
 * card that has statistics and each NVIDIA GPU into an Accelerator and reports the busiest.
 * nvidiaGPUs runs an outside command, so its result can also be fetched separately and passed in.
 * perProcessGPUTime is a scan of its own, independent of the snapshot.
 */
#include "Collectors/GPUCollector.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <unistd.h>

#include "Platform/Command.h"
#include "Platform/Linux/DRMCards.h"
#include "Platform/Linux/DRMClients.h"
#include "Platform/Linux/NvidiaSMI.h"
#include "Platform/Linux/PCIIDs.h"

namespace quillmere::GPUCollector {

namespace {

// One accelerator that reports figures.
struct Accelerator {
    std::optional<std::string> name;
    // Used for ranking only; an unreported load counts as 0 here.
    double utilizationPercent = 0;
    // The same load as a fraction, 45 percent being 0.45. Absent when not reported, which keeps
    // unknown apart from idle.
    std::optional<double> utilization;
    std::optional<uint64_t> memoryInUse;
};

// The PCI ID name comes first, then the driver's name; absent when neither is known.
std::optional<std::string> cardName(const DRMCard& card, const FsRoot& root) {
    if (card.vendorId && card.deviceId)
        if (auto name = PCIIDs::name(*card.vendorId, *card.deviceId, root)) return name;
    if (!card.driver.empty()) return card.driver;
    return std::nullopt;
}

} // namespace

bool hasNvidiaTool(const FsRoot& root) { return ::access(root.join(NvidiaSMI::kPath).c_str(), X_OK) == 0; }

std::vector<NvidiaGPU> nvidiaGPUs(const FsRoot& root, std::stop_token stop) {
    // Without an executable at that path, no process is started.
    if (!hasNvidiaTool(root)) return {};
    auto text = Command::run(root.join(NvidiaSMI::kPath),
                             std::vector<std::string>(std::begin(NvidiaSMI::kArguments), std::end(NvidiaSMI::kArguments)),
                             NvidiaSMI::kTimeout, std::move(stop));
    // A run that yields no text counts as no GPUs.
    return text ? NvidiaSMI::parse(*text) : std::vector<NvidiaGPU>{};
}

GPUSnapshot read(const FsRoot& root) { return read(root, nvidiaGPUs(root)); }

GPUSnapshot read(const FsRoot& root, const std::vector<NvidiaGPU>& nvidia) {
    GPUSnapshot snapshot = GPUSnapshot::empty();
    std::vector<Accelerator> accelerators;
    const auto cards = DRMCards::list(root);
    for (const auto& card : cards) {
        // Done before the statistics test, so a card without totals can still make per-app figures
        // available.
        snapshot.perAppAvailable = snapshot.perAppAvailable || DRMCards::hasClientStatistics(card.driver);
        auto stats = DRMCards::statistics(card);
        if (!stats) continue;
        accelerators.push_back({.name = cardName(card, root),
                                .utilizationPercent = stats->busyPercent,
                                .utilization = stats->busyPercent / 100.0,
                                .memoryInUse = stats->vramUsed});
    }
    for (const auto& gpu : nvidia) {
        accelerators.push_back({.name = gpu.name.empty() ? std::nullopt : std::optional(gpu.name),
                                .utilizationPercent = gpu.utilizationPercent.value_or(0),
                                .utilization = gpu.utilizationPercent ? std::optional(*gpu.utilizationPercent / 100.0)
                                                                      : std::nullopt,
                                .memoryInUse = gpu.memoryUsed});
    }

    // Points into accelerators, which must not change from here on. DRM cards were added first, so
    // they win ties: 45.2 and 45.9 percent both compare as 45, and the earlier one stays.
    const Accelerator* chosen = nullptr;
    for (const auto& accelerator : accelerators) {
        // Compared as whole percents; a later one must be strictly busier to replace.
        if (!chosen || static_cast<int64_t>(accelerator.utilizationPercent) >
                           static_cast<int64_t>(chosen->utilizationPercent))
            chosen = &accelerator;
    }
    // With nothing chosen, both figures keep what GPUSnapshot::empty() gave them.
    if (chosen) {
        snapshot.utilization = chosen->utilization;
        snapshot.memoryInUse = chosen->memoryInUse;
    }
    // A card that tells nothing about itself is still a card: "GPU".
    if (chosen && chosen->name) snapshot.name = chosen->name;
    else if (!cards.empty()) snapshot.name = cardName(cards.front(), root).value_or("GPU");
    else if (!chosen) snapshot.name.reset();
    return snapshot;
}

std::unordered_map<int32_t, uint64_t> perProcessGPUTime(const FsRoot& root) {
    // The scan opens every descriptor of every process: not worth it for drivers that publish
    // no per-client time (NVIDIA's, or no card at all).
    const auto cards = DRMCards::list(root);
    const auto publishes = [](const DRMCard& card) { return DRMCards::hasClientStatistics(card.driver); };
    // none_of also holds for an empty list, so a machine without cards returns here. One card with
    // a suitable driver is enough to go on to the scan.
    if (std::none_of(cards.begin(), cards.end(), publishes)) return {};
    return DRMClients::gpuTime(root);
}

} // namespace quillmere::GPUCollector
