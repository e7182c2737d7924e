#pragma once

#include <nlohmann/json.hpp>

#include "Models/SystemSnapshot.h"

// JSON form of the snapshot records for tools and checks: member names are the field names,
// absent values are null, dates are ISO 8601 text, enumerations their raw values.
namespace quillmere {

void to_json(nlohmann::json& j, const CoreLoad& v);
void to_json(nlohmann::json& j, const CPUSnapshot& v);
void to_json(nlohmann::json& j, const MemorySnapshot& v);
void to_json(nlohmann::json& j, const GPUSnapshot& v);
void to_json(nlohmann::json& j, const VolumeInfo& v);
void to_json(nlohmann::json& j, const DiskSnapshot& v);
void to_json(nlohmann::json& j, const InterfaceStats& v);
void to_json(nlohmann::json& j, const NetworkSnapshot& v);
void to_json(nlohmann::json& j, const BatterySnapshot& v);
void to_json(nlohmann::json& j, const FanReading& v);
void to_json(nlohmann::json& j, const SensorReading& v);
void to_json(nlohmann::json& j, const ThermalSnapshot& v);
void to_json(nlohmann::json& j, const ProcessSnapshot& v);
void to_json(nlohmann::json& j, const ApplicationSnapshot& v);
void to_json(nlohmann::json& j, const ListeningPort& v);
void to_json(nlohmann::json& j, const NetworkConnection& v);
void to_json(nlohmann::json& j, const DevServer& v);
void to_json(nlohmann::json& j, const ProjectSnapshot& v);
void to_json(nlohmann::json& j, const AIWorkload& v);
void to_json(nlohmann::json& j, const BluetoothDevice& v);
void to_json(nlohmann::json& j, const DockerContainer& v);
void to_json(nlohmann::json& j, const DockerStatus& v);
void to_json(nlohmann::json& j, const SystemSnapshot& v);

} // namespace quillmere
