/*
 * Records what one look at an item gave and tells later whether a fresh look shows the same item.
 * The at functions go through lookAt, which makes the statx call, and of turns its result into an
 * identity, marking as known only the fields that were filled in. matches compares the recorded
 * side with the new one field by field; judge does so only when both come from the same known
 * mount. Times are packed into one word each, so both sides are compared in the same clamped form.
 */
#include "Platform/Linux/ItemIdentity.h"

#include <algorithm>
#include <cerrno>

#include <sys/sysmacros.h>

#include "Platform/Linux/ParentFolder.h"
#include "Platform/Linux/PathWalk.h"
#include "Platform/Linux/VolumeTraits.h"

namespace quillmere {

namespace {

ItemIdentity::Type typeOf(unsigned mode) {
    // Whatever is neither a folder nor a link counts as a file, sockets and devices included.
    return S_ISDIR(mode) ? ItemIdentity::Type::folder : S_ISLNK(mode) ? ItemIdentity::Type::link : ItemIdentity::Type::file;
}

FileTime timeOf(const struct statx_timestamp& t) { return {.seconds = t.tv_sec, .nanoseconds = t.tv_nsec}; }

} // namespace

ItemIdentity::ItemIdentity(const Fields& fields) {
    setType(fields.type);
    setInode(fields.inode);
    setBorn(fields.born);
    setSize(fields.size);
    setModified(fields.modified);
}

std::optional<ItemIdentity::Inode> ItemIdentity::inode() const {
    if (!has(kHasInode)) return std::nullopt;
    return Inode{.device = device_, .number = number_};
}

// Seconds take the upper 34 bits, signed, and nanoseconds the lower 30, enough for 999,999,999.
// Seconds outside -2^33 to 2^33 - 1, about 272 years either side of 1970, are clamped, since the
// shift would otherwise cut off their top bits. One second before 1970 with 5 ns becomes
// 0xFFFFFFFFC0000005, which unpacks to -1 and 5.
uint64_t ItemIdentity::packed(FileTime time) {
    constexpr int64_t kLatest = (int64_t{1} << 33) - 1, kEarliest = -(int64_t{1} << 33);
    const int64_t seconds = std::clamp(time.seconds, kEarliest, kLatest);
    return (static_cast<uint64_t>(seconds) << 30) | (time.nanoseconds & ((1u << 30) - 1));
}

FileTime ItemIdentity::unpacked(uint64_t word) {
    // An arithmetic shift brings the sign back.
    return {.seconds = static_cast<int64_t>(word) >> 30, .nanoseconds = static_cast<uint32_t>(word & ((1u << 30) - 1))};
}

std::optional<FileTime> ItemIdentity::born() const {
    if (!has(kHasBorn)) return std::nullopt;
    return unpacked(born_);
}

std::optional<uint64_t> ItemIdentity::size() const {
    if (!has(kHasSize)) return std::nullopt;
    return size_;
}

std::optional<FileTime> ItemIdentity::modified() const {
    if (!has(kHasModified)) return std::nullopt;
    return unpacked(modified_);
}

void ItemIdentity::setType(Type type) {
    // The two type bits are cleared first, or an earlier type would mix with the new one.
    bits_ = (bits_ & ~(3u << kTypeShift)) | (static_cast<uint32_t>(type) << kTypeShift);
}

// A field left out holds zeros, so two identities that know the same are equal.
void ItemIdentity::setInode(std::optional<Inode> inode) {
    mark(kHasInode, inode.has_value());
    device_ = inode ? static_cast<uint32_t>(inode->device) : 0;
    number_ = inode ? inode->number : 0;
}

void ItemIdentity::setBorn(std::optional<FileTime> born) {
    mark(kHasBorn, born.has_value());
    born_ = born ? packed(*born) : 0;
}

void ItemIdentity::setSize(std::optional<uint64_t> size) {
    mark(kHasSize, size.has_value());
    size_ = size.value_or(0);
}

void ItemIdentity::setModified(std::optional<FileTime> modified) {
    mark(kHasModified, modified.has_value());
    modified_ = modified ? packed(*modified) : 0;
}

// Masked, so that a large key cannot spill into the type kept in the same word.
void ItemIdentity::setMount(uint32_t mount) { bits_ = (bits_ & ~kMountMask) | (mount & kMountMask); }

// Not symmetric: this is the recorded side. An inode, size or modification time it knows must be
// found equal in `now`, so one missing there counts as a difference, unless the leeway excuses it.
bool ItemIdentity::matches(const ItemIdentity& now, unsigned leeway) const {
    if (now.type() != type()) return false;
    if (has(kHasInode) && !(leeway & inodeNumber) && now.inode() != inode()) return false;
    // Birth times count only when both sides have one, as a look through struct stat gives none.
    if (has(kHasBorn) && now.has(kHasBorn) && now.born() != born()) return false;
    // A folder's size and date change as entries come and go, so they say nothing about which
    // folder it is.
    if (type() == Type::folder) return true;
    if (has(kHasSize) && now.size() != size()) return false;
    return !has(kHasModified) || (leeway & modifiedTime) || now.modified() == modified();
}

ItemIdentity::Judgement ItemIdentity::judge(const ItemIdentity& now, unsigned leeway) const {
    // An inode number is the mount's: on another one the same number, size and date may be anything.
    if (mount() == 0 || now.mount() != mount() || !has(kHasInode)) return Judgement::cannotTell;
    // The inode number is compared even if the caller's leeway would skip it, because this verdict
    // rests on it.
    return matches(now, leeway & ~inodeNumber) ? Judgement::same : Judgement::changed;
}

ItemIdentity ItemIdentity::of(const struct statx& st) {
    ItemIdentity out;
    out.setType(typeOf(st.stx_mode));
    // A file system may leave fields out; the mask tells a missing value from a real zero.
    if (st.stx_mask & STATX_INO)
        out.setInode(Inode{.device = static_cast<uint64_t>(deviceOf(st)), .number = st.stx_ino});
    if (st.stx_mask & STATX_BTIME) out.setBorn(timeOf(st.stx_btime));
    if (out.type() != Type::folder) {
        if (st.stx_mask & STATX_SIZE) out.setSize(st.stx_size);
        if (st.stx_mask & STATX_MTIME) out.setModified(timeOf(st.stx_mtime));
    }
    out.setMount(VolumeTraits::mountKey(st));
    return out;
}

// struct stat has neither a birth time nor a mount id, so neither is set here.
ItemIdentity ItemIdentity::of(const struct stat& st) {
    ItemIdentity out;
    out.setType(typeOf(st.st_mode));
    out.setInode(Inode{.device = static_cast<uint64_t>(st.st_dev), .number = st.st_ino});
    if (out.type() != Type::folder) {
        out.setSize(static_cast<uint64_t>(st.st_size));
        out.setModified(FileTime{.seconds = st.st_mtim.tv_sec, .nanoseconds = static_cast<uint32_t>(st.st_mtim.tv_nsec)});
    }
    return out;
}

ItemIdentity ItemIdentity::ofType(bool isDirectory) {
    ItemIdentity out;
    out.setType(isDirectory ? Type::folder : Type::file);
    return out;
}

std::optional<ItemIdentity> ItemIdentity::at(int dirfd, const char* name) {
    struct statx st {};
    if (const int error = lookAt(dirfd, name, st); error != 0) {
        // The overload taking a path reads errno to recognise a path that is too long.
        errno = error;
        return std::nullopt;
    }
    return of(st);
}

std::optional<ItemIdentity> ItemIdentity::at(const std::string& path) {
    if (auto seen = at(AT_FDCWD, path.c_str()); seen || errno != ENAMETOOLONG) return seen;
    // Too long for the kernel in one call: through its parent, opened a component at a time.
    const auto parent = PathWalk::openFolder(parentFolder(path), O_PATH);
    if (!parent) return std::nullopt;
    // This calls the overload for a descriptor, so it goes no deeper: a last name that is itself
    // too long simply fails here.
    return at(parent->fd.get(), nameInFolder(path).c_str());
}

int lookAt(int dirfd, const char* name, struct statx& st, unsigned mask) {
    // An empty name is the descriptor's own item.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
    // The mount id is requested whatever the caller's mask, since of() derives the mount key from
    // the same struct.
    if (::statx(dirfd, name, flags, mask | VolumeTraits::mountIdMask(), &st) != 0) return errno;
    // Disk volumes give the birth time here; ntfs-3g only as an attribute, read where it is.
    if ((mask & STATX_BTIME) && !(st.stx_mask & STATX_BTIME))
        if (const auto born = VolumeTraits::bornApart(dirfd, name, st)) {
            // The mask bit is set along with the time, because of() ignores a birth time whose bit
            // is clear.
            st.stx_btime = *born;
            st.stx_mask |= STATX_BTIME;
        }
    return 0;
}

dev_t deviceOf(const struct statx& st) { return makedev(st.stx_dev_major, st.stx_dev_minor); }

} // namespace quillmere
