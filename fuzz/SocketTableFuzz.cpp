// /proc/net/{tcp,tcp6,udp,udp6}, descriptor link targets, and the addresses shown from them.
#include "Platform/Linux/SocketTable.h"
#include "Platform/SocketReader.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = fuzz::text(data, size);
    SocketTable::Table table;
    // One text is read as all four kinds of table into the same map, so the loop below checks what
    // the four readings left there together.
    for (bool tcp : {true, false})
        for (bool v6 : {false, true}) SocketTable::parse(text, tcp, v6, table);
    for (const auto& [inode, socket] : table) {
        fuzz::check(inode != 0, "sockets without an inode are left out");
        fuzz::check(!SocketReader::addressText(socket.local).empty(), "an address text");
        SocketReader::addressText(socket.remote);
    }
    // Here the whole input is a single address, which reaches the address parser without needing a
    // well-formed table line around it.
    if (auto address = SocketTable::parseAddress(text)) SocketReader::addressText(*address);
    SocketTable::inodeOfLink(text);
    return 0;
}
