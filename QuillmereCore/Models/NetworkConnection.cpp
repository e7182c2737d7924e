/*
 * Joins four fields into the text that identifies a connection.
 */
#include "Models/NetworkConnection.h"

#include <fmt/format.h>

namespace quillmere {

std::string NetworkConnection::id() const {
    return fmt::format("{}-{}-{}-{}", pid, localPort, remoteAddress, remotePort);
}

} // namespace quillmere
