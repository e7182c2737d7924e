#pragma once

#include <unordered_map>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Aggregation/DevAggregator.h"
#include "Collectors/AIServerCollector.h"
#include "Collectors/BluetoothCollector.h"
#include "Collectors/ContainerEngineCollector.h"
#include "Engine/BackgroundReading.h"
#include "Engine/TickFrame.h"
#include "Models/SystemSnapshot.h"
#include "Platform/Linux/Env.h"
#include "Platform/Linux/FsRoot.h"

namespace quillmere {

// The last readings of a tick: development servers, projects and AI workloads from the full
// process list, and the slower container, AI-model and Bluetooth readings on their cadences,
// whose last results it keeps for the snapshots in between. Bluetooth runs busctl, which may hang
// for its whole time limit: it is read on a thread of its own, and a tick only takes what arrived.
class DeveloperTick {
public:
    // Where the slower readings look; tests point them at their own stand-ins.
    struct Sources {
        std::vector<std::string> dockerSockets = ContainerEngineCollector::dockerSocketCandidates();
        AIServerCollector::AIServers aiServers;
        std::string busctl = BluetoothCollector::kBusctl;
        FsRoot root;
    };

    // What the process side of the same tick produced.
    struct Inputs {
        const std::vector<ProcessSnapshot>& processes; // the full list, before any trimming
        const std::vector<ApplicationSnapshot>& applications;
        const std::vector<ListeningPort>& ports;
        const std::unordered_map<int32_t, double>& lifetimeCPUSeconds;
        Aggregator::ActivityOf activity;  // the process collector's activity at this tick
        Aggregator::ProjectNameOf projectName;
    };

    DeveloperTick() : DeveloperTick(Sources{}) {}
    explicit DeveloperTick(Sources sources);
    DeveloperTick(const DeveloperTick&) = delete;
    DeveloperTick& operator=(const DeveloperTick&) = delete;

    // Fills devServers, projects, aiWorkloads, bluetooth, bluetoothUpdated and docker.
    void read(const TickFrame& frame, const Inputs& inputs, SystemSnapshot& snapshot);

    const AIModelMap& aiModels() const { return aiModels_; }
    // Waits until no Bluetooth reading is under way, at most `timeout` seconds (what it read is
    // in the next tick's snapshot); for tools and tests.
    bool waitForBluetooth(double timeout) const { return bluetoothReading_.waitIdle(timeout); }

private:
    Sources sources_;
    BackgroundReading<std::vector<BluetoothDevice>> bluetoothReading_;
    std::vector<BluetoothDevice> bluetooth_;
    std::optional<Date> bluetoothUpdated_;
    std::optional<DockerStatus> docker_;
    AIModelMap aiModels_;
};

} // namespace quillmere
