#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DesignSystem/Tone.h"
#include "Platform/Linux/AudioDevices.h"

// The sound page without widgets: one row per output device, in the server's order.
namespace quillmere::SoundPresenter {

inline constexpr std::string_view kSubtitle = "Output devices and their volume. Quillmere never records audio.";
inline constexpr std::string_view kCardTitle = "Output devices";
inline constexpr std::string_view kCardSymbol = "speaker.wave.2";
inline constexpr std::string_view kEmpty = "No output devices found.";
inline constexpr std::string_view kCurrentOutput = "Current output";
inline constexpr std::string_view kNoVolumeControl = "No volume control";
// The slider's steps from silent to full volume.
inline constexpr int kSliderSteps = 1000;

struct Row {
    uint32_t id = 0;
    std::string name; // plain text
    std::string symbol;
    Hue symbolHue = Hue::secondary;
    bool isDefault = false;     // "Current output" follows the name
    std::optional<int> slider;  // position in 0...kSliderSteps; absent: "No volume control"
    std::string percent;        // beside the slider
    bool operator==(const Row&) const = default;
};

struct View {
    std::vector<Row> rows;
    bool empty = true; // "No output devices found."
    bool operator==(const View&) const = default;
};

View present(const std::vector<AudioDevice>& devices);
Row row(const AudioDevice& device);

// A volume as a slider position: above 100 % the slider stays at its end.
int sliderPosition(double volume);
// A slider position as a volume.
double volumeAt(int position);

// A poll's answer as the page should keep it: the row whose slider the user holds keeps the
// volume it shows, so the slider does not jump under the pointer; the rest is the server's.
std::vector<AudioDevice> merge(std::vector<AudioDevice> polled, const std::vector<AudioDevice>& shown,
                               std::optional<uint32_t> held);

// The device list after the slider of `id` moved to `volume`: the row shows it at once. Unknown
// ids change nothing.
std::vector<AudioDevice> withVolume(std::vector<AudioDevice> devices, uint32_t id, double volume);

} // namespace quillmere::SoundPresenter
