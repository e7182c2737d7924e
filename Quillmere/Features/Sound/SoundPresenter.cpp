/*
 * Converts between the sound server's devices and the rows the page draws, keeping no state:
 * present builds the rows, while merge and withVolume return the device list the next present
 * should get. Volumes are fractions, with 1.0 at the slider's end.
 */
#include "Features/Sound/SoundPresenter.h"

#include <algorithm>
#include <cmath>

#include "Utilities/Formatters.h"

namespace quillmere::SoundPresenter {

int sliderPosition(double volume) {
    // NaN would pass through the clamp and has no integer to round to; infinity also gives 0, not
    // the end. Otherwise 0.4567 becomes 457 and 1.3 becomes 1000.
    if (!std::isfinite(volume)) return 0;
    return static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * kSliderSteps));
}

// The double divisor keeps the fraction: 457 gives 0.457, where integer division would give 0.
double volumeAt(int position) { return std::clamp(position, 0, kSliderSteps) / static_cast<double>(kSliderSteps); }

Row row(const AudioDevice& device) {
    Row r{.id = device.id,
          .name = device.name,
          .symbol = device.isDefault ? "speaker.wave.2.fill" : "speaker",
          .symbolHue = device.isDefault ? Hues::accent : Hue::secondary,
          .isDefault = device.isDefault};
    if (device.volume) {
        // Only the position is clamped: at 1.3 the slider stands at 1000 while the percent is
        // formatted from 1.3.
        r.slider = sliderPosition(*device.volume);
        r.percent = Formatters::percent(*device.volume, 0);
    }
    return r;
}

View present(const std::vector<AudioDevice>& devices) {
    View view{.empty = devices.empty()};
    for (const auto& d : devices) view.rows.push_back(row(d));
    return view;
}

std::vector<AudioDevice> merge(std::vector<AudioDevice> polled, const std::vector<AudioDevice>& shown,
                               std::optional<uint32_t> held) {
    if (!held) return polled;
    auto was = std::find_if(shown.begin(), shown.end(), [&](const AudioDevice& d) { return d.id == *held; });
    auto now = std::find_if(polled.begin(), polled.end(), [&](const AudioDevice& d) { return d.id == *held; });
    // A device that went away under the pointer goes: there is nothing left to set.
    if (was != shown.end() && now != polled.end()) now->volume = was->volume;
    return polled;
}

std::vector<AudioDevice> withVolume(std::vector<AudioDevice> devices, uint32_t id, double volume) {
    for (auto& d : devices)
        if (d.id == id) d.volume = volume;
    return devices;
}

} // namespace quillmere::SoundPresenter
