#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Models/AIWorkload.h"
#include "Models/ApplicationSnapshot.h"
#include "Models/BatterySnapshot.h"
#include "Models/BluetoothDevice.h"
#include "Models/CPUSnapshot.h"
#include "Models/DevServer.h"
#include "Models/DiskSnapshot.h"
#include "Models/DockerStatus.h"
#include "Models/GPUSnapshot.h"
#include "Models/ListeningPort.h"
#include "Models/MemorySnapshot.h"
#include "Models/NetworkConnection.h"
#include "Models/NetworkSnapshot.h"
#include "Models/ProcessSnapshot.h"
#include "Models/ProjectSnapshot.h"
#include "Models/ThermalSnapshot.h"
#include "Utilities/Time.h"

namespace quillmere {

// One sample of the whole machine.
struct SystemSnapshot {
    Date timestamp = 0;   // wall clock when the tick started
    double interval = 0;  // seconds since the previous tick started; 0 for the first
    // Absent when the kernel's figures could not be read this tick (too many open files, /proc
    // not mounted): shown as unavailable and left out of history, never taken as zero.
    std::optional<CPUSnapshot> cpu = CPUSnapshot{};
    std::optional<MemorySnapshot> memory = MemorySnapshot{};
    GPUSnapshot gpu;
    DiskSnapshot disk;
    NetworkSnapshot network;
    BatterySnapshot battery;
    ThermalSnapshot thermal;
    std::vector<ProcessSnapshot> processes;
    std::vector<ApplicationSnapshot> applications;
    std::vector<ProjectSnapshot> projects;
    std::vector<ListeningPort> ports;
    std::vector<DevServer> devServers;
    std::vector<AIWorkload> aiWorkloads;
    std::vector<NetworkConnection> connections;
    std::vector<BluetoothDevice> bluetooth;
    std::optional<Date> bluetoothUpdated;
    std::optional<DockerStatus> docker;
    std::optional<int64_t> processCount = 0; // absent when no process could be read
    int64_t restrictedProcessCount = 0;    // whose disk I/O the kernel withholds, whoever owns them
    int64_t otherUsersProcessCount = 0;    // owned by another user, root included
    int64_t otherUsersRestrictedCount = 0; // of those, the restricted ones
    bool systemProcessMetricsIncluded = false;
    bool perProcessNetworkAvailable = false;
    std::string macModel;
    std::string macModelIdentifier;
    // Monotonic::now() when the tick started: windows and cooldowns run on this, not the wall clock.
    double monotonic = 0;

    // Sum of the applications' power; absent when none has a value.
    std::optional<double> totalAppPower() const;
    // Both the processor and the memory were read. Only such a sample is folded into history and
    // sessions: their records have no absent value for these, and a zero would pass for a reading.
    bool hasMachineReadings() const { return cpu && memory; }

    // Stands in before the first sample; reads no host facts.
    static SystemSnapshot empty(Date now);
};

} // namespace quillmere
