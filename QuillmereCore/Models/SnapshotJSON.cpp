/*
 * Turns snapshot records into nlohmann JSON trees. The library finds these to_json overloads by
 * argument-dependent lookup, which works because they share the records' namespace. Control starts
 * at the outermost record, usually SystemSnapshot, and descends whenever a nested record is put
 * into a value or pushed onto a list. The helpers at the top settle how missing values, non-finite
 * figures and dates look, so the overloads only pair keys with fields. A field added to a record
 * stays out of the JSON until it is paired with a key here.
 */
#include "Models/SnapshotJSON.h"

#include <cmath>

namespace quillmere {

using nlohmann::json;

namespace {

// JSON has no NaN or infinity; a figure that is not finite is written as null.
json number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

// Writes an absent value as null. A present NaN or infinity also ends as null, because
// floating-point values go on through number, so a reader can't tell the two cases apart. Other
// types are handed to the library, which needs a built-in conversion or a to_json overload for
// them.
template <typename T>
json optional(const std::optional<T>& v) {
    if (!v) return nullptr;
    // The branch must be chosen at compile time: for a T such as a string or a record, number(*v)
    // would not compile, and if constexpr discards it.
    if constexpr (std::is_floating_point_v<T>) return number(*v);
    else return json(*v);
}

// Both arms are wrapped in json to give the conditional a single type. An absent date becomes
// null, not empty text.
json date(const std::optional<Date>& v) { return v ? json(ISO8601::format(*v)) : json(nullptr); }

// Writes the items in vector order, each converted by its own to_json overload as it is pushed.
template <typename T>
json list(const std::vector<T>& items) {
    // Starts as an array because a default json value is null: without this an empty vector would
    // be written as null where readers expect [].
    json out = json::array();
    for (const auto& item : items) out.push_back(item);
    return out;
}

} // namespace

// Assigning to j replaces whatever it held. The same pattern serves each overload below.
void to_json(json& j, const CoreLoad& v) {
    // The library makes an object of nested braces only when each inner list has two elements and
    // begins with a string. An entry of another shape would turn the whole value into an array.
    j = {{"id", v.id}, {"kind", toString(v.kind)}, {"usage", number(v.usage)},
         {"user", number(v.user)}, {"system", number(v.system)}};
}

// The three load averages form an inner list that does not consist of key and value pairs, so it
// becomes an array. Averages of 1.5, 0.7 and 0.2 give [1.5,0.7,0.2]; if the middle one were
// infinite, the result would be [1.5,null,0.2] and the positions would hold.
void to_json(json& j, const CPUSnapshot& v) {
    j = {{"usage", number(v.usage)},
         {"user", number(v.user)},
         {"system", number(v.system)},
         {"idle", number(v.idle)},
         {"cores", list(v.cores)},
         {"performanceCoreCount", v.performanceCoreCount},
         {"efficiencyCoreCount", v.efficiencyCoreCount},
         {"logicalCoreCount", v.logicalCoreCount},
         {"loadAverage", {number(v.loadAverage[0]), number(v.loadAverage[1]), number(v.loadAverage[2])}},
         {"uptime", number(v.uptime)},
         {"brand", v.brand}};
}

// The swap rates go through number, while the totals and counters are written as they stand. The
// pressure is given by its raw value, not by a display label.
void to_json(json& j, const MemorySnapshot& v) {
    j = {{"total", v.total},
         {"app", v.app},
         {"wired", v.wired},
         {"compressed", v.compressed},
         {"cached", v.cached},
         {"free", v.free},
         {"used", v.used},
         {"swapTotal", v.swapTotal},
         {"swapUsed", v.swapUsed},
         {"swapIns", v.swapIns},
         {"swapOuts", v.swapOuts},
         {"swapInRate", number(v.swapInRate)},
         {"swapOutRate", number(v.swapOutRate)},
         {"pressure", rawValue(v.pressure)},
         {"availablePercent", v.availablePercent}};
}

// Keys stay in the object when a reading is missing: null says that nothing was measured, where 0
// would be a measured idle processor.
void to_json(json& j, const GPUSnapshot& v) {
    j = {{"name", optional(v.name)},
         {"utilization", optional(v.utilization)},
         {"rendererUtilization", optional(v.rendererUtilization)},
         {"tilerUtilization", optional(v.tilerUtilization)},
         {"memoryInUse", optional(v.memoryInUse)},
         {"memoryAllocated", optional(v.memoryAllocated)},
         {"perAppAvailable", v.perAppAvailable}};
}

// The used amount and its fraction are worked out by the record's methods at the moment of
// writing. The fraction passes through number, so a non-finite result is written as null.
void to_json(json& j, const VolumeInfo& v) {
    j = {{"name", v.name},           {"mountPoint", v.mountPoint}, {"fileSystem", v.fileSystem},
         {"total", v.total},         {"available", v.available},   {"isInternal", v.isInternal},
         {"isRoot", v.isRoot},       {"isEjectable", v.isEjectable}, {"used", v.used()},
         {"usedFraction", number(v.usedFraction())}};
}

// Each volume goes through the VolumeInfo overload above, so its computed figures appear here too.
void to_json(json& j, const DiskSnapshot& v) {
    j = {{"readBytesPerSec", number(v.readBytesPerSec)},
         {"writeBytesPerSec", number(v.writeBytesPerSec)},
         {"totalRead", v.totalRead},
         {"totalWritten", v.totalWritten},
         {"volumes", list(v.volumes)}};
}

// The kind is written as the text toString gives, so changing that text changes the JSON.
void to_json(json& j, const InterfaceStats& v) {
    j = {{"name", v.name},
         {"displayName", v.displayName},
         {"kind", toString(v.kind)},
         {"bytesIn", v.bytesIn},
         {"bytesOut", v.bytesOut},
         {"inRate", number(v.inRate)},
         {"outRate", number(v.outRate)},
         {"isUp", v.isUp},
         {"isPrimary", v.isPrimary}};
}

void to_json(json& j, const NetworkSnapshot& v) {
    j = {{"inRate", number(v.inRate)},
         {"outRate", number(v.outRate)},
         {"totalIn", v.totalIn},
         {"totalOut", v.totalOut},
         {"interfaces", list(v.interfaces)}};
}

// Readings a battery may not offer are null under their usual keys, so the object has the same
// keys whether or not a battery is present.
void to_json(json& j, const BatterySnapshot& v) {
    j = {{"isPresent", v.isPresent},
         {"percent", v.percent},
         {"state", toString(v.state)},
         {"onAC", v.onAC},
         {"minutesRemaining", optional(v.minutesRemaining)},
         {"cycleCount", optional(v.cycleCount)},
         {"healthPercent", optional(v.healthPercent)},
         {"healthCondition", optional(v.healthCondition)},
         {"designCapacitymAh", optional(v.designCapacitymAh)},
         {"fullChargeCapacitymAh", optional(v.fullChargeCapacitymAh)},
         {"temperatureC", optional(v.temperatureC)},
         {"voltage", optional(v.voltage)},
         {"amperage", optional(v.amperage)},
         {"batteryPowerW", optional(v.batteryPowerW)},
         {"systemPowerW", optional(v.systemPowerW)},
         {"adapterWatts", optional(v.adapterWatts)}};
}

// Missing speed bounds are null. The result of fraction() is not written; a reader who wants it
// has to derive it from the speed and the two bounds.
void to_json(json& j, const FanReading& v) {
    j = {{"id", v.id}, {"rpm", number(v.rpm)}, {"minRPM", optional(v.minRPM)}, {"maxRPM", optional(v.maxRPM)}};
}

// The group is its display label, such as "CPU (P-cores)", which sensorGroupFromString can turn
// back into the enumeration. Rewording a label in toString therefore changes this output as well.
void to_json(json& j, const SensorReading& v) {
    j = {{"key", v.key}, {"group", toString(v.group)}, {"celsius", number(v.celsius)}};
}

// The state is a number: serious is written as 2 and nominal as 0, while null means that no level
// was measured. Replacing null by 0 would report an unmeasured machine as nominal.
void to_json(json& j, const ThermalSnapshot& v) {
    j = {{"state", v.state ? json(rawValue(*v.state)) : json(nullptr)},
         {"cpuTemperature", optional(v.cpuTemperature)},
         {"cpuHottest", optional(v.cpuHottest)},
         {"gpuTemperature", optional(v.gpuTemperature)},
         {"hottest", optional(v.hottest)},
         {"fans", list(v.fans)},
         {"hasFans", v.hasFans},
         {"systemPowerW", optional(v.systemPowerW)},
         {"sensors", list(v.sensors)}};
}

// Disk rates are plain figures here, but network rates, power and GPU use are optional, so a
// process without such a reading shows null instead of a false zero. The start time goes through
// date for the same reason.
void to_json(json& j, const ProcessSnapshot& v) {
    j = {{"pid", v.pid},
         {"ppid", v.ppid},
         {"responsiblePID", v.responsiblePID},
         {"name", v.name},
         {"path", optional(v.path)},
         {"user", v.user},
         {"uid", v.uid},
         {"startTime", date(v.startTime)},
         {"state", v.state},
         {"threads", optional(v.threads)},
         {"cpu", number(v.cpu)},
         {"memory", v.memory},
         {"memoryIsRSS", v.memoryIsRSS},
         {"diskReadRate", number(v.diskReadRate)},
         {"diskWriteRate", number(v.diskWriteRate)},
         {"diskReadTotal", v.diskReadTotal},
         {"diskWriteTotal", v.diskWriteTotal},
         {"netInRate", optional(v.netInRate)},
         {"netOutRate", optional(v.netOutRate)},
         {"powerW", optional(v.powerW)},
         {"gpu", optional(v.gpu)},
         {"appKey", v.appKey},
         {"projectKey", optional(v.projectKey)},
         {"isRestricted", v.isRestricted},
         {"isDevProcess", v.isDevProcess},
         {"devKind", optional(v.devKind)},
         {"commandLine", optional(v.commandLine)},
         {"cwd", optional(v.cwd)}};
}

// The process ids need no list helper, since the library itself converts a vector of numbers and
// also writes an empty one as [].
void to_json(json& j, const ApplicationSnapshot& v) {
    j = {{"key", v.key},
         {"name", v.name},
         {"bundleID", optional(v.bundleID)},
         {"bundlePath", optional(v.bundlePath)},
         {"pids", v.pids},
         {"cpu", number(v.cpu)},
         {"memory", v.memory},
         {"diskReadRate", number(v.diskReadRate)},
         {"diskWriteRate", number(v.diskWriteRate)},
         {"netInRate", optional(v.netInRate)},
         {"netOutRate", optional(v.netOutRate)},
         {"powerW", optional(v.powerW)},
         {"gpu", optional(v.gpu)},
         {"threads", v.threads},
         {"startTime", date(v.startTime)},
         {"isRunningApp", v.isRunningApp},
         {"isSystem", v.isSystem},
         {"hasRestricted", v.hasRestricted},
         {"mainPID", optional(v.mainPID)}};
}

// The fields go in directly. One added later as a double or an optional should go through number
// or optional, as in the other overloads.
void to_json(json& j, const ListeningPort& v) {
    j = {{"port", v.port}, {"address", v.address}, {"proto", v.proto}, {"pid", v.pid}};
}

void to_json(json& j, const NetworkConnection& v) {
    j = {{"pid", v.pid},
         {"proto", v.proto},
         {"localAddress", v.localAddress},
         {"localPort", v.localPort},
         {"remoteAddress", v.remoteAddress},
         {"remotePort", v.remotePort},
         {"state", v.state}};
}

// Serves both the servers inside a project and the machine-wide devServers list, so a key changed
// here changes in both places.
void to_json(json& j, const DevServer& v) {
    j = {{"pid", v.pid},
         {"name", v.name},
         {"kind", v.kind},
         {"ports", v.ports},
         {"memory", v.memory},
         {"cpu", number(v.cpu)},
         {"uptime", number(v.uptime)},
         {"idleFor", optional(v.idleFor)},
         {"isIdle", v.isIdle},
         {"activity", v.activity},
         {"projectKey", optional(v.projectKey)}};
}

// Network rates are plain doubles in this record, unlike an application's optional ones, so they
// turn null only when they are not finite.
void to_json(json& j, const ProjectSnapshot& v) {
    j = {{"key", v.key},
         {"name", v.name},
         {"rootPath", v.rootPath},
         {"pids", v.pids},
         {"ports", v.ports},
         {"kinds", v.kinds},
         {"cpu", number(v.cpu)},
         {"memory", v.memory},
         {"diskReadRate", number(v.diskReadRate)},
         {"diskWriteRate", number(v.diskWriteRate)},
         {"netInRate", number(v.netInRate)},
         {"netOutRate", number(v.netOutRate)},
         {"servers", list(v.servers)},
         {"oldestStart", date(v.oldestStart)}};
}

// Uptime is optional here, unlike a dev server's, so readers must accept null for it.
void to_json(json& j, const AIWorkload& v) {
    j = {{"pid", v.pid},
         {"runtime", v.runtime},
         {"processName", v.processName},
         {"models", v.models},
         {"modelMemory", optional(v.modelMemory)},
         {"cpu", number(v.cpu)},
         {"gpu", optional(v.gpu)},
         {"memory", v.memory},
         {"ports", v.ports},
         {"uptime", optional(v.uptime)},
         {"projectKey", optional(v.projectKey)}};
}

// The overall charge and the left, right and case charges are independent: any of them can be null
// while the others hold a value.
void to_json(json& j, const BluetoothDevice& v) {
    j = {{"name", v.name},
         {"address", v.address},
         {"kind", v.kind},
         {"connected", v.connected},
         {"battery", optional(v.battery)},
         {"batteryLeft", optional(v.batteryLeft)},
         {"batteryRight", optional(v.batteryRight)},
         {"batteryCase", optional(v.batteryCase)}};
}

void to_json(json& j, const DockerContainer& v) {
    j = {{"id", v.id},         {"name", v.name},   {"image", v.image},
         {"state", v.state},   {"status", v.status}, {"ports", v.ports},
         {"project", optional(v.project)}};
}

// The containers key holds an array even when the list is empty, so an empty list alone doesn't
// say whether Docker answered; reachable and error carry that.
void to_json(json& j, const DockerStatus& v) {
    j = {{"socketPath", optional(v.socketPath)},
         {"reachable", v.reachable},
         {"containers", list(v.containers)},
         {"error", optional(v.error)}};
}

// The outermost record. A null cpu or memory means that its figures could not be read in this
// tick, and processCount likewise separates null from 0. The result of hasMachineReadings() is not
// written, but it can be derived: it is true when neither cpu nor memory is null. The timestamp is
// formatted directly because it is always present, while monotonic stays a plain number, being no
// calendar date.
void to_json(json& j, const SystemSnapshot& v) {
    j = {{"timestamp", ISO8601::format(v.timestamp)},
         {"interval", number(v.interval)},
         {"cpu", optional(v.cpu)},
         {"memory", optional(v.memory)},
         {"gpu", v.gpu},
         {"disk", v.disk},
         {"network", v.network},
         {"battery", v.battery},
         {"thermal", v.thermal},
         {"processes", list(v.processes)},
         {"applications", list(v.applications)},
         {"projects", list(v.projects)},
         {"ports", list(v.ports)},
         {"devServers", list(v.devServers)},
         {"aiWorkloads", list(v.aiWorkloads)},
         {"connections", list(v.connections)},
         {"bluetooth", list(v.bluetooth)},
         {"bluetoothUpdated", date(v.bluetoothUpdated)},
         {"docker", v.docker ? json(*v.docker) : json(nullptr)},
         {"processCount", optional(v.processCount)},
         {"restrictedProcessCount", v.restrictedProcessCount},
         {"otherUsersProcessCount", v.otherUsersProcessCount},
         {"otherUsersRestrictedCount", v.otherUsersRestrictedCount},
         {"systemProcessMetricsIncluded", v.systemProcessMetricsIncluded},
         {"perProcessNetworkAvailable", v.perProcessNetworkAvailable},
         {"macModel", v.macModel},
         {"macModelIdentifier", v.macModelIdentifier},
         {"monotonic", number(v.monotonic)}};
}

} // namespace quillmere
