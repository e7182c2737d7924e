// The duplicate step of StorageScanner: size groups → groups of identical files.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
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
// The grid of the content fingerprint: a block of zeros adds nothing to it, held on disk or not.
constexpr size_t kBlock = 64 * ByteUnits::KiB;
constexpr uint64_t kToTheEnd = std::numeric_limits<uint64_t>::max();

const unsigned char* zeroChunk() {
    static const unsigned char zeros[kChunk] = {};
    return zeros;
}

bool allZero(const unsigned char* data, size_t length) {
    return std::memcmp(data, zeroChunk(), length) == 0;
}

// A fingerprint with the inode it was taken from, so two paths of one file are recognised.
struct Digest {
    std::string hex;
    dev_t device = 0;
    ino_t inode = 0;
    bool linked = false; // other hard links keep its blocks
};

// An open file read as data and holes: what the file does not hold on disk is never read, and
// reads as the zeros it stands for.
class SparseReader {
public:
    SparseReader(const std::string& path, const IsCancelled& isCancelled) : isCancelled_(isCancelled) {
        // Non-blocking, so a path replaced by a FIFO since the scan cannot stall the reader.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd_ < 0) return;
        if (::fstat(fd_, &opened_) != 0 || !S_ISREG(opened_.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~SparseReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    SparseReader(const SparseReader&) = delete;
    SparseReader& operator=(const SparseReader&) = delete;

    bool ok() const { return fd_ >= 0 && !failed_; }
    const struct stat& opened() const { return opened_; }

    // Hands [offset, end) over in order, cut at the end of the file: data(bytes, length) for what
    // the file holds, zeros(length) for its holes. False when a seek or read failed or the work
    // was cancelled, which is asked before every chunk.
    template <typename Data, typename Zeros>
    bool visit(uint64_t offset, uint64_t end, Data&& data, Zeros&& zeros) {
        uint64_t at = offset;
        while (ok() && at < end) {
            if (cancelled()) return fail();
            uint64_t dataEnd = end;
            if (seeksHoles_) {
                const off_t found = ::lseek(fd_, static_cast<off_t>(at), SEEK_DATA);
                if (found < 0 && errno == ENXIO) {
                    // Nothing but a hole from here to the end of the file.
                    struct stat now {};
                    if (::fstat(fd_, &now) != 0) return fail();
                    const uint64_t length = static_cast<uint64_t>(std::max<off_t>(now.st_size, 0));
                    return std::min(end, length) <= at || zeros(std::min(end, length) - at);
                }
                // A file system that cannot tell, or answers behind where it was asked, would be
                // asked again for ever: the rest is read as it is.
                if (found < 0 || static_cast<uint64_t>(found) < at) {
                    seeksHoles_ = false;
                } else {
                    const uint64_t dataAt = std::min(static_cast<uint64_t>(found), end);
                    if (dataAt > at && !zeros(dataAt - at)) return fail();
                    at = dataAt;
                    if (at >= end) break;
                    const off_t hole = ::lseek(fd_, static_cast<off_t>(at), SEEK_HOLE);
                    if (hole < 0 && errno == ENXIO) return true; // cut short since
                    // A hole where data was just found is no step forward either.
                    if (hole < 0 || static_cast<uint64_t>(hole) <= at) seeksHoles_ = false;
                    else dataEnd = std::min(static_cast<uint64_t>(hole), end);
                }
            }
            while (at < dataEnd) {
                if (cancelled()) return fail();
                unsigned char* buffer = chunkBuffer();
                const ssize_t n = readAt(buffer, static_cast<size_t>(std::min<uint64_t>(kChunk, dataEnd - at)), at);
                if (n < 0) return fail();
                if (n == 0) return true; // the end of the file
                if (!data(buffer, static_cast<size_t>(n))) return fail();
                at += static_cast<uint64_t>(n);
            }
        }
        return ok();
    }

    // Whether the file still has the length and times it had when opened: one written while it
    // was read may have been read half old, half new.
    bool unchanged() const {
        struct stat now {};
        return ok() && ::fstat(fd_, &now) == 0 && now.st_size == opened_.st_size &&
               now.st_mtim.tv_sec == opened_.st_mtim.tv_sec && now.st_mtim.tv_nsec == opened_.st_mtim.tv_nsec &&
               now.st_ctim.tv_sec == opened_.st_ctim.tv_sec && now.st_ctim.tv_nsec == opened_.st_ctim.tv_nsec;
    }

    bool cancelled() const { return isCancelled_ && isCancelled_(); }

private:
    // One read buffer per thread, reused by every file that thread reads.
    static unsigned char* chunkBuffer() {
        thread_local const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kChunk);
        return buffer.get();
    }

    ssize_t readAt(unsigned char* into, size_t length, uint64_t offset) {
        for (;;) {
            const ssize_t n = ::pread(fd_, into, length, static_cast<off_t>(offset));
            if (n >= 0 || errno != EINTR) return n;
        }
    }
    bool fail() {
        failed_ = true;
        return false;
    }

    int fd_ = -1;
    struct stat opened_ {};
    const IsCancelled& isCancelled_;
    bool seeksHoles_ = true;
    bool failed_ = false;
};

// SHA-256 with incremental update.
class Sha256 {
public:
    Sha256() {
        md_ = crypto_ ? crypto_->md_ctx_new() : nullptr;
        ok_ = md_ && crypto_->digest_init(md_, crypto_->sha256(), nullptr) == 1;
    }
    ~Sha256() {
        if (md_) crypto_->md_ctx_free(md_);
    }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    bool ok() const { return ok_; }
    bool update(const unsigned char* data, size_t length) {
        ok_ = ok_ && crypto_->digest_update(md_, data, length) == 1;
        return ok_;
    }
    std::optional<std::string> hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!ok_ || crypto_->digest_final(md_, digest, &length) != 1) return std::nullopt;
        static constexpr char hexDigits[] = "0123456789abcdef";
        std::string out;
        out.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            out.push_back(hexDigits[digest[i] >> 4]);
            out.push_back(hexDigits[digest[i] & 0x0F]);
        }
        return out;
    }

