/*
 * Builds a socket's text identity and classifies its address by comparing text, without parsing
 * it.
 */
#include "Models/ListeningPort.h"

#include <fmt/format.h>

namespace quillmere {

std::string ListeningPort::id() const { return fmt::format("{}-{}-{}-{}", proto, address, port, pid); }

// Both numeric forms must match exactly; for localhost a prefix is enough.
bool ListeningPort::isLoopback() const {
    return address == "127.0.0.1" || address == "::1" || address.starts_with("localhost");
}

bool ListeningPort::isWildcard() const { return address == "*" || address == "0.0.0.0" || address == "::"; }

} // namespace quillmere
