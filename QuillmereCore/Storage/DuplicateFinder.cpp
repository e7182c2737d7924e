// The duplicate step of StorageScanner: size groups → groups of identical files.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/CryptoLibrary.h"
#include "Storage/ConcurrentLoop.h"
#include "Storage/StorageScanner.h"
#include "Utilities/ByteUnits.h"

namespace quillmere::StorageScanner {

namespace {

constexpr size_t kMaxGroups = 500;
constexpr size_t kMaxFilesPerGroup = 12;
constexpr uint64_t kWholeFileLimit = 32'000'000;
constexpr size_t kChunk = ByteUnits::MiB;
constexpr size_t kSample = 262'144;

// A fingerprint with the inode it was taken from, so two paths of one file are recognised.
struct Digest {
    std::string hex;
    dev_t device = 0;
    ino_t inode = 0;
    bool linked = false; // other hard links keep its blocks
};

class FileDigest {
public:
    explicit FileDigest(const std::string& path) {
        // Non-blocking, so a path replaced by a FIFO since the scan cannot stall the reader.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd_ < 0) return;
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        device_ = st.st_dev;
        inode_ = st.st_ino;
        linked_ = st.st_nlink > 1;
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        md_ = crypto_ ? crypto_->md_ctx_new() : nullptr;
        if (!md_ || crypto_->digest_init(md_, crypto_->sha256(), nullptr) != 1) failed_ = true;
    }
    ~FileDigest() {
        if (md_) crypto_->md_ctx_free(md_);
        if (fd_ >= 0) ::close(fd_);
    }
    FileDigest(const FileDigest&) = delete;
    FileDigest& operator=(const FileDigest&) = delete;

    bool ok() const { return fd_ >= 0 && !failed_; }

    // Hashes from `offset` until end of file.
    void addRest(uint64_t offset) {
        unsigned char* buffer = chunkBuffer();
        for (;;) {
            const ssize_t n = readAt(buffer, kChunk, offset);
            if (n <= 0) return;
            update(buffer, static_cast<size_t>(n));
            offset += static_cast<uint64_t>(n);
        }
    }

    // Hashes up to `length` bytes at `offset`; past the end it adds nothing.
    void addSample(uint64_t offset, size_t length) {
        unsigned char* buffer = chunkBuffer();
        length = std::min(length, kChunk);
        size_t filled = 0;
        while (filled < length) {
            const ssize_t n = readAt(buffer + filled, length - filled, offset + filled);
            if (n <= 0) break;
            filled += static_cast<size_t>(n);
        }
        if (filled > 0) update(buffer, filled);
    }

    std::optional<Digest> finish() {
        if (!ok()) return std::nullopt;
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (crypto_->digest_final(md_, digest, &length) != 1) return std::nullopt;
        static constexpr char hexDigits[] = "0123456789abcdef";
        Digest out{.device = device_, .inode = inode_, .linked = linked_};
        out.hex.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            out.hex.push_back(hexDigits[digest[i] >> 4]);
            out.hex.push_back(hexDigits[digest[i] & 0x0F]);
        }
        return out;
    }

private:
    // One read buffer per thread, reused by every file that thread hashes.
    static unsigned char* chunkBuffer() {
        thread_local const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kChunk);
        return buffer.get();
    }

    ssize_t readAt(unsigned char* into, size_t length, uint64_t offset) {
        if (!ok()) return -1;
        for (;;) {
            const ssize_t n = ::pread(fd_, into, length, static_cast<off_t>(offset));
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            failed_ = true;
            return -1;
        }
    }
    void update(const unsigned char* data, size_t length) {
        if (crypto_->digest_update(md_, data, length) != 1) failed_ = true;
    }

    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool linked_ = false;
    const CryptoLibrary* crypto_ = CryptoLibrary::get();
    EVP_MD_CTX* md_ = nullptr;
    bool failed_ = false;
};

std::optional<Digest> digestOf(const std::string& path, uint64_t size, bool whole) {
    FileDigest file(path);
    if (!file.ok()) return std::nullopt;
    if (whole || size <= kWholeFileLimit) {
        file.addRest(0);
    } else {
        file.addSample(0, kSample);
        file.addSample(size / 2, kSample);
        file.addSample(size - kSample, kSample);
    }
    return file.finish();
}

bool byModifiedOldestFirst(const FileEntry& a, const FileEntry& b) {
    if (!a.modified || !b.modified) return a.modified.has_value() && !b.modified.has_value();
    return *a.modified < *b.modified;
}

// Fingerprints the files concurrently; a slot stays empty when the file failed or the call was
// cancelled first.
std::vector<std::optional<Digest>> digestAll(const std::vector<std::pair<const FileEntry*, uint64_t>>& work,
                                             bool whole, const IsCancelled& isCancelled) {
    std::vector<std::optional<Digest>> slots(work.size());
    std::mutex slotsLock; // guards slots
    // OpenSSL loads its configuration on first use and keeps per-thread error state; loading it
    // on the calling thread keeps that out of the long-lived pool threads.
    if (!CryptoLibrary::get()) return slots;
    ConcurrentLoop::run(work.size(), [&](size_t i) {
        if (isCancelled && isCancelled()) return;
        auto digest = digestOf(work[i].first->path, work[i].second, whole);
        std::lock_guard guard(slotsLock);
        slots[i] = std::move(digest);
    });
    return slots;
}

