/*
 * Reads the device tree's model, at most 4096 bytes of it, and decodes it to text.
 */
#include "Platform/IORegistry.h"

#include "Platform/Linux/FileRead.h"
#include "Utilities/UTF8.h"

namespace quillmere::IORegistry {

std::string decodeProductName(std::string_view bytes) {
    // The model string is stored with its terminator: "Board\0" becomes "Board".
    if (auto nul = bytes.find('\0'); nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    return UTF8::repaired(bytes);
}

std::optional<std::string> productName(const FsRoot& root) {
    auto bytes = FileRead::file(root.join("/sys/firmware/devicetree/base/model"), 4096);
    if (!bytes) return std::nullopt;
    return decodeProductName(*bytes);
}

} // namespace quillmere::IORegistry
