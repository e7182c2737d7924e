// A recording session's summary as stored in the history database.
#include "Sessions/SessionSummary.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto summary = SessionSummary::fromJSON(fuzz::text(data, size));
    if (!summary) return 0;
    // Whatever was read is stored again, and must read back as what was stored.
    const std::string stored = summary->toJSON();
    const auto again = SessionSummary::fromJSON(stored);
    fuzz::check(again.has_value(), "a stored summary reads back");
    fuzz::check(again->toJSON() == stored, "reading back changes nothing");
    return 0;
}
