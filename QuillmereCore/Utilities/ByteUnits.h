#pragma once

#include <cstdint>

// Binary byte units: the kernel's "kB" is 1,024 bytes, and memory figures count in powers of two.
namespace quillmere::ByteUnits {

inline constexpr uint64_t KiB = 1024;
inline constexpr uint64_t MiB = 1024 * KiB;
inline constexpr uint64_t GiB = 1024 * MiB;

} // namespace quillmere::ByteUnits
