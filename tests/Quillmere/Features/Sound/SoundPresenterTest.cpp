/*
 * Checks the functions behind the sound page without a page or a server: turning devices into
 * rows, converting between volumes and slider positions, and combining a poll with what is already
 * shown. They take and return plain values, so each check compares a result directly with the
 * expected one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Features/Sound/SoundPresenter.h"

using namespace quillmere;
using namespace quillmere::SoundPresenter;

TEST(SoundPresenter, RowsInTheServersOrder) {
    EXPECT_TRUE(present({}).empty);
    EXPECT_TRUE(present({}).rows.empty());

    // The ids are out of numeric order and the default device is second, so any sorting would
    // show. The name with tags must pass through unchanged, and the device without a volume gets
    // no slider position and an empty percent.
    const std::vector<AudioDevice> devices = {
        {.id = 4, .name = "<b>HDMI</b>", .isDefault = false, .volume = 0.5},
        {.id = 1, .name = "Speakers", .isDefault = true, .volume = 1.5},
        {.id = 9, .name = "Passthrough", .isDefault = false},
    };
    const auto view = present(devices);
    EXPECT_FALSE(view.empty);
    const std::vector<Row> expected = {
        {.id = 4, .name = "<b>HDMI</b>", .symbol = "speaker", .symbolHue = Hue::secondary, .isDefault = false,
         .slider = 500, .percent = "50%"},
        // Amplified: the real percent, the slider at its end.
        {.id = 1, .name = "Speakers", .symbol = "speaker.wave.2.fill", .symbolHue = Hues::accent, .isDefault = true,
         .slider = 1000, .percent = "150%"},
        {.id = 9, .name = "Passthrough", .symbol = "speaker", .symbolHue = Hue::secondary, .isDefault = false,
         .slider = std::nullopt, .percent = ""},
    };
    EXPECT_EQ(view.rows, expected);
}

TEST(SoundPresenter, SliderPositions) {
    struct Case {
        double volume;
        int position;
    };
    // A position is the volume times 1000, rounded and kept within 0 to 1000: 0.0004 gives 0.4 and
    // so 0, while 0.0005 gives 0.5 and so 1. Amplified volumes stop at 1000, and negative or NaN
    // input gives 0.
    for (const auto& c : std::vector<Case>{{0, 0}, {0.5, 500}, {0.0004, 0}, {0.0005, 1}, {1, 1000}, {1.5, 1000},
                                           {-1, 0}, {std::nan(""), 0}})
        EXPECT_EQ(sliderPosition(c.volume), c.position) << c.volume;
    EXPECT_EQ(volumeAt(1000), 1.0);
    EXPECT_EQ(volumeAt(250), 0.25);
    // A position past the end counts as the end, so the slider cannot ask for more than 100 %.
    EXPECT_EQ(volumeAt(1200), 1.0);
    // The row shows a moved slider's value at once, dragging to the end 100 %.
    auto moved = withVolume({{.id = 2, .volume = 0.5}, {.id = 3, .volume = 0.5}}, 2, volumeAt(1000));
    EXPECT_EQ(row(moved[0]).percent, "100%");
    EXPECT_EQ(moved[1].volume, 0.5);
    // An id that is not in the list changes nothing.
    EXPECT_EQ(withVolume(moved, 77, 0.1), moved);
}

TEST(SoundPresenter, AHeldSliderKeepsItsVolumeAgainstPolls) {
    const std::vector<AudioDevice> shown = {{.id = 1, .name = "A", .volume = 0.8}, {.id = 2, .name = "B", .volume = 0.3}};
    const std::vector<AudioDevice> polled = {{.id = 1, .name = "A", .isDefault = true, .volume = 0.4},
                                             {.id = 2, .name = "B", .volume = 0.9},
                                             {.id = 3, .name = "New", .volume = 1.0}};
    // With no slider held the poll wins outright, including the new device and the new default.
    EXPECT_EQ(merge(polled, shown, std::nullopt), polled);
    // Device 1 is held, so it keeps the shown 0.8 over the polled 0.4. Its other fields, and the
    // devices that are not held, come from the poll.
    const auto kept = merge(polled, shown, 1);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].volume, 0.8);
    EXPECT_TRUE(kept[0].isDefault) << "only the volume is held back";
    EXPECT_EQ(kept[1].volume, 0.9);
    // The held device went away: the poll stands.
    EXPECT_EQ(merge({polled[1]}, shown, 1), std::vector<AudioDevice>{polled[1]});
}
