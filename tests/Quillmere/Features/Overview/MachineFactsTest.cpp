/*
 * Checks how machine facts are read from a file tree under a temporary directory, so the host's
 * own files play no part.
 */
#include <gtest/gtest.h>

#include "Features/Overview/MachineFacts.h"
#include "support/TempDir.h"

using namespace quillmere;

TEST(MachineFacts, PortableChassisTypes) {
    for (const char* type : {"8", "9", "10", "14", "30", "31", "32"}) EXPECT_TRUE(MachineFacts::isPortable(type)) << type;
    // The match is exact: "10 " fails, so a raw "10\n" would not match until trimmed.
    for (const char* type : {"3", "4", "13", "35", "", "10 "}) EXPECT_FALSE(MachineFacts::isPortable(type)) << type;
}

TEST(MachineFacts, ReadsTheDistributionAndTheChassis) {
    test::TempDir root;
    // PRETTY_NAME must win over NAME and lose its quotes.
    root.write("etc/os-release", "NAME=\"Fedora Linux\"\nPRETTY_NAME=\"Fedora Linux 40 (Workstation Edition)\"\n"
                                 "LOGO=fedora-logo-icon\n");
    root.write("sys/class/dmi/id/chassis_type", "10\n");
    const auto m = MachineFacts::read(FsRoot{root.path()});
    EXPECT_EQ(m.osName, "Fedora Linux 40 (Workstation Edition)");
    EXPECT_EQ(m.logo, "fedora-logo-icon");
    EXPECT_TRUE(m.portable);

    test::TempDir bare; // no os-release, no DMI (a container, an ARM board)
    const auto b = MachineFacts::read(FsRoot{bare.path()});
    EXPECT_EQ(b.osName, "Linux");
    EXPECT_EQ(b.logo, std::nullopt);
    EXPECT_FALSE(b.portable);
}
