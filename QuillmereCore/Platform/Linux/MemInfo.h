#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Linux/FsRoot.h"

namespace quillmere {

// /proc/meminfo, every "kB" value turned into bytes (the kernel's kB are 1,024 bytes).
struct MemInfo {
    std::map<std::string, uint64_t, std::less<>> values;

    bool operator==(const MemInfo&) const = default;

    std::optional<uint64_t> bytes(std::string_view key) const {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    uint64_t bytesOr0(std::string_view key) const { return bytes(key).value_or(0); }

    static MemInfo parse(std::string_view text);
    // Absent when the file cannot be read or has no MemTotal.
    static std::optional<MemInfo> read(const FsRoot& root = {});
};

} // namespace quillmere
