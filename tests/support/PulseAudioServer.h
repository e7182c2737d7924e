#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Command.h"
#include "Platform/Linux/ChildProcess.h"
#include "support/PeerProcess.h"
#include "support/TempDir.h"

namespace quillmere::test {

// A PulseAudio server of the test's own: its runtime folder and home in a temporary folder, null
// sinks only (no sound hardware needed), ended with this object. pactl() is a wrapper that talks
// to it and to nothing else. Runs as root.
class PulseAudioServer {
public:
    struct Sink {
        std::string name;
        std::string description; // empty: the sink has none
        int channels = 2;
    };

    explicit PulseAudioServer(const std::vector<Sink>& sinks, const std::string& defaultSink = {}) {
        if (!std::filesystem::exists("/usr/bin/pulseaudio") || !std::filesystem::exists("/usr/bin/pactl")) {
            problem_ = "pulseaudio or pactl is not installed (scripts/install-deps installs both)";
            return;
        }
        std::ostringstream script;
        script << "load-module module-native-protocol-unix\n";
        for (const auto& s : sinks) {
            script << "load-module module-null-sink sink_name=" << s.name << " channels=" << s.channels;
            if (!s.description.empty()) script << " sink_properties='device.description=\"" << s.description << "\"'";
            script << "\n";
        }
        if (!defaultSink.empty()) script << "set-default-sink " << defaultSink << "\n";
        const std::string file = dir_.write("server.pa", script.str());
        const std::string environment[] = {"XDG_RUNTIME_DIR=" + dir_.path(), "HOME=" + dir_.path()};
        pactl_ = dir_.write("bin/pactl", "#!/bin/sh\nexec env " + environment[0] + " " + environment[1] +
                                             " /usr/bin/pactl \"$@\"\n");
        std::filesystem::permissions(pactl_, std::filesystem::perms::owner_all);

        auto server = ChildProcess::spawn("/usr/bin/env", {environment[0], environment[1], "/usr/bin/pulseaudio", "-n",
                                                       "-F", file, "--daemonize=no", "--exit-idle-time=-1",
                                                       "--disable-shm=yes", "--log-target=file:" + (dir_ / "log")});
        if (!server) {
            problem_ = "pulseaudio could not be started";
            return;
        }
        server_.emplace(std::move(*server));
        // Up once pactl gets an answer: the socket appears before the sinks are loaded.
        if (waitUntilUp(*server_, [&] {
                auto info = Command::execute(pactl_, {"list", "short", "sinks"}, 5);
                return info && info->exitStatus == 0 && countLines(info->output) >= sinks.size();
            }))
            return;
        std::ifstream log(dir_ / "log");
        problem_ = "pulseaudio did not start: " + std::string(std::istreambuf_iterator<char>(log), {});
    }

    ~PulseAudioServer() { stop(); }

    PulseAudioServer(const PulseAudioServer&) = delete;
    PulseAudioServer& operator=(const PulseAudioServer&) = delete;

    // Empty when the server runs; otherwise why it does not.
    const std::string& problem() const { return problem_; }
    // A pactl that reaches this server.
    const std::string& pactl() const { return pactl_; }
    // The runtime folder a client needs as XDG_RUNTIME_DIR to reach this server.
    const std::string& runtimeFolder() const { return dir_.path(); }

    // What pactl prints for the arguments; empty when it fails.
    std::string ask(const std::vector<std::string>& arguments) const {
        auto result = Command::execute(pactl_, arguments, 5);
        return result && result->exitStatus == 0 ? result->output : std::string();
    }

    // Ends the server (politely first), so the wrapper finds nothing to talk to.
    void stop() { endPeer(server_); }

private:
    static size_t countLines(const std::string& text) {
        size_t n = 0;
        for (char c : text) n += c == '\n';
        return n;
    }

    TempDir dir_;
    std::string pactl_;
    std::optional<ChildProcess> server_;
    std::string problem_;
};

} // namespace quillmere::test
