// ISO 8601 dates and upper-case UUIDs, as stored journals and summaries hold them.
#include <cctype>
#include <cmath>

#include "Utilities/Time.h"
#include "Utilities/UUID.h"
#include "FuzzSupport.h"

using namespace quillmere;

// Tries the same input as a date and as an id, and checks each by writing it back; input that is
// neither passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = fuzz::text(data, size);
    if (auto date = ISO8601::parse(text)) {
        fuzz::check(std::isfinite(*date), "a finite instant");
        const std::string formatted = ISO8601::format(*date);
        const auto again = ISO8601::parse(formatted);
        fuzz::check(again.has_value(), "a formatted date parses");
        // Compares the texts, not the instants, so precision lost in the first formatting is
        // accepted.
        fuzz::check(ISO8601::format(*again) == formatted, "formatting is stable");
    }
    if (auto id = UUID::parse(text)) {
        std::string upper(text);
        // The cast to unsigned char matters: toupper is undefined for negative char values other
        // than EOF.
        for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        fuzz::check(id->string() == upper, "the id writes back as read, in upper case");
    }
    return 0;
}