private:
    const CryptoLibrary* crypto_ = CryptoLibrary::get();
    EVP_MD_CTX* md_ = nullptr;
    bool ok_ = false;
};

// A digest of a whole file's bytes in which runs of zeros cost nothing: the length, then each
// 64 KiB block that holds a byte other than zero, with its number. Equal bytes give equal
// digests however the files store their zeros, and a terabyte hole adds nothing.
class ZeroFreeDigest {
public:
    explicit ZeroFreeDigest(uint64_t length) { addNumber(length); }

    bool data(const unsigned char* bytes, size_t length) {
        while (length > 0) {
            if (fill_ == 0 && length >= kBlock) {
                addBlock(bytes, kBlock); // straight from the read, no copy
                bytes += kBlock;
                length -= kBlock;
                continue;
            }
            const size_t take = std::min(length, kBlock - fill_);
            std::memcpy(block() + fill_, bytes, take);
            fill_ += take;
            bytes += take;
            length -= take;
            if (fill_ == kBlock) addBlock(block(), kBlock);
        }
        return sha_.ok();
    }
    bool zeros(uint64_t length) {
        if (fill_ > 0) {
            const size_t take = static_cast<size_t>(std::min<uint64_t>(length, kBlock - fill_));
            std::memset(block() + fill_, 0, take);
            fill_ += take;
            length -= take;
            if (fill_ < kBlock) return true;
            addBlock(block(), kBlock);
        }
        index_ += length / kBlock;
        fill_ = static_cast<size_t>(length % kBlock);
        if (fill_ > 0) std::memset(block(), 0, fill_);
        return true;
    }
    std::optional<std::string> hex() {
        if (fill_ > 0) addBlock(block(), fill_);
        return sha_.hex();
    }

private:
    static unsigned char* block() {
        thread_local const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kBlock);
        return buffer.get();
    }
    void addNumber(uint64_t value) {
        unsigned char bytes[8];
        for (auto& byte : bytes) {
            byte = static_cast<unsigned char>(value & 0xFF);
            value >>= 8;
        }
        sha_.update(bytes, sizeof bytes);
    }
    // A block of zeros is left out; the next block's number says where data resumes.
    void addBlock(const unsigned char* bytes, size_t length) {
        if (!allZero(bytes, length)) {
            addNumber(index_);
            sha_.update(bytes, length);
        }
        ++index_;
        fill_ = 0;
    }

    Sha256 sha_;
    uint64_t index_ = 0;
    size_t fill_ = 0;
};

