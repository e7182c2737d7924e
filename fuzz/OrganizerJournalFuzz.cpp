// The organizer's journal file, read through the store as the application reads it.
#include <nlohmann/json.hpp>

#include "Organizer/OrganizerJSON.h"
#include "Organizer/OrganizerJournalStore.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& scratch = fuzz::Scratch::instance();
    scratch.clear();
    scratch.write("organizer-journal.json", fuzz::text(data, size));
    const OrganizerJournalStore store(scratch.path() + "/organizer-journal.json");
    for (const auto& journal : store.load()) {
        // A journal read is written back as it will be on the next run, and must read back.
        const nlohmann::json stored = journal;
        const auto again = OrganizerJSON::journal(stored);
        fuzz::check(again.has_value(), "a stored journal reads back");
        fuzz::check(nlohmann::json(*again) == stored, "reading back changes nothing");
    }
    return 0;
}
