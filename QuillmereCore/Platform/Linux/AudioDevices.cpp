/*
 * Lists audio outputs and sets their volume by running pactl. A listing takes two runs, one for
 * the sinks and one for the default's name, and parse joins them; each run has its own time limit.
 * Failures come back as an empty list or false.
 */
#include "Platform/Linux/AudioDevices.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/Command.h"
#include "Utilities/UTF8.h"

namespace quillmere::AudioDevices {

using nlohmann::json;

namespace {

constexpr size_t kOutputCap = 4 * 1024 * 1024;
// PulseAudio's largest volume (PA_VOLUME_MAX).
constexpr double kMaxRaw = 0x7fffffff;

// Standard output of a run that finished with status 0.
std::optional<std::string> succeeded(const std::string& pactl, const std::vector<std::string>& arguments) {
    auto result = Command::execute(pactl, arguments, kTimeout, {.bytes = kOutputCap});
    // A child ended by a signal has no exit status, which compares unequal to 0 and so fails too.
    if (!result || result->timedOut || result->truncated || result->exitStatus != 0) return std::nullopt;
    return UTF8::repaired(result->output);
}

std::optional<double> meanVolume(const json& sink) {
    auto volume = sink.find("volume");
    if (volume == sink.end() || !volume->is_object()) return std::nullopt;
    double sum = 0;
    int channels = 0;
    // Averages the channels that have a usable level and skips the others. Raw values 65536 and
    // 32768 average 49152, which gives 0.75.
    for (const auto& [channel, level] : volume->items()) {
        if (!level.is_object()) continue;
        auto value = level.find("value");
        if (value == level.end() || !value->is_number() || value->get<double>() < 0) continue;
        sum += value->get<double>();
        ++channels;
    }
    if (channels == 0) return std::nullopt;
    return sum / channels / kNormalVolume;
}

} // namespace

std::vector<AudioDevice> parse(std::string_view sinksJSON, std::string_view defaultSink) {
    // With exceptions turned off, malformed text yields a discarded value, which is not an array.
    const json sinks = json::parse(sinksJSON, nullptr, false);
    if (!sinks.is_array()) return {};
    std::vector<AudioDevice> out;
    for (const auto& sink : sinks) {
        if (!sink.is_object()) continue;
        auto index = sink.find("index");
        // The range check comes before the narrowing, which would otherwise wrap a large index
        // onto another sink's id.
        if (index == sink.end() || !index->is_number_unsigned() || index->get<uint64_t>() > UINT32_MAX) continue;
        AudioDevice device{.id = index->get<uint32_t>()};
        if (auto description = sink.find("description"); description != sink.end() && description->is_string())
            device.name = description->get<std::string>();
        if (device.name.empty()) device.name = "Device " + std::to_string(device.id);
        // An empty default name marks nothing, not even a sink whose own name is empty.
        if (auto name = sink.find("name"); name != sink.end() && name->is_string())
            device.isDefault = !defaultSink.empty() && name->get<std::string>() == defaultSink;
        device.volume = meanVolume(sink);
        out.push_back(std::move(device));
    }
    return out;
}

std::vector<AudioDevice> outputs(const std::string& pactl) {
    const auto sinks = succeeded(pactl, {"-f", "json", "list", "sinks"});
    if (!sinks) return {};
    // Without a default (or when asking fails) the list stands with nothing marked.
    std::string defaultSink = succeeded(pactl, {"get-default-sink"}).value_or("");
    // Cuts at the first newline, since a trailing one would keep the name from matching any sink.
    // Without a newline nothing is erased.
    defaultSink.erase(std::find(defaultSink.begin(), defaultSink.end(), '\n'), defaultSink.end());
    return parse(*sinks, defaultSink);
}

bool setVolume(uint32_t id, double volume, const std::string& pactl) {
    if (!std::isfinite(volume)) return false;
    // The clamp precedes the rounding so the result fits: 0.5 becomes 32768, and -0.25 becomes 0.
    const auto raw = static_cast<int64_t>(std::llround(std::clamp(volume * kNormalVolume, 0.0, kMaxRaw)));
    auto result = Command::execute(pactl, {"set-sink-volume", std::to_string(id), std::to_string(raw)}, kTimeout);
    return result && !result->timedOut && result->exitStatus == 0;
}

} // namespace quillmere::AudioDevices
