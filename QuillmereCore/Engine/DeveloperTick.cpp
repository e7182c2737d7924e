#include "Engine/DeveloperTick.h"

#include "Engine/Cadences.h"
#include "Models/PageKeys.h"

namespace quillmere {

void DeveloperTick::read(const TickFrame& frame, const Inputs& in, SystemSnapshot& snapshot) {
    // The demand and settings are the frame's copies, so a change while the AI servers are asked
    // does not alter the periods used later in this tick.
    // Uptimes are measured to the tick's own instant, like every other figure of the snapshot.
    const bool anyUI = frame.anyUI();

    snapshot.devServers = Aggregator::devServers(in.processes, in.ports, frame.settings.idleServerThreshold,
                                                 in.activity, in.lifetimeCPUSeconds, frame.now);

    if (frame.settings.projectDetection)
        snapshot.projects = Aggregator::projects(in.processes, in.ports, snapshot.devServers, in.projectName);
    else
        snapshot.projects.clear();

    // AI models: every 5 s while a visible page shows them, every 60 s while nothing is visible,
    // never while something else is on screen.
    std::optional<double> aiPeriod;
    if (frame.registered(PageKey::ai) || frame.registered(PageKey::projects))
        aiPeriod = anyUI ? Cadences::aiModelsOnPage : Cadences::aiModelsHidden;
    else if (!anyUI)
        aiPeriod = Cadences::aiModelsHidden;
    if (aiPeriod && frame.due(Cadences::aiModels, *aiPeriod))
        aiModels_ = AIServerCollector::aiModels(in.ports, sources_.aiServers);

    snapshot.aiWorkloads =
        Aggregator::aiWorkloads(in.processes, in.applications, in.ports, aiModels_, frame.now);

    if ((frame.registered(PageKey::docker) || frame.registered(PageKey::projects)) &&
        frame.due(Cadences::containers, Cadences::containersPeriod))
        docker_ = ContainerEngineCollector::docker(sources_.dockerSockets);

    const double bluetoothPeriod = frame.registered(PageKey::devices) ? Cadences::bluetoothOnPage
                                   : anyUI                          ? Cadences::bluetoothShown
                                                                    : Cadences::bluetoothHidden;
    if (frame.due(Cadences::bluetooth, bluetoothPeriod)) {
        bluetooth_ = BluetoothCollector::read(sources_.busctl, sources_.root);
        bluetoothUpdated_ = frame.now;
    }

    snapshot.docker = docker_;
    snapshot.bluetooth = bluetooth_;
    snapshot.bluetoothUpdated = bluetoothUpdated_;
}

} // namespace quillmere
