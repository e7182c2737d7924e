#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Models/NetworkSnapshot.h"
#include "Platform/Linux/FsRoot.h"

// What sysfs tells about network interfaces (/sys/class/net/<name>).
namespace quillmere::NetInterfaces {

// Every interface the kernel knows, sorted by name.
std::vector<std::string> names(const FsRoot& root = {});

// IFF_UP of the interface's flags (hex text); false when unreadable.
bool isUp(const std::string& name, const FsRoot& root = {});

// VPN when it is a WireGuard or tun device; Wi-Fi when it has a wireless extension or a phy;
// Thunderbolt when its driver is thunderbolt-net; cellular for WWAN devices and their
// drivers; Ethernet for a hardware device of ARP type 1; else other.
InterfaceStats::Kind kind(const std::string& name, const FsRoot& root = {});

} // namespace quillmere::NetInterfaces