enum class Reading {
    samples,  // SHA-256 of the whole file up to the whole-file limit, else of three samples
    wholeFile // the zero-free digest of everything
};

std::optional<Digest> digestOf(const std::string& path, uint64_t size, Reading reading, const IsCancelled& isCancelled) {
    SparseReader file(path, isCancelled);
    if (!file.ok()) return std::nullopt;
    std::optional<std::string> hex;
    if (reading == Reading::wholeFile) {
        ZeroFreeDigest digest(static_cast<uint64_t>(std::max<off_t>(file.opened().st_size, 0)));
        if (!file.visit(0, kToTheEnd, [&](const unsigned char* bytes, size_t n) { return digest.data(bytes, n); },
                        [&](uint64_t n) { return digest.zeros(n); }))
            return std::nullopt;
        hex = digest.hex();
    } else {
        Sha256 sha;
        auto data = [&](const unsigned char* bytes, size_t n) { return sha.update(bytes, n); };
        // Zeros are hashed, never read; only files up to the whole-file limit hash many.
        auto zeros = [&](uint64_t n) {
            while (n > 0) {
                if (file.cancelled()) return false;
                const size_t take = static_cast<size_t>(std::min<uint64_t>(n, kChunk));
                if (!sha.update(zeroChunk(), take)) return false;
                n -= take;
            }
            return true;
        };
        if (size <= kWholeFileLimit) {
            if (!file.visit(0, kToTheEnd, data, zeros)) return std::nullopt;
        } else {
            // A sample past the end adds nothing; one cut by the end adds what there is.
            for (const uint64_t offset : {uint64_t{0}, size / 2, size - kSample})
                if (!file.visit(offset, offset + kSample, data, zeros)) return std::nullopt;
        }
        hex = sha.hex();
    }
    if (!hex || !file.unchanged()) return std::nullopt;
    return Digest{.hex = std::move(*hex),
                  .device = file.opened().st_dev,
                  .inode = file.opened().st_ino,
                  .linked = file.opened().st_nlink > 1};
}

bool byModifiedOldestFirst(const FileEntry& a, const FileEntry& b) {
    if (!a.modified || !b.modified) return a.modified.has_value() && !b.modified.has_value();
    return *a.modified < *b.modified;
}

// Fingerprints the files concurrently; a slot stays empty when the file failed or the call was
// cancelled first.
std::vector<std::optional<Digest>> digestAll(const std::vector<std::pair<const FileEntry*, uint64_t>>& work,
                                             Reading reading, const IsCancelled& isCancelled) {
    std::vector<std::optional<Digest>> slots(work.size());
    std::mutex slotsLock; // guards slots
    // OpenSSL loads its configuration on first use and keeps per-thread error state; loading it
    // on the calling thread keeps that out of the long-lived pool threads.
    if (!CryptoLibrary::get()) return slots;
    ConcurrentLoop::run(work.size(), [&](size_t i) {
        if (isCancelled && isCancelled()) return;
        auto digest = digestOf(work[i].first->path, work[i].second, reading, isCancelled);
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
    auto digest = digestOf(path, size, Reading::samples, {});
    if (!digest) return std::nullopt;
    return std::move(digest->hex);
}

std::optional<std::string> contentFingerprint(const std::string& path) {
    auto digest = digestOf(path, 0, Reading::wholeFile, {});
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
    const auto slots = digestAll(work, Reading::samples, isCancelled);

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
    const auto full = digestAll(confirmWork, Reading::wholeFile, isCancelled);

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
