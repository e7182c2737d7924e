// Outside bytes made valid UTF-8: names of processes and devices, the device tree's model.
#include <nlohmann/json.hpp>

#include "Platform/IORegistry.h"
#include "Utilities/UTF8.h"
#include "FuzzSupport.h"

using namespace quillmere;

namespace {

// The strict JSON encoder refuses anything but valid UTF-8.
bool isValidUTF8(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = fuzz::text(data, size);
    const std::string repaired = UTF8::repaired(text);
    fuzz::check(isValidUTF8(repaired), "repaired text is UTF-8");
    fuzz::check(UTF8::repaired(repaired) == repaired, "valid text stays as it is");
    if (isValidUTF8(std::string(text))) fuzz::check(repaired == text, "valid input is kept");
    const std::string model = IORegistry::decodeProductName(text);
    fuzz::check(isValidUTF8(model) && model.find('\0') == std::string::npos, "a model name is UTF-8 without NUL");
    return 0;
}
