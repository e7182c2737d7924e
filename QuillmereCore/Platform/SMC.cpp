/*
 * Reads a controller's values by sending fixed-size records through the transport and decoding the
 * replies. A read takes two steps: it learns the key's size and type, then asks for that many
 * bytes. The first step's answer is cached, so a later read of the same key costs one exchange.
 * read and allKeys take lock_ themselves, while keyInfo and exchange rely on their caller holding
 * it.
 */
#include "Platform/SMC.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace quillmere {

// These offsets include padding: version ends at byte 10, but the 32-bit fields of pLimit move its
// start to 12. Reordering or resizing a field of Param stops the build here.
static_assert(sizeof(SMC::Param) == 80);
static_assert(offsetof(SMC::Param, version) == 4);
static_assert(offsetof(SMC::Param, pLimit) == 12);
static_assert(offsetof(SMC::Param, keyInfo) == 28);
static_assert(offsetof(SMC::Param, result) == 40);
static_assert(offsetof(SMC::Param, command) == 42);
static_assert(offsetof(SMC::Param, data32) == 44);
static_assert(offsetof(SMC::Param, bytes) == 48);

namespace {

// Bounds the loop in allKeys, whose count comes from the controller.
constexpr size_t kMaxKeys = 8192;

// Mac OS Roman 0x80...0xFF as Unicode code points.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Three bytes are enough for a char16_t outside the surrogates, and the table holds none. 0x00C4
// takes the middle branch and becomes C3 84.
void appendUTF8(std::string& out, char16_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The caller must have checked that b holds count bytes. The bytes 01 02 give 258.
uint32_t bigEndian(const std::vector<uint8_t>& b, size_t count) {
    uint32_t v = 0;
    for (size_t i = 0; i < count; ++i) v = (v << 8) | b[i];
    return v;
}

} // namespace

// Type names are compared with their padding space. Extra bytes are ignored, since each branch
// uses only the leading ones it needs.
std::optional<double> SMC::Value::asDouble() const {
    auto needs = [&](size_t n) { return bytes.size() >= n; };
    if (type == "flt " && needs(4)) {
        // Unlike every integer type, the float comes little-endian.
        uint32_t raw = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        float f;
        // Copies the bits: 0x3F800000 becomes 1.0, where a cast would convert the integer's value.
        std::memcpy(&f, &raw, sizeof f);
        return static_cast<double>(f);
    }
    if (type == "ui8 " && needs(1)) return bytes[0];
    if (type == "ui16" && needs(2)) return bigEndian(bytes, 2);
    if (type == "ui32" && needs(4)) return bigEndian(bytes, 4);
    // The cast to a signed type must precede the division: FF 80 is -128 and gives -0.5, not
    // 255.5.
    if (type == "sp78" && needs(2)) return static_cast<int16_t>(bigEndian(bytes, 2)) / 256.0;
    if (type == "fpe2" && needs(2)) return bigEndian(bytes, 2) * 0.25;
    return std::nullopt;
}

SMC& SMC::shared() {
    static SMC instance{Transport{}};
    return instance;
}

SMC::SMC(Transport transport) : transport_(std::move(transport)) {}

// Text past four characters is ignored and shorter text is not padded, so its code has zero high
// bytes. "#KEY" gives 0x234B4559.
uint32_t SMC::fourCC(std::string_view text) {
    uint32_t code = 0;
    for (size_t i = 0; i < std::min<size_t>(text.size(), 4); ++i) code = code * 256 + static_cast<uint8_t>(text[i]);
    return code;
}

// A byte from 0x80 up becomes two or three bytes of UTF-8, so fourCC gives the code back only when
// all four bytes are below 0x80.
std::string SMC::string(uint32_t code) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        auto byte = static_cast<uint8_t>(code >> shift);
        appendUTF8(out, byte < 0x80 ? char16_t(byte) : kMacRomanHigh[byte - 0x80]);
    }
    return out;
}

// A failed call and a reply with a nonzero result look the same to callers: both are absent.
std::optional<SMC::Param> SMC::exchange(const Param& input) {
    if (!transport_) return std::nullopt;
    auto output = transport_(input);
    if (!output || output->result != 0) return std::nullopt;
    return output;
}

std::optional<SMC::Param::KeyInfo> SMC::keyInfo(uint32_t key) {
    if (auto it = infoCache_.find(key); it != infoCache_.end()) return it->second;
    Param request;
    request.key = key;
    request.command = readKeyInfo;
    auto reply = exchange(request);
    if (!reply) return std::nullopt; // not cached: asked again next time
    // Entries are never dropped, so a key's size and type count as fixed for the client's life.
    infoCache_[key] = reply->keyInfo;
    return reply->keyInfo;
}

std::optional<SMC::Value> SMC::read(uint32_t key) {
    if (!isAvailable()) return std::nullopt;
    // Held over both exchanges, so no other thread's request comes between them.
    std::lock_guard guard(lock_);
    auto info = keyInfo(key);
    if (!info) return std::nullopt;
    Param request;
    request.key = key;
    request.keyInfo.dataSize = info->dataSize;
    request.command = readValue;
    auto reply = exchange(request);
    if (!reply) return std::nullopt;
    // The size is the controller's claim; without this limit a larger one would read past the
    // 32-byte array.
    size_t size = std::min<size_t>(info->dataSize, sizeof reply->bytes);
    return Value{.type = string(info->dataType), .bytes = std::vector<uint8_t>(reply->bytes, reply->bytes + size)};
}

std::optional<double> SMC::readDouble(std::string_view key) {
    auto value = read(key);
    return value ? value->asDouble() : std::nullopt;
}

std::vector<std::string> SMC::allKeys() {
    if (!isAvailable()) return {};
    // Read before taking the lock: read() takes it too, and it is not re-entrant.
    auto count = read("#KEY");
    // bigEndian does no bounds check, so a short reply must end here.
    if (!count || count->bytes.size() < 4) return {};
    const size_t total = std::min<size_t>(bigEndian(count->bytes, 4), kMaxKeys);
    std::lock_guard guard(lock_);
    std::vector<std::string> keys;
    for (size_t index = 0; index < total; ++index) {
        Param request;
        request.command = keyAtIndex;
        request.data32 = static_cast<uint32_t>(index);
        // An index that fails is skipped, so a key's place in the list may differ from its index.
        if (auto reply = exchange(request)) keys.push_back(string(reply->key));
    }
    return keys;
}

} // namespace quillmere
