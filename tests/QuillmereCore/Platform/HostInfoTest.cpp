/*
 * Checks how hardware facts and kernel tunables are read out of a Linux file tree. Most tests hand
 * the readers an FsRoot, either a fixture tree or a temp folder filled on the spot, so the
 * expected values are fixed by the files and not by the machine. A few leave the root out and
 * compare the result with what the running system reports, for instance through sysconf. The
 * parsers for CPU lists and device tree names also get raw strings directly. Each test builds its
 * own root, so the order in which they run does not matter.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "Platform/HostInfo.h"
#include "Platform/IORegistry.h"
#include "Platform/Linux/CPUTopology.h"
#include "Platform/Linux/MemInfo.h"
#include "Platform/Sysctl.h"
#include "Utilities/Formatters.h"
#include "support/TempDir.h"

using namespace quillmere;
using Kind = CoreLoad::Kind;

namespace {
// QUILLMERE_FIXTURES has to be defined by the build as the fixture folder's path. Nothing here
// checks that the named machine folder exists, so a misspelt name shows up only as wrong values in
// the expectations.
FsRoot fixture(const std::string& name) { return FsRoot{std::string(QUILLMERE_FIXTURES) + "/machine/" + name}; }
} // namespace

TEST(HostInfo, IntelHybridMachine) {
    const auto root = fixture("hybrid");
    EXPECT_EQ(HostInfo::readCoreLayout(root), (CoreLayout{.performance = 2, .efficiency = 2, .logical = 4}));
    // Kinds are keyed by logical CPU number. Here the performance cores come first, while the ARM
    // fixture has them last, so a reader that inferred the kind from the numbering would fail one
    // of the two.
    EXPECT_EQ(HostInfo::readCoreKinds(root),
              (CoreKinds{{0, Kind::performance}, {1, Kind::performance}, {2, Kind::efficiency}, {3, Kind::efficiency}}));
    EXPECT_EQ(HostInfo::readCPUBrand(root), "13th Gen Intel(R) Core(TM) i7-1365U") << "blank runs collapse";
    EXPECT_EQ(HostInfo::readModelIdentifier(root), "21AH00ABUS");
    EXPECT_EQ(HostInfo::readMarketingName(root), "ThinkPad X1 Carbon Gen 11") << "Lenovo keeps the name in the version";
}

TEST(HostInfo, PlainMachineWithEqualCapacities) {
    const auto root = fixture("plain");
    EXPECT_EQ(HostInfo::readCoreLayout(root), (CoreLayout{.performance = 2, .efficiency = 0, .logical = 2}));
    // An empty map means that no kinds are told apart, not that there are no cores: the layout
    // above still counts both, as performance cores.
    EXPECT_TRUE(HostInfo::readCoreKinds(root).empty());
    EXPECT_EQ(HostInfo::readCPUBrand(root), "AMD Ryzen 7 5800X 8-Core Processor");
    EXPECT_EQ(HostInfo::readMarketingName(root), "X570 Steel Legend");
}

TEST(HostInfo, ArmBigLittleWithDeviceTree) {
    const auto root = fixture("arm");
    EXPECT_EQ(HostInfo::readCoreLayout(root), (CoreLayout{.performance = 2, .efficiency = 2, .logical = 4}));
    EXPECT_EQ(HostInfo::readCoreKinds(root),
              (CoreKinds{{0, Kind::efficiency}, {1, Kind::efficiency}, {2, Kind::performance}, {3, Kind::performance}}));
    EXPECT_EQ(HostInfo::readCPUBrand(root), "Rockchip RK3399") << "no model name: the Hardware line";
    // The comparison covers the string's whole length, so a NUL left at the end would fail it even
    // though both values print alike.
    EXPECT_EQ(HostInfo::readModelIdentifier(root), "Pine64 RockPro64 v2.1") << "without its NUL";
    EXPECT_EQ(HostInfo::readMarketingName(root), "Pine64 RockPro64 v2.1");
}

TEST(HostInfo, FallbacksWhenNothingIsReadable) {
    test::TempDir empty;
    FsRoot root{empty.path()};
    EXPECT_EQ(HostInfo::readCPUBrand(root), "CPU");
    EXPECT_EQ(HostInfo::readModelIdentifier(root), "Computer");
    EXPECT_EQ(HostInfo::readMarketingName(root), "Computer");
    EXPECT_FALSE(HostInfo::readPhysicalMemory(root));
    const auto layout = HostInfo::readCoreLayout(root);
    // This fallback ignores the root and asks the running system, so the expected count has to
    // come from sysconf and cannot be a constant.
    EXPECT_EQ(layout.logical, sysconf(_SC_NPROCESSORS_ONLN)) << "the process's own count";
    EXPECT_EQ(layout.performance, layout.logical);
    EXPECT_EQ(layout.efficiency, 0);
}

TEST(HostInfo, MarketingNameSkipsPlaceholders) {
    test::TempDir dir;
    dir.write("sys/class/dmi/id/sys_vendor", "LENOVO\n");
    dir.write("sys/class/dmi/id/product_version", "Default string\n");
    dir.write("sys/class/dmi/id/product_name", "To Be Filled By O.E.M.\n");
    // The explicit length keeps the leading NUL; built from the literal alone, the string would
    // end before it.
    dir.write("sys/firmware/devicetree/base/model", std::string("\0junk", 5));
    FsRoot root{dir.path()};
    // Nothing better than the identifier, placeholder or not.
    EXPECT_EQ(HostInfo::readMarketingName(root), "To Be Filled By O.E.M.");
    // The same root is read again after the file changes, so a name cached from the first call
    // would fail here.
    dir.write("sys/class/dmi/id/product_name", "OptiPlex 7090\n");
    EXPECT_EQ(HostInfo::readMarketingName(root), "OptiPlex 7090");
}

TEST(HostInfo, HybridPartWithUnreadableListsCountsNoCores) {
    test::TempDir dir;
    // The folder alone marks the CPU as hybrid, but no list inside it says which cores are which.
    // The six online processors are still counted as logical, and none is passed off as a
    // performance core.
    dir.mkdir("sys/devices/cpu_core");
    dir.write("sys/devices/system/cpu/online", "0-5\n");
    EXPECT_EQ(HostInfo::readCoreLayout(FsRoot{dir.path()}), (CoreLayout{.performance = 0, .efficiency = 0, .logical = 6}));
}

TEST(HostInfo, ThisMachine) {
    auto info = MemInfo::read();
    ASSERT_TRUE(info);
    EXPECT_EQ(HostInfo::physicalMemory(), info->bytes("MemTotal"));
    EXPECT_EQ(HostInfo::pageSize(), static_cast<uint64_t>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(Formatters::logicalCores(), HostInfo::coreLayout().logical);
    EXPECT_GT(HostInfo::coreLayout().logical, 0);
    EXPECT_FALSE(HostInfo::cpuBrand().empty());
}

TEST(CPUTopology, ParsesCPULists) {
    using List = std::vector<int64_t>;
    struct Case { std::string text; std::optional<List> expected; };
    // The numbers come out ascending whatever the order of the text: "5,1-2" gives 1, 2, 5. A
    // reversed range makes the whole text invalid.
    for (const auto& c : std::vector<Case>{{"0-3", List{0, 1, 2, 3}},
                                           {"0-1,8,10-11\n", List{0, 1, 8, 10, 11}},
                                           {"5,1-2", List{1, 2, 5}},
                                           {"", List{}},
                                           {"3-1", std::nullopt},
                                           {"0-99999999", std::nullopt},
                                           {"a-b", std::nullopt}})
        EXPECT_EQ(CPUTopology::parseList(c.text), c.expected) << c.text;

    // Ranges naming more processors than can exist are refused before they are expanded: 8 KB
    // of these would make 65 million entries.
    std::string repeated;
    while (repeated.size() < 8192) repeated += "0-65535,";
    EXPECT_EQ(CPUTopology::parseList(repeated), std::nullopt);
    // The bound is on how many entries the text names, repeats included: "0-3" names four and
    // fits, "0-3,2" names five and does not.
    EXPECT_EQ(CPUTopology::parseList("0-3", 4), (List{0, 1, 2, 3}));
    EXPECT_EQ(CPUTopology::parseList("0-3,2", 4), std::nullopt);

    // The machine's own "possible" list is the bound for the others.
    test::TempDir root;
    root.write("sys/devices/system/cpu/possible", "0-3\n");
    root.write("sys/devices/system/cpu/online", "0-7\n");
    // Eight processors online against four possible gives no count at all, not one cut down to
    // four.
    EXPECT_EQ(CPUTopology::onlineCount(FsRoot{root.path()}), std::nullopt);
    root.write("sys/devices/system/cpu/online", "0-2\n");
    EXPECT_EQ(CPUTopology::onlineCount(FsRoot{root.path()}), 3);
}

TEST(IORegistry, ProductNameBytes) {
    struct Case { std::string bytes; std::string expected; };
    // Text ends at the first NUL, and the lengths are spelled out so that the literals keep
    // theirs. Each bad sequence becomes U+FFFD (EF BF BD): E2 82 is one unfinished character and
    // gives one, while C0 can start no character, so C0 AF gives two. The last literals are split
    // because "\x82B" would read B as another hex digit.
    for (const auto& c : std::vector<Case>{{std::string("Board X\0\0\0", 10), "Board X"},
                                           {std::string("\0Board", 6), ""},
                                           {"No NUL", "No NUL"},
                                           {"Caf\xC3\xA9", "Caf\xC3\xA9"},
                                           {"Bad\xFFName", "Bad\xEF\xBF\xBDName"},
                                           // A cut sequence is one bad sequence, not one per byte.
                                           {"Cut\xE2\x82", "Cut\xEF\xBF\xBD"},
                                           {"A\xE2\x82" "B\xC0\xAF", "A\xEF\xBF\xBD" "B\xEF\xBF\xBD\xEF\xBF\xBD"}})
        EXPECT_EQ(IORegistry::decodeProductName(c.bytes), c.expected);
    test::TempDir none;
    EXPECT_FALSE(IORegistry::productName(FsRoot{none.path()})) << "no device tree";
}

TEST(Sysctl, TunablesByName) {
    test::TempDir dir;
    dir.write("proc/sys/kernel/pid_max", "4194304\n");
    dir.write("proc/sys/kernel/ostype", "Linux\n");
    dir.write("proc/sys/kernel/printk", "4\t4\t1\t7\n");
    dir.write("proc/sys/vm/negative", "-2147483648\n");
    // This lies outside proc/sys, exactly where "kernel/../../secret" would lead. Since the file
    // exists, a refusal below must come from the name's form and not from a missing file.
    dir.write("proc/secret", "42\n");
    FsRoot root{dir.path()};
    EXPECT_EQ(Sysctl::integer("kernel.pid_max", root), 4194304);
    EXPECT_EQ(Sysctl::integer("vm.negative", root), -2147483648LL);
    EXPECT_EQ(Sysctl::string("kernel.ostype", root), "Linux");
    EXPECT_FALSE(Sysctl::integer("kernel.printk", root)) << "several numbers are not one integer";
    EXPECT_FALSE(Sysctl::integer("kernel.ostype", root));
    EXPECT_FALSE(Sysctl::integer("kernel.missing", root));
    // Read as strings, so that a failed number conversion cannot be what makes these come back
    // absent.
    for (std::string_view unsafe : {"", ".secret", "..secret", "kernel/../../secret", "kernel.", "kernel..pid_max"})
        EXPECT_FALSE(Sysctl::string(unsafe, root)) << unsafe;
    EXPECT_TRUE(Sysctl::integer("kernel.pid_max")) << "this machine";
}

TEST(Sysctl, SwapAndUptime) {
    test::TempDir dir;
    dir.write("proc/meminfo", "MemTotal: 100 kB\nSwapTotal: 2048 kB\nSwapFree: 512 kB\n");
    dir.write("proc/uptime", "350.75 1000.00\n");
    FsRoot root{dir.path()};
    // The file counts in units of 1024 bytes: 2048 kB is 2097152 and 512 kB is 524288; used is the
    // difference, 1572864.
    EXPECT_EQ(Sysctl::swapUsage(root), (Sysctl::SwapUsage{.total = 2097152, .available = 524288, .used = 1572864}));
    EXPECT_EQ(Sysctl::uptime(root), 350.75);
    // Boot time is not worked out from the uptime, which is readable here.
    EXPECT_FALSE(Sysctl::bootTime(root)) << "no /proc/stat";
}
