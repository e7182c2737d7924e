/*
 * Checks how the GPU snapshot and the GPU time of processes are put together from a file tree: DRM
 * cards in sysfs, an nvidia-smi program, the pci.ids names and the fdinfo of open descriptors.
 * Cases that change nothing read the hardware fixtures in place; the others work on a copy in a
 * temporary directory or build a tiny tree of their own. The parsers for nvidia-smi output,
 * pci.ids and fdinfo are also fed text directly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Collectors/GPUCollector.h"
#include "Platform/Linux/DRMClients.h"
#include "Platform/Linux/NvidiaSMI.h"
#include "Platform/Linux/PCIIDs.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

const std::string kHardware = std::string(QUILLMERE_FIXTURES) + "/hardware";
const std::string kNavi21 = "Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]";

// Symlinks are copied as links, since a card's driver and a process's descriptors are told by
// where their links point. The returned path is valid while dir exists.
std::string copyOf(const test::TempDir& dir, const std::string& fixture) {
    std::filesystem::copy(kHardware + "/" + fixture, dir.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    return dir.path();
}

// A stand-in nvidia-smi under the tree's /usr/bin that prints the given lines.
void fakeNvidiaSMI(const test::TempDir& dir, const std::string& output) {
    // The quoted END keeps the shell from expanding the text. The output has to end in a newline,
    // or the closing END would not stand on a line of its own.
    auto path = dir.write("usr/bin/nvidia-smi", "#!/bin/sh\ncat <<'END'\n" + output + "END\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

} // namespace

TEST(GPUCollector, DesktopWithAmdgpu) {
    auto s = GPUCollector::read(FsRoot{kHardware + "/desktop"});
    // The whole snapshot is compared, so a figure that turns up in a field left out here fails the
    // test as well.
    const GPUSnapshot expected{.name = kNavi21,
                               .utilization = 0.37,
                               .memoryInUse = 2147483648ull,
                               .perAppAvailable = true};
    EXPECT_EQ(s, expected) << "renderer, tiler and allocated memory are not exposed";
}

// Without figures the first card still names the GPU; without any card there is no name, rather
// than the processor's standing in for a graphics chip.
TEST(GPUCollector, NamesWithoutFigures) {
    // The name, the utilization and the per-process support are found independently: the Intel
    // laptop has a name and per-client time but no utilization.
    struct Case { std::string tree; std::optional<std::string> name; std::optional<double> utilization; bool perApp; };
    const std::vector<Case> cases{
        {"server", std::nullopt, std::nullopt, false},
        {"laptop", std::nullopt, std::nullopt, false},
        {"intel-laptop", "Intel Corporation Alder Lake-P GT2 [Iris Xe Graphics]", std::nullopt, true},
        {"desktop", kNavi21, 0.37, true},
    };
    for (const auto& c : cases) {
        const auto s = GPUCollector::read(FsRoot{kHardware + "/" + c.tree});
        EXPECT_EQ(s.name, c.name) << c.tree;
        EXPECT_EQ(s.utilization, c.utilization) << c.tree;
        EXPECT_EQ(s.perAppAvailable, c.perApp) << c.tree << ": i915 publishes per-client time";
    }
    EXPECT_TRUE(GPUCollector::perProcessGPUTime(FsRoot{kHardware + "/server"}).empty());

    // A card known neither to pci.ids nor by its driver is still a card.
    test::TempDir dir;
    // A vendor number without a driver link or a pci.ids file is the least a card can have here;
    // the generic name is the last resort.
    dir.write("sys/class/drm/card0/device/vendor", "0x1234\n");
    EXPECT_EQ(GPUCollector::read(FsRoot{dir.path()}).name, "GPU");
}

TEST(GPUCollector, ChoosesTheBusiestAccelerator) {
    // Percentages become fractions and MiB become bytes: "80, 1024" gives 0.8 and 1,073,741,824.
    // The AMD card of the fixture stands at 0.37, so 12 loses to it, 80 beats it and 37 ties,
    // where the card found first stays. Name and memory must come from the same card as the
    // utilization.
    struct Case {
        std::string name, nvidia;
        bool withAmd;
        std::optional<std::string> expectedName;
        std::optional<double> utilization;
        std::optional<uint64_t> memory;
    };
    const std::vector<Case> cases = {
        {"amdgpu busier", "NVIDIA GeForce RTX 3080, 12, 1024\n", true, kNavi21, 0.37, 2147483648ull},
        {"nvidia busier", "NVIDIA GeForce RTX 3080, 80, 1024\n", true, "NVIDIA GeForce RTX 3080", 0.8, 1073741824ull},
        {"a tie keeps the first", "NVIDIA GeForce RTX 3080, 37, 512\n", true, kNavi21, 0.37, 2147483648ull},
        {"unsupported figures", "NVIDIA T400, [N/A], [N/A]\n", false, "NVIDIA T400", std::nullopt, std::nullopt},
        {"0 % then 12 %", "GPU A, 0, 1\nGPU B, 12, 2\n", false, "GPU B", 0.12, 2097152ull},
        {"12 % twice", "GPU A, 12, 1\nGPU B, 12, 2\n", false, "GPU A", 0.12, 1048576ull},
        {"driver not loaded", "NVIDIA-SMI has failed because it couldn't communicate with the NVIDIA driver.\n", false,
         std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        // Without the copy the tree holds nothing but the nvidia-smi script, so the result can
        // come from nowhere else.
        if (c.withAmd) copyOf(dir, "desktop");
        fakeNvidiaSMI(dir, c.nvidia);
        auto s = GPUCollector::read(FsRoot{dir.path()});
        EXPECT_EQ(s.name, c.expectedName) << c.name;
        EXPECT_EQ(s.utilization, c.utilization) << c.name;
        EXPECT_EQ(s.memoryInUse, c.memory) << c.name;
        EXPECT_EQ(s.perAppAvailable, c.withAmd) << c.name << ": NVIDIA's driver has no per-client time";
    }
}

TEST(GPUCollector, CardNamesAndSleepingCards) {
    test::TempDir dir;
    // The copy comes first: the writes below replace files in it, and copying onto existing files
    // without an overwrite option throws.
    auto root = copyOf(dir, "desktop");
    dir.write("sys/class/drm/card0/device/power/runtime_status", "suspended\n");
    // A reader that asked the suspended card anyway would report 0.99 instead of 0.
    dir.write("sys/class/drm/card0/device/gpu_busy_percent", "99\n");
    auto s = GPUCollector::read(FsRoot{root});
    EXPECT_EQ(s.name, kNavi21);
    EXPECT_EQ(s.utilization, 0.0) << "a suspended card is idle and is not woken to ask";
    EXPECT_FALSE(s.memoryInUse);

    dir.write("sys/class/drm/card0/device/power/runtime_status", "active\n");
    dir.write("sys/class/drm/card0/device/device", "0x9999\n");
    EXPECT_EQ(GPUCollector::read(FsRoot{root}).name, "amdgpu") << "unlisted device: the driver's name";
}

TEST(NvidiaSMI, Parse) {
    // A name may contain commas, so the two figures are the last two fields: "Quadro, Special
    // Edition" keeps its comma, and 0.5 MiB gives 524,288 bytes. A bracketed "not supported"
    // leaves that one figure empty and keeps the card, while a line with a plain word in place of
    // a number is dropped, as are blank lines and messages.
    auto gpus = NvidiaSMI::parse("NVIDIA GeForce RTX 4090, 3, 24017\n"
                                 "Quadro, Special Edition, 100, 0.5\n"
                                 "\n"
                                 "Tesla T4, [Not Supported], 15\n"
                                 "garbage, x, 1\n"
                                 "No devices were found\n");
    EXPECT_EQ(gpus, (std::vector<NvidiaGPU>{
                        {.name = "NVIDIA GeForce RTX 4090", .utilizationPercent = 3, .memoryUsed = 24017ull * 1048576},
                        {.name = "Quadro, Special Edition", .utilizationPercent = 100, .memoryUsed = 524288},
                        {.name = "Tesla T4", .utilizationPercent = std::nullopt, .memoryUsed = 15ull * 1048576}}));
}

TEST(PCIIDs, Lookup) {
    // The depth of the tabs carries the meaning: none for a vendor, one for a device, two for a
    // subsystem. The subsystem line "10de 73bf" looks like a vendor and device pair, yet 10de:73bf
    // must find nothing. 1002:2206 finds nothing either, because the search has to stop where the
    // next vendor begins.
    const std::string text = "# comment\n"
                             "1002  AMD\n\t1234  Other\n\t\t10de 73bf  Subsystem, not a device\n\t73bf  Navi 21\n"
                             "10de  NVIDIA\n\t2206  GA102\n"
                             "C 03  Display controller\n\t00  VGA compatible controller\n";
    struct Case { uint16_t vendor, device; std::optional<std::string> name; };
    for (const auto& c : std::vector<Case>{{0x1002, 0x73bf, "AMD Navi 21"},
                                           {0x10de, 0x2206, "NVIDIA GA102"},
                                           {0x10de, 0x73bf, std::nullopt},
                                           {0x1002, 0x2206, std::nullopt},
                                           {0x8086, 0x0001, std::nullopt}})
        EXPECT_EQ(PCIIDs::lookup(text, c.vendor, c.device), c.name) << std::hex << c.vendor << ":" << c.device;
    EXPECT_EQ(PCIIDs::name(0x1002, 0x73bf, FsRoot{kHardware + "/desktop"}), kNavi21);
    EXPECT_FALSE(PCIIDs::name(0x1002, 0x73bf, FsRoot{kHardware + "/laptop"}));
}

TEST(DRMClients, EachClientCountsOnce) {
    // pid 1200 holds client 17 twice (dup) plus client 18; pid 1300, forked from it, shares
    // client 17 and has its own Intel client (engine capacity and cycle lines are no time);
    // pid 1400's fdinfo cannot be read; fds on /dev/null and sockets are not GPU clients.
    auto times = GPUCollector::perProcessGPUTime(FsRoot{kHardware + "/desktop"});
    // The shared client 17 is credited to pid 1200 alone, which comes to 1,750,000,100 ns; pid
    // 1300 keeps the 5,700 ns of its own client. Pid 1400 has no entry at all, not one of 0.
    EXPECT_EQ(times, (std::unordered_map<int32_t, uint64_t>{{1200, 1'500'000'000 + 250'000'000 + 100},
                                                            {1300, 5000 + 700}}));

    // The same clients behind a card whose driver publishes no per-client time (NVIDIA's): the
    // descriptors are never scanned.
    test::TempDir nvidia;
    copyOf(nvidia, "desktop");
    // This removes the link itself and not the driver directory behind it; the new link could not
    // be created while the old one was there.
    std::filesystem::remove(nvidia / "sys/class/drm/card0/device/driver");
    std::filesystem::create_directory_symlink("../../../../bus/pci/drivers/nvidia",
                                              nvidia / "sys/class/drm/card0/device/driver");
    // The two checks belong together: the collector returns nothing although a direct scan finds
    // clients, so the empty result comes from the driver and not from an empty tree.
    EXPECT_TRUE(GPUCollector::perProcessGPUTime(FsRoot{nvidia.path()}).empty());
    EXPECT_FALSE(DRMClients::gpuTime(FsRoot{nvidia.path()}).empty()) << "the clients are there to be read";

    // The capacity line shares the drm-engine- prefix but is no time, and "bad" is not a number,
    // so the sum stays at 10 and not 14.
    auto usage = DRMClients::parseFdinfo("drm-client-id:\t42\ndrm-pdev:\t0000:03:00.0\n"
                                         "drm-engine-gfx:\t10 ns\ndrm-engine-capacity-gfx:\t4\ndrm-engine-dec:\tbad\n");
    EXPECT_EQ(usage.clientId, 42u);
    EXPECT_EQ(usage.pdev, "0000:03:00.0");
    EXPECT_EQ(usage.engineNanoseconds, 10u);
}
