// The organizer's journal file, read through the store as the application reads it.
#include <nlohmann/json.hpp>

#include "Organizer/OrganizerJSON.h"
#include "Organizer/OrganizerJournalStore.h"
#include "Platform/Linux/FileRead.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& scratch = fuzz::Scratch::instance();
    scratch.clear();
    const std::string bytes(fuzz::text(data, size));
    scratch.write("organizer-journal.json", bytes);
    OrganizerJournalStore store(scratch.path() + "/organizer-journal.json");
    const auto loaded = store.examine();
    // Whatever cannot be read whole is kept, byte for byte, before anything could replace it.
    if (loaded.damage)
        fuzz::check(loaded.damage->keptAt && FileRead::file(*loaded.damage->keptAt, bytes.size() + 1) == bytes,
                    "a damaged journal's bytes are kept");
    for (const auto& journal : loaded.journals) {
        // A journal read is written back as it will be on the next run, and must read back.
        const nlohmann::json stored = journal;
        const auto again = OrganizerJSON::journal(stored);
        fuzz::check(again.has_value(), "a stored journal reads back");
        fuzz::check(nlohmann::json(*again) == stored, "reading back changes nothing");
    }
    return 0;
}
