/*
 * Runs a private dbus-daemon, writes a small busctl script bound to its address and starts
 * python3-dbusmock's bluez5 template on that bus. The constructor's order matters, because the
 * address comes from the daemon's output and both the script and the mock are built from it. A
 * step that fails leaves its reason in problem_ and ends the setup, so problem() is to be read
 * before devices are added. After that, addAdapter and addDevice change the mock through the same
 * script that busctl() hands out.
 */
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "Platform/Command.h"
#include "Platform/Linux/ChildProcess.h"
#include "support/PeerProcess.h"
#include "support/TempDir.h"

namespace quillmere::test {

// A bus of the test's own standing in for the system bus, with python3-dbusmock's BlueZ on it.
// busctl() is a wrapper that reaches that bus and nothing else, so the collector's real busctl
// call reads the mock. Both children end with this object.
class MockBlueZ {
public:
    MockBlueZ() {
        for (const char* tool : {"/usr/bin/dbus-daemon", "/usr/bin/python3", "/usr/bin/busctl"})
            if (!std::filesystem::exists(tool)) {
                problem_ = std::string(tool) + " is not installed";
                return;
            }
        // --nofork keeps the daemon as our own child, so endPeer reaches it. The session
        // configuration lets an ordinary process own org.bluez, which the usual system one denies.
        auto daemon = ChildProcess::spawn("/usr/bin/dbus-daemon",
                                          {"--session", "--nofork", "--nopidfile", "--print-address"});
        if (!daemon) {
            problem_ = "dbus-daemon could not be started";
            return;
        }
        daemon_.emplace(std::move(*daemon));
        address_ = firstLine(daemon_->outputFd());
        if (address_.empty()) {
            problem_ = "dbus-daemon printed no address";
            return;
        }
        // exec leaves busctl in the shell's place, so call() gets its exit status; "$@" passes
        // each argument on whole.
        busctl_ = dir_.write("bin/busctl", "#!/bin/sh\nexec env 'DBUS_SYSTEM_BUS_ADDRESS=" + address_ +
                                               "' /usr/bin/busctl \"$@\"\n");
        std::filesystem::permissions(busctl_, std::filesystem::perms::owner_all);
        // Set through env, the address reaches the mock alone; --system then makes dbusmock
        // connect to it.
        auto mock = ChildProcess::spawn("/usr/bin/env", {"DBUS_SYSTEM_BUS_ADDRESS=" + address_, "/usr/bin/python3", "-m",
                                                     "dbusmock", "--template", "bluez5", "--system", "-l",
                                                     dir_ / "mock.log"});
        if (!mock) {
            problem_ = "python3 could not be started";
            return;
        }
        mock_.emplace(std::move(*mock));
        // Ping succeeds only once something on the bus owns org.bluez and answers.
        if (!waitUntilUp(*mock_, [this] { return call("/org/bluez", "org.freedesktop.DBus.Peer", "Ping", {}); }))
            problem_ = "the BlueZ mock did not come up (python3-dbusmock installed?)";
    }

    ~MockBlueZ() {
        // The mock goes first, while its bus still runs; endPeer skips a child that was never
        // started.
        endPeer(mock_);
        endPeer(daemon_);
    }

    MockBlueZ(const MockBlueZ&) = delete;
    MockBlueZ& operator=(const MockBlueZ&) = delete;

    // Empty when the mock runs; otherwise why it does not.
    const std::string& problem() const { return problem_; }
    const std::string& busctl() const { return busctl_; }
    const std::string& address() const { return address_; }

    bool addAdapter(const std::string& name) { return mockCall("AddAdapter", {"ss", name, name}); }

    // A paired device (unless asked otherwise) of `adapter`, with BlueZ's icon name for its kind.
    bool addDevice(const std::string& adapter, const std::string& address, const std::string& alias,
                   const std::string& icon, bool connected, std::optional<int> battery = std::nullopt,
                   bool paired = true) {
        // Must match the path the template gives the device: hci0 and AA:BB:CC:DD:EE:FF make
        // /org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF.
        const std::string path = "/org/bluez/" + adapter + "/dev_" + underscored(address);
        bool ok = mockCall("AddDevice", {"sss", adapter, address, alias});
        if (paired) ok = ok && mockCall("PairDevice", {"ssi", adapter, address, "0"});
        if (connected) ok = ok && mockCall("ConnectDevice", {"ss", adapter, address});
        // After the interface name comes the dictionary as busctl reads it: the entry count, then
        // key, value type and value.
        ok = ok && call(path, "org.freedesktop.DBus.Mock", "UpdateProperties",
                        {"sa{sv}", "org.bluez.Device1", "1", "Icon", "s", icon});
        if (battery)
            ok = ok && call(path, "org.freedesktop.DBus.Mock", "AddProperties",
                            {"sa{sv}", "org.bluez.Battery1", "1", "Percentage", "y", std::to_string(*battery)});
        return ok;
    }

private:
    static std::string underscored(std::string address) {
        for (auto& c : address)
            if (c == ':') c = '_';
        return address;
    }

    static std::string firstLine(int fd) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
            // Short waits let the loop check its deadline even when the daemon stays silent.
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        // Without a newline find gives npos, so whatever was read is returned, possibly nothing.
        return text.substr(0, text.find('\n'));
    }

    bool mockCall(const std::string& method, const std::vector<std::string>& arguments) {
        return call("/org/bluez", "org.bluez.Mock", method, arguments);
    }

    bool call(const std::string& path, const std::string& interface, const std::string& method,
              const std::vector<std::string>& arguments) {
        std::vector<std::string> all{"--system", "call", "org.bluez", path, interface, method};
        all.insert(all.end(), arguments.begin(), arguments.end());
        auto result = Command::execute(busctl_, all, 10);
        // busctl exits non-zero on a D-Bus error reply, so a call the mock refuses is false too.
        return result && result->exitStatus == 0;
    }

    TempDir dir_;
    std::optional<ChildProcess> daemon_;
    std::optional<ChildProcess> mock_;
    std::string address_;
    std::string busctl_;
    std::string problem_;
};

} // namespace quillmere::test
