#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Models/CPUSnapshot.h"
#include "Platform/Linux/FsRoot.h"

namespace quillmere {

struct CoreLayout {
    int64_t performance = 0;
    int64_t efficiency = 0;
    int64_t logical = 0;

    bool operator==(const CoreLayout&) const = default;
};

// Logical processor index → the kind of core it runs on.
using CoreKinds = std::map<int64_t, CoreLoad::Kind>;

// Facts about this machine that do not change while the program runs. Each accessor computes
// its value on first use (thread-safe) and keeps it; the read… functions compute it afresh for
// the tree under root, so tests can run them on fixtures.
namespace HostInfo {

uint64_t pageSize();
uint64_t physicalMemory();
const std::string& cpuBrand();
const std::string& modelIdentifier();
const std::string& marketingName();
CoreLayout coreLayout();
const CoreKinds& coreKinds();

// MemTotal; absent when /proc/meminfo cannot be read.
std::optional<uint64_t> readPhysicalMemory(const FsRoot& root = {});
// "CPU" when the processor names itself nowhere.
std::string readCPUBrand(const FsRoot& root = {});
// DMI product name, else the device-tree model, else "Computer".
std::string readModelIdentifier(const FsRoot& root = {});
// The device-tree model, else DMI's product version on Lenovo machines (which keep the name
// there), else DMI's product name; placeholders skipped; else the model identifier.
std::string readMarketingName(const FsRoot& root = {});
CoreLayout readCoreLayout(const FsRoot& root = {});
CoreKinds readCoreKinds(const FsRoot& root = {});

} // namespace HostInfo
} // namespace quillmere
