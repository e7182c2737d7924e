#pragma once

// The slower readings of a tick: each one's cadence key and its periods in seconds, by what is
// on screen. "Shown" is any window or the popover; "hidden" is the tray alone.
namespace quillmere::Cadences {

// Mounted volumes and their capacity.
inline constexpr char volumes[] = "volumes";
inline constexpr double volumesShown = 10, volumesHidden = 60;

// Interface names, kinds and the primary interface.
inline constexpr char networkMetadata[] = "netmeta";
inline constexpr double networkMetadataPeriod = 30;

// Battery health (capacity and cycles change over months).
inline constexpr char batteryHealth[] = "batteryHealth";
inline constexpr double batteryHealthPeriod = 1800;

// Per-process network rates.
inline constexpr char processNetwork[] = "nettop";
inline constexpr double processNetworkShown = 4, processNetworkHidden = 30;

// Per-process GPU time.
inline constexpr char processGPU[] = "gpuProcs";
inline constexpr double processGPUOnPage = 2, processGPUShown = 4, processGPUHidden = 10;

// Listening ports (and connections when a page lists them).
inline constexpr char ports[] = "ports";
inline constexpr double portsOnPage = 4, portsShown = 10, portsHidden = 20;

// The models the local AI servers report.
inline constexpr char aiModels[] = "aiModels";
inline constexpr double aiModelsOnPage = 5, aiModelsHidden = 60;

// The container engine's list, only while a view shows it.
inline constexpr char containers[] = "docker";
inline constexpr double containersPeriod = 5;

// Bluetooth devices.
inline constexpr char bluetooth[] = "bluetooth";
inline constexpr double bluetoothOnPage = 20, bluetoothShown = 60, bluetoothHidden = 300;

} // namespace quillmere::Cadences
