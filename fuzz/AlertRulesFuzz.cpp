// The alert rules as stored in the settings: one JSON array.
#include "Alerts/AlertRule.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto rules = AlertRule::decodeList(fuzz::text(data, size));
    if (!rules) return 0;
    const auto again = AlertRule::decodeList(AlertRule::encodeList(*rules));
    fuzz::check(again == rules, "stored rules read back the same");
    return 0;
}
