#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Platform/Linux/FsRoot.h"
#include "Platform/Linux/UniqueFd.h"
#include "Platform/SocketReader.h"

namespace quillmere {

// The internet sockets of many processes, scanned again and again: the results of reading every
// descriptor of every process each time, while reading only what can have changed. A process's
// sockets change when one it holds closes or leaves its number (checked on the sockets it is
// known to hold), when it is born holding its parent's, or when it takes one: a socket of its own
// making, or one it began to listen on, is new to the table. A socket of the user's (listening,
// or any while connections are asked for) that no scanned process is known to hold is looked for
// among the new processes and those whose descriptor count moved, then, if need be, in every
// process; every process's table is also read in turn every kRefreshEvery scans, which bounds how
// long a socket handed over by a process that is not scanned can go unseen.
// Used from one thread.
class SocketScanner {
public:
    struct Process {
        int32_t pid = 0;
        uint64_t startTicks = 0; // tells a reused pid from the process that had it
        int32_t ppid = 0;
    };

    // `uid`: the user whose sockets are worth a full pass when no one is known to hold them.
    // Every process's table is read at least every `refreshEvery` scans.
    explicit SocketScanner(uint32_t uid, FsRoot root = {}, int refreshEvery = kRefreshEvery);

    // The ports and (when asked) connections of these processes, in their order and each
    // process's in descriptor order.
    SocketReader::Result scan(const std::vector<Process>& processes, bool includeConnections);

    // Descriptor tables read by the last scan, for benchmarks and tests.
    size_t tablesRead() const { return tablesRead_; }

    static constexpr int kRefreshEvery = 60;

private:
    struct Known {
        uint64_t startTicks = 0;
        bool read = false;                            // its table has been read
        long count = -1;                              // descriptors when last read; -1 unknown
        std::vector<SocketReader::Descriptor> inet;   // the internet sockets among them
        bool readNow = false;                         // read during the current scan
    };

    long descriptorCount(int32_t pid) const;
    long countOf(int32_t pid, const Known& known) const;
    bool stillHolds(int32_t pid, const Known& known, const SocketTable::Table& table) const;
    void read(int32_t pid, long count, Known& known, const SocketTable::Table& table);

    uint32_t uid_;
    FsRoot root_;
    UniqueFd proc_;
    int32_t self_;
    uint64_t refreshEvery_;
    bool connections_ = false; // the last scan's table held connections too
    std::unordered_map<int32_t, Known> known_;
    std::unordered_set<uint64_t> foreign_; // held by no scanned process at the last full pass
    uint64_t scans_ = 0;
    size_t tablesRead_ = 0;
};

} // namespace quillmere
