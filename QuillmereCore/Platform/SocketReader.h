#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Models/ListeningPort.h"
#include "Models/NetworkConnection.h"
#include "Platform/Linux/FsRoot.h"
#include "Platform/Linux/SocketTable.h"

// The internet sockets of one process: the ports it listens on and, when asked, its connections,
// found by joining its socket descriptors (/proc/PID/fd) with the kernel's socket table. Only
// the program's own processes show their descriptors; any other gives an empty result.
namespace quillmere::SocketReader {

struct Result {
    std::vector<ListeningPort> listening;       // in descriptor order
    std::vector<NetworkConnection> connections; // in descriptor order; empty unless asked for

    bool operator==(const Result&) const = default;
};

// A socket descriptor of a process and the socket's inode.
struct Descriptor {
    int number = -1;
    uint64_t inode = 0;

    bool operator==(const Descriptor&) const = default;
    auto operator<=>(const Descriptor&) const = default;
};

// Every socket descriptor of the process (internet or not), in descriptor order; empty when its
// descriptor table cannot be read.
std::vector<Descriptor> socketDescriptors(int32_t pid, const FsRoot& root = {});
// Appends what the descriptors show, in their order, joined with the table: the process's ports
// and, when asked, its connections. Descriptors of sockets the table lacks add nothing.
void collect(int32_t pid, const std::vector<Descriptor>& descriptors, bool includeConnections,
             const SocketTable::Table& table, Result& into);

// Against a table read once for a whole scan of many processes.
Result sockets(int32_t pid, bool includeConnections, const SocketTable::Table& table, const FsRoot& root = {});
// Reads the table itself, for a single process.
Result sockets(int32_t pid, bool includeConnections, const FsRoot& root = {});

// "*" for the all-zero address; an IPv4-mapped IPv6 address as its dotted IPv4 form.
std::string addressText(const SocketTable::Address& address);

} // namespace quillmere::SocketReader
