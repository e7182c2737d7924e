#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillmere {

// Client of a system management controller: reads keys, decodes their values and lists every
// key. The wire exchange is a transport function; Linux has no such controller, so the shared
// instance has none and reports itself unavailable (the thermal sensors come from hwmon).
class SMC {
public:
    // The 80-byte record sent to and returned by the controller, in native byte order.
    struct Param {
        struct Version {
            uint8_t major = 0, minor = 0, build = 0, reserved = 0;
            uint16_t release = 0;
        };
        struct PLimit {
            uint16_t version = 0, length = 0;
            uint32_t cpu = 0, gpu = 0, mem = 0;
        };
        struct KeyInfo {
            uint32_t dataSize = 0;
            uint32_t dataType = 0;
            uint8_t attributes = 0;
            uint8_t p1 = 0, p2 = 0, p3 = 0;
        };

        uint32_t key = 0;
        Version version;
        PLimit pLimit;
        KeyInfo keyInfo;
        uint8_t result = 0;
        uint8_t status = 0;
        uint8_t command = 0;
        uint32_t data32 = 0;
        uint8_t bytes[32] = {};
    };

    enum CommandCode : uint8_t { readValue = 5, keyAtIndex = 8, readKeyInfo = 9 };

    struct Value {
        std::string type;           // four characters, e.g. "flt " or "ui16"
        std::vector<uint8_t> bytes; // at most 32

        bool operator==(const Value&) const = default;

        // The value as a number for the six known types; absent for any other type or too few bytes.
        std::optional<double> asDouble() const;
    };

    // One exchange with the controller; absent when the call itself fails.
    using Transport = std::function<std::optional<Param>(const Param&)>;

    static SMC& shared();
    // A client over the given transport; an empty one gives an unavailable client.
    explicit SMC(Transport transport);
    SMC(const SMC&) = delete;
    SMC& operator=(const SMC&) = delete;

    bool isAvailable() const { return static_cast<bool>(transport_); }

    std::optional<Value> read(uint32_t key);
    std::optional<Value> read(std::string_view key) { return read(fourCC(key)); }
    std::optional<double> readDouble(std::string_view key);
    // Every key's text in the controller's index order (at most 8192).
    std::vector<std::string> allKeys();

    // Key code: each byte shifted in from the right, first character most significant.
    static uint32_t fourCC(std::string_view text);
    // The code's four bytes, most significant first, decoded as Mac OS Roman.
    static std::string string(uint32_t code);

private:
    std::optional<Param> exchange(const Param& input);
    std::optional<Param::KeyInfo> keyInfo(uint32_t key); // lock_ held

    Transport transport_;
    std::mutex lock_; // guards infoCache_ and serializes every exchange
    std::unordered_map<uint32_t, Param::KeyInfo> infoCache_;
};

} // namespace quillmere
