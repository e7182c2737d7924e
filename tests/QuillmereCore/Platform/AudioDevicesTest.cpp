#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "Platform/Linux/AudioDevices.h"
#include "Platform/Linux/FileRead.h"
#include "support/PulseAudioServer.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

const std::string kSinks = std::string(QUILLMERE_FIXTURES) + "/audio/pactl-sinks.json";

// A stand-in pactl that appends its arguments to a log and then runs the body.
std::string fakePactl(const test::TempDir& dir, const std::string& body) {
    auto path = dir.write("bin/pactl", "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/calls\"\n" + body + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

} // namespace

TEST(AudioDevices, ParsesTheSinksOfPactl) {
    const auto devices =
        AudioDevices::parse(FileRead::file(kSinks).value_or(""), "bluez_output.AC_80_0A_11_22_33.1");
    const std::vector<AudioDevice> expected = {
        // Amplified past 100 %: the real level, not clamped.
        {.id = 0, .name = "Built-in Audio Analog Stereo", .isDefault = false, .volume = 1.5},
        // Channels set apart: their mean.
        {.id = 3, .name = "Studio Headphones", .isDefault = true, .volume = 0.375},
        // Mono; no description.
        {.id = 4, .name = "Device 4", .isDefault = false, .volume = 6554 / 65536.0},
        // No volume member, then channels of the wrong types: no volume, and a description that
        // is not text counts as none.
        {.id = 5, .name = "Device 5", .isDefault = false, .volume = std::nullopt},
        {.id = 6, .name = "Device 6", .isDefault = false, .volume = std::nullopt},
    };
    EXPECT_EQ(devices, expected);

    // Without a default sink nothing is marked.
    for (const auto& d : AudioDevices::parse(FileRead::file(kSinks).value_or(""), "")) EXPECT_FALSE(d.isDefault);

    for (const char* junk : {"", "null", "{}", R"({"index":0})", "[1, 2", "Connection failure: Connection refused"})
        EXPECT_TRUE(AudioDevices::parse(junk, "").empty()) << junk;
    EXPECT_TRUE(AudioDevices::parse("[]", "x").empty());
}

TEST(AudioDevices, RunsPactlWithArgumentVectors) {
    test::TempDir dir;
    const std::string listing = "cat '" + kSinks + "'";
    auto pactl = fakePactl(dir, "case \"$1\" in -f) " + listing +
                                    " ;; get-default-sink) echo alsa_output.pci-0000_00_1f.3.analog-stereo ;; esac");
    auto devices = AudioDevices::outputs(pactl);
    ASSERT_EQ(devices.size(), 5u);
    EXPECT_TRUE(devices[0].isDefault) << "the line break after the default's name is not part of it";
    EXPECT_EQ(FileRead::file(dir / "bin/calls"), "-f json list sinks\nget-default-sink\n");

    // The default cannot be told (an older pactl without get-default-sink): the list stands.
    pactl = fakePactl(dir, "case \"$1\" in -f) " + listing + " ;; *) echo 'No valid command' >&2; exit 1 ;; esac");
    devices = AudioDevices::outputs(pactl);
    ASSERT_EQ(devices.size(), 5u);
    EXPECT_FALSE(devices[0].isDefault);

    // No server: pactl prints nothing on its standard output and fails. No pactl: nothing runs.
    EXPECT_TRUE(AudioDevices::outputs(fakePactl(dir, "echo 'Connection failure' >&2; exit 1")).empty());
    EXPECT_TRUE(AudioDevices::outputs(fakePactl(dir, listing + "; exit 1")).empty());
    EXPECT_TRUE(AudioDevices::outputs(dir / "bin/missing").empty());

    std::filesystem::remove(dir / "bin/calls");
    pactl = fakePactl(dir, "");
    struct Case {
        double volume;
        std::string raw; // absent from the log: nothing ran
    };
    for (const auto& c : std::vector<Case>{{0.5, "32768"}, {0.123456, "8091"}, {1.5, "98304"}, {-0.2, "0"},
                                           {std::nan(""), ""}, {HUGE_VAL, ""}})
        EXPECT_EQ(AudioDevices::setVolume(7, c.volume, pactl), !c.raw.empty()) << c.volume;
    EXPECT_EQ(FileRead::file(dir / "bin/calls"),
              "set-sink-volume 7 32768\nset-sink-volume 7 8091\nset-sink-volume 7 98304\nset-sink-volume 7 0\n");
    EXPECT_FALSE(AudioDevices::setVolume(7, 0.5, fakePactl(dir, "exit 1")));
}

// The real server: two null sinks, one of them the default.
TEST(AudioDevices, ReadsAndSetsARealServer) {
    test::PulseAudioServer server({{.name = "desk", .description = "Desk Speakers"}, {.name = "hdmi", .channels = 1}},
                                  "hdmi");
    if (!server.problem().empty()) GTEST_SKIP() << server.problem();

    auto devices = AudioDevices::outputs(server.pactl());
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "Desk Speakers");
    EXPECT_FALSE(devices[0].isDefault);
    EXPECT_EQ(devices[0].volume, 1.0);
    // A null sink without a description gets one from the server; the default moved to it.
    EXPECT_TRUE(devices[1].isDefault);
    EXPECT_EQ(devices[1].volume, 1.0);

    EXPECT_TRUE(AudioDevices::setVolume(devices[0].id, 1.5, server.pactl()));
    EXPECT_TRUE(AudioDevices::setVolume(devices[1].id, 0.25, server.pactl()));
    EXPECT_NE(server.ask({"get-sink-volume", "desk"}).find("98304 / 150%"), std::string::npos)
        << server.ask({"get-sink-volume", "desk"});
    devices = AudioDevices::outputs(server.pactl());
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].volume, 1.5);
    EXPECT_EQ(devices[1].volume, 0.25);
    // No such sink: the server refuses.
    EXPECT_FALSE(AudioDevices::setVolume(devices[1].id + 100, 0.5, server.pactl()));

    // A new default set from outside moves the mark.
    server.ask({"set-default-sink", "desk"});
    devices = AudioDevices::outputs(server.pactl());
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_TRUE(devices[0].isDefault);
    EXPECT_FALSE(devices[1].isDefault);

    server.stop();
    EXPECT_TRUE(AudioDevices::outputs(server.pactl()).empty());
}
