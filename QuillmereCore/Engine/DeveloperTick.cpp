#include "Engine/DeveloperTick.h"

#include "Engine/Cadences.h"
#include "Models/PageKeys.h"

namespace quillmere {

DeveloperTick::DeveloperTick(Sources sources)
    : sources_(std::move(sources)),
      bluetoothReading_([busctl = sources_.busctl, root = sources_.root](std::stop_token stop) {
          return BluetoothCollector::read(busctl, root, std::move(stop));
      }) {}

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
    // A reading that is due while the last one still runs is not started again.
    if (frame.due(Cadences::bluetooth, bluetoothPeriod)) bluetoothReading_.request(frame.now);
    if (auto arrived = bluetoothReading_.take()) {
        bluetooth_ = std::move(arrived->value);
        bluetoothUpdated_ = arrived->asked;
    }

    snapshot.docker = docker_;
    snapshot.bluetooth = bluetooth_;
    snapshot.bluetoothUpdated = bluetoothUpdated_;
}

} // namespace quillmere
