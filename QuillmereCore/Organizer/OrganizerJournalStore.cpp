#include "Organizer/OrganizerJournalStore.h"

#include <algorithm>
#include <cerrno>
#include <variant>

#include <sys/stat.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Organizer/OrganizerJSON.h"
#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/FileLock.h"
#include "Platform/Linux/FileReplace.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/PrivateFolder.h"
#include "Platform/Linux/SetAside.h"

namespace quillmere {

namespace {

constexpr size_t kMaxFileBytes = 256u << 20;

} // namespace

OrganizerJournalStore::OrganizerJournalStore(std::string path, int limit)
    : path_(std::move(path)), limit_(limit) {}

OrganizerJournalStore OrganizerJournalStore::inDataFolder(const std::string& dataFolder, int limit) {
    if (dataFolder.empty()) {
        OrganizerJournalStore store;
        store.limit_ = limit;
        return store;
    }
    makePrivateFolder(dataFolder);
    return OrganizerJournalStore(dataFolder + "/" + std::string(kFileName), limit);
}

OrganizerJournalStore::Contents OrganizerJournalStore::read() const {
    if (!path_) return Contents{.journals = memory_};
    struct stat st {};
    if (::stat(path_->c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return Contents{.missing = true};
    auto text = FileRead::file(*path_, kMaxFileBytes);
    if (!text || text->size() >= kMaxFileBytes) return Contents{.intact = false};
    auto document = nlohmann::json::parse(*text, nullptr, false);
    if (document.is_discarded() || !document.is_array()) return Contents{.intact = false};
    Contents contents;
    for (const auto& element : document) {
        if (auto journal = OrganizerJSON::journal(element)) contents.journals.push_back(std::move(*journal));
        else contents.intact = false;
    }
    return contents;
}

std::vector<OrganizeJournal> OrganizerJournalStore::load() const { return read().journals; }

OrganizerJournalStore::Write OrganizerJournalStore::save(const std::vector<OrganizeJournal>& journals,
                                                         const Contents& before) {
    if (!path_) {
        memory_ = journals;
        return {};
    }
    Write write;
    // Whatever could not be read back is kept aside rather than written over; if even that
    // fails, the old file stays and this write is dropped.
    if (!before.missing && !before.intact) {
        auto aside = SetAside::move(*path_, "unreadable");
        if (const int* error = std::get_if<int>(&aside)) {
            write.error = fmt::format("{} could not be read, nor set aside: {}", *path_, errorText(*error));
            return write;
        }
        write.setAside = std::get<std::optional<std::string>>(aside);
    }
    // Non-UTF-8 bytes in a path are replaced rather than failing the whole write.
    std::string bytes = nlohmann::json(journals).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // A reader sees the old file or the new one, never half of one.
    if (const int error = FileReplace::write(*path_, bytes, FileReplace::Access::owner))
        write.error = fmt::format("{} could not be written: {}", *path_, errorText(error));
    return write;
}

template <typename Change>
OrganizerJournalStore::Write OrganizerJournalStore::update(Change change) {
    FileLock lock;
    if (path_) {
        int error = 0;
        lock = FileLock::wait(*path_ + ".lock", error);
        // Without its lock the file cannot be changed safely: as good as a write that failed.
        if (!lock.held()) return {.error = fmt::format("{} could not be written: {}", *path_, errorText(error))};
    }
    Contents before = read();
    std::vector<OrganizeJournal> journals = before.journals;
    Write write;
    if (!change(journals, write)) return write;
    return save(journals, before);
}

OrganizerJournalStore::Write OrganizerJournalStore::append(const OrganizeJournal& journal) {
    return update([&](std::vector<OrganizeJournal>& journals, Write&) {
        journals.insert(journals.begin(), journal);
        journals.resize(std::min(journals.size(), static_cast<size_t>(std::max(limit_, 0))));
        return true;
    });
}

OrganizerJournalStore::Write OrganizerJournalStore::remove(const UUID& id) {
    return update([&](std::vector<OrganizeJournal>& journals, Write&) {
        std::erase_if(journals, [&](const OrganizeJournal& j) { return j.id == id; });
        return true;
    });
}

OrganizerJournalStore::Write OrganizerJournalStore::replace(const OrganizeJournal& journal) {
    return update([&](std::vector<OrganizeJournal>& journals, Write& write) {
        for (auto& stored : journals)
            if (stored.id == journal.id) {
                stored = journal;
                return true;
            }
        write.lost = true;
        return false;
    });
}

} // namespace quillmere
