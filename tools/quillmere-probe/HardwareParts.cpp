/*
 * Adds one reading of the GPU, battery and thermal state to the probe's JSON, taken under a
 * filesystem root the command line can replace.
 */
#include "HardwareParts.h"

#include <string_view>

#include "Collectors/BatteryCollector.h"
#include "Collectors/GPUCollector.h"
#include "Collectors/ThermalCollector.h"
#include "Models/SnapshotJSON.h"

namespace quillmere::probe {

void addHardwareParts(nlohmann::json& out, const FsRoot& root, const std::string& cpuBrand) {
    out["gpu"] = GPUCollector::read(cpuBrand, root);
    out["battery"] = BatteryCollector::read(BatteryCollector::readHealth(root), root);
    ThermalCollector thermal(root);
    out["thermal"] = thermal.read(thermal.currentThermalState());
}

FsRoot rootFromArguments(int argc, char** argv) {
    // Stops one short of the end, so a final "--root" without a directory is ignored.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--root") return FsRoot{argv[i + 1]};
    return {};
}

} // namespace quillmere::probe
