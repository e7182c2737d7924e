#include "Organizer/OrganizerJournalStore.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Organizer/OrganizerJSON.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/PrivateFolder.h"
#include "Platform/Linux/SafeRename.h"

namespace quillmere {

namespace {

constexpr size_t kMaxFileBytes = 256u << 20;

std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A temporary file beside the target, synced, then renamed over it: a reader sees the old
// file or the new one, never half of one. The file is private (0600).
bool writeAtomically(const std::string& path, std::string_view bytes) {
    std::string temporary = path + ".XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) return false;
    bool ok = ::fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    ok = ::close(fd.release()) == 0 && ok;
    if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    UniqueFd folder(::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) ::fsync(folder.get());
    return true;
}

// Keeps a file we could not read whole under a new name instead of writing over it.
bool moveAside(const std::string& path) {
    for (int n = 1; n <= 100; ++n) {
        std::string aside = n == 1 ? path + ".unreadable" : fmt::format("{}.unreadable-{}", path, n);
        int error = SafeRename::move(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str());
        if (error == 0 || error == ENOENT) return true;
        if (error != EEXIST) return false;
    }
    return false;
}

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
    if (::stat(path_->c_str(), &st) != 0 && errno == ENOENT) return Contents{.missing = true};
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

void OrganizerJournalStore::save(const std::vector<OrganizeJournal>& journals, const Contents& before) {
    if (!path_) {
        memory_ = journals;
        return;
    }
    // Whatever could not be read back is kept aside rather than written over; if even that
    // fails, the old file stays and this write is dropped.
    if (!before.missing && !before.intact && !moveAside(*path_)) return;
    // Non-UTF-8 bytes in a path are replaced rather than failing the whole write.
    std::string bytes = nlohmann::json(journals).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    writeAtomically(*path_, bytes);
}

void OrganizerJournalStore::append(const OrganizeJournal& journal) {
    Contents before = read();
    std::vector<OrganizeJournal> journals{journal};
    journals.insert(journals.end(), before.journals.begin(), before.journals.end());
    journals.resize(std::min(journals.size(), static_cast<size_t>(std::max(limit_, 0))));
    save(journals, before);
}

void OrganizerJournalStore::remove(const UUID& id) {
    Contents before = read();
    std::vector<OrganizeJournal> journals = before.journals;
    std::erase_if(journals, [&](const OrganizeJournal& j) { return j.id == id; });
    save(journals, before);
}

void OrganizerJournalStore::replace(const OrganizeJournal& journal) {
    Contents before = read();
    std::vector<OrganizeJournal> journals = before.journals;
    bool found = false;
    for (auto& stored : journals)
        if (stored.id == journal.id) {
            stored = journal;
            found = true;
        }
    if (found) save(journals, before);
}

} // namespace quillmere
