#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// One audio output (a PulseAudio sink).
struct AudioDevice {
    uint32_t id = 0; // the sink's index
    std::string name;
    bool isDefault = false;
    // 1.0 is the sink's normal full volume; a sink amplified past it reads above 1.0. Absent when
    // the server reports no channel volume.
    std::optional<double> volume;

    bool operator==(const AudioDevice&) const = default;
};

// The outputs and their volume through pactl, which speaks PulseAudio's protocol (pipewire-pulse
// answers it too). Each call blocks while pactl runs, at most kTimeout per run: call it off the
// main thread.
namespace AudioDevices {

inline constexpr const char* kPactl = "/usr/bin/pactl";
inline constexpr double kTimeout = 2;
// The raw volume of 100 %.
inline constexpr double kNormalVolume = 65536;

// The sinks in the server's order; empty without a server, without pactl, or when it fails.
std::vector<AudioDevice> outputs(const std::string& pactl = kPactl);

// The sinks of `pactl -f json list sinks`, the one named `defaultSink` marked. Empty when the
// text is not a JSON list; a sink without an index is skipped.
std::vector<AudioDevice> parse(std::string_view sinksJSON, std::string_view defaultSink);

// Sets every channel of sink `id` to `volume` (1.0 = 100 %). False when pactl refused or could
// not run; nothing runs for a volume that is not a finite number.
bool setVolume(uint32_t id, double volume, const std::string& pactl = kPactl);

} // namespace AudioDevices
} // namespace quillmere
