#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <thread>

#include "Platform/Linux/ChildProcess.h"

namespace quillmere::test {

// Waits while the peer runs until `ready` holds, at most `seconds`; whether it did.
inline bool waitUntilUp(const ChildProcess& peer, const std::function<bool()>& ready, int seconds = 15) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline && !peer.hasExited()) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Ends a peer politely (SIGTERM, two seconds to go), then for good.
inline void endPeer(std::optional<ChildProcess>& peer) {
    if (!peer) return;
    if (!peer->hasExited()) {
        peer->signalGroup(SIGTERM);
        for (int i = 0; i < 100 && !peer->hasExited(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    peer.reset(); // kills what is left and reaps it
}

} // namespace quillmere::test
