#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Models/ThermalSnapshot.h"

// Small pieces of text shared by the alert, health and insight sentences.
namespace quillmere::Wording {

// x truncated toward zero, in plain decimal ("-0" never appears); "?" for a value that is not finite.
std::string whole(double x);
bool containsIgnoringCase(std::string_view text, std::string_view word);
bool beginsIgnoringCase(std::string_view text, std::string_view word);
std::string joinedPorts(const std::vector<uint16_t>& ports, std::string_view separator);
// "1200 rpm, 1350 rpm"; empty for no fans.
std::string fanList(const std::vector<FanReading>& fans);

} // namespace quillmere::Wording
