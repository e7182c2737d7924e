/*
 * Finds out fixed facts about the machine by asking several sources in turn and falling back when
 * one has no answer. Each cached accessor calls its read… counterpart once, with the default root,
 * and holds the value in a function-local static, so even a fallback answer stays until the
 * program ends. The readers keep no state between calls.
 */
#include "Platform/HostInfo.h"

#include <unistd.h>

#include "Platform/IORegistry.h"
#include "Platform/Linux/CPUInfo.h"
#include "Platform/Linux/CPUTopology.h"
#include "Platform/Linux/DMI.h"
#include "Platform/Linux/MemInfo.h"

namespace quillmere::HostInfo {

namespace {

int64_t onlineProcessors(const FsRoot& root) {
    // The count found under root wins. sysconf asks the running system whatever the root is, and a
    // failure there counts as one processor.
    if (auto count = CPUTopology::onlineCount(root)) return *count;
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int64_t>(n) : 1;
}

} // namespace

uint64_t pageSize() {
    static const uint64_t value = [] {
        long size = ::sysconf(_SC_PAGESIZE);
        // Zero means the size is unknown, so check before dividing by it.
        return size > 0 ? static_cast<uint64_t>(size) : uint64_t{0};
    }();
    return value;
}

uint64_t physicalMemory() {
    static const uint64_t value = [] {
        if (auto total = readPhysicalMemory()) return *total;
        // Reached only without MemTotal. For example, 4194304 pages of 4096 bytes make 17179869184
        // bytes, and an unknown page size makes the product 0.
        long pages = ::sysconf(_SC_PHYS_PAGES);
        return pages > 0 ? static_cast<uint64_t>(pages) * pageSize() : uint64_t{0};
    }();
    return value;
}

const std::string& cpuBrand() {
    static const std::string value = readCPUBrand();
    return value;
}

const std::string& modelIdentifier() {
    static const std::string value = readModelIdentifier();
    return value;
}

const std::string& marketingName() {
    static const std::string value = readMarketingName();
    return value;
}

CoreLayout coreLayout() {
    static const CoreLayout value = readCoreLayout();
    return value;
}

const CoreKinds& coreKinds() {
    static const CoreKinds value = readCoreKinds();
    return value;
}

std::optional<uint64_t> readPhysicalMemory(const FsRoot& root) {
    auto info = MemInfo::read(root);
    if (!info) return std::nullopt;
    return info->bytes("MemTotal");
}

std::string readCPUBrand(const FsRoot& root) { return CPUInfo::readBrand(root).value_or("CPU"); }

std::string readModelIdentifier(const FsRoot& root) {
    if (auto name = DMI::field("product_name", root)) return *name;
    // A model file that starts with a NUL decodes to an empty string, which must not hide the
    // final fallback.
    if (auto model = IORegistry::productName(root); model && !model->empty()) return *model;
    return "Computer";
}

std::string readMarketingName(const FsRoot& root) {
    if (auto model = IORegistry::productName(root); model && !DMI::isPlaceholder(*model)) return *model;
    // An absent vendor compares unequal, so it skips this branch.
    if (DMI::field("sys_vendor", root) == "LENOVO")
        if (auto version = DMI::field("product_version", root); version && !DMI::isPlaceholder(*version))
            return *version;
    if (auto name = DMI::field("product_name", root); name && !DMI::isPlaceholder(*name)) return *name;
    return readModelIdentifier(root);
}

CoreLayout readCoreLayout(const FsRoot& root) {
    const int64_t logical = onlineProcessors(root);
    if (auto t = CPUTopology::tiers(root))
        return CoreLayout{.performance = static_cast<int64_t>(t->performance.size()),
                          .efficiency = static_cast<int64_t>(t->efficiency.size()),
                          .logical = logical};
    // Without tiers every processor counts as a performance core: 8 online give 8, 0 and 8.
    return CoreLayout{.performance = logical, .efficiency = 0, .logical = logical};
}

CoreKinds readCoreKinds(const FsRoot& root) {
    CoreKinds kinds;
    // Without tiers the map stays empty, so a lookup must cope with a missing index.
    if (auto t = CPUTopology::tiers(root)) {
        for (auto cpu : t->performance) kinds[cpu] = CoreLoad::Kind::performance;
        // A processor listed under both keeps the later kind, as a repeated index would.
        for (auto cpu : t->efficiency) kinds[cpu] = CoreLoad::Kind::efficiency;
    }
    return kinds;
}

} // namespace quillmere::HostInfo