struct Match {
    uint64_t size = 0;
    std::vector<const FileEntry*> files;
    std::vector<Digest> digests;
};

} // namespace

std::optional<std::string> fingerprint(const std::string& path, uint64_t size) {
    auto digest = digestOf(path, size, false);
    if (!digest) return std::nullopt;
    return std::move(digest->hex);
}

std::optional<std::string> contentFingerprint(const std::string& path) {
    auto digest = digestOf(path, 0, true);
    if (!digest) return std::nullopt;
    return std::move(digest->hex);
}

std::vector<DuplicateGroup> duplicates(const SizeGroups& sizeGroups, const IsCancelled& isCancelled) {
    struct Candidate {
        uint64_t size;
        const std::vector<FileEntry>* files;
    };
    std::vector<Candidate> candidates;
    for (const auto& [size, files] : sizeGroups)
        if (files.size() >= 2) candidates.push_back({size, &files});
    // The groups holding the most bytes come first, so the cap drops the least.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return static_cast<double>(a.size) * static_cast<double>(a.files->size()) >
               static_cast<double>(b.size) * static_cast<double>(b.files->size());
    });
    if (candidates.size() > kMaxGroups) candidates.resize(kMaxGroups);

    std::vector<std::pair<const FileEntry*, uint64_t>> work;
    std::vector<size_t> groupOf;
    for (size_t g = 0; g < candidates.size(); ++g) {
        const auto& files = *candidates[g].files;
        // Read by length: the entries' sizes are their blocks on disk, which copies need not share.
        for (size_t f = 0; f < std::min(files.size(), kMaxFilesPerGroup); ++f) {
            work.emplace_back(&files[f], candidates[g].size);
            groupOf.push_back(g);
        }
    }
    const auto slots = digestAll(work, false, isCancelled);

    // Content key: size and fingerprint, in work order. Paths of an inode already matched are
    // the same file, never a copy of it.
    std::vector<Match> matches;
    std::unordered_map<std::string, size_t> matchOfKey;
    std::set<std::pair<dev_t, ino_t>> seen;
    for (size_t i = 0; i < work.size(); ++i) {
        if (!slots[i]) continue;
        if (!seen.emplace(slots[i]->device, slots[i]->inode).second) continue;
        const uint64_t size = candidates[groupOf[i]].size;
        std::string key = std::to_string(size) + "-" + slots[i]->hex;
        auto [found, inserted] = matchOfKey.emplace(std::move(key), matches.size());
        if (inserted) matches.push_back(Match{.size = size});
        Match& match = matches[found->second];
        match.files.push_back(work[i].first);
        match.digests.push_back(*slots[i]);
    }

    // Files hashed from samples only must match in full before anyone is offered to remove one.
    std::vector<std::pair<const FileEntry*, uint64_t>> confirmWork;
    for (const auto& match : matches)
        if (match.size > kWholeFileLimit && match.files.size() >= 2)
            for (const auto* file : match.files) confirmWork.emplace_back(file, match.size);
    const auto full = digestAll(confirmWork, true, isCancelled);

    std::vector<DuplicateGroup> out;
    auto add = [&](DuplicateGroup& group, const FileEntry& file, const Digest& digest) {
        group.files.push_back(file);
        if (digest.linked) group.linked.insert(file.path);
    };
    size_t confirmIndex = 0;
    for (const auto& match : matches) {
        if (match.files.size() < 2) continue;
        if (match.size <= kWholeFileLimit) {
            DuplicateGroup group;
            for (size_t f = 0; f < match.files.size(); ++f) add(group, *match.files[f], match.digests[f]);
            out.push_back(std::move(group));
            continue;
        }
        std::vector<std::string> order;
        std::unordered_map<std::string, DuplicateGroup> byContent;
        for (size_t f = 0; f < match.files.size(); ++f, ++confirmIndex) {
            const auto& digest = full[confirmIndex];
            // A file that changed identity since it was sampled is left out.
            if (!digest || digest->device != match.digests[f].device || digest->inode != match.digests[f].inode)
                continue;
            auto& group = byContent[digest->hex];
            if (group.files.empty()) order.push_back(digest->hex);
            add(group, *match.files[f], *digest);
        }
        for (const auto& hex : order)
            if (byContent[hex].files.size() >= 2) out.push_back(std::move(byContent[hex]));
    }

    for (auto& group : out) {
        std::stable_sort(group.files.begin(), group.files.end(), byModifiedOldestFirst);
        group.bytesEach = group.files.front().bytes;
    }
    std::stable_sort(out.begin(), out.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        return a.reclaimable() > b.reclaimable();
    });
    return out;
}

} // namespace quillmere::StorageScanner
