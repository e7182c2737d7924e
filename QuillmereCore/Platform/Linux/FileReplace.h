#pragma once

#include <string>
#include <string_view>

namespace quillmere::FileReplace {

enum class Access {
    // 0600, whatever was there before.
    owner,
    // The permissions of the regular file it replaces, else the usual ones for a new file (0666
    // less the umask). A regular file we may not write is refused (EACCES), not replaced.
    asBefore,
};

// Puts `bytes` at `path` as a new file: written to a temporary file in the same folder, synced,
// then renamed over the name. What the name held (a file, a link, dangling or not, a FIFO) is
// replaced itself, so a link's target is never written, nor a file someone swaps in meanwhile;
// the folders on the way are followed. On failure the name keeps what it had and the temporary
// file is gone. 0, or the errno of the step that failed (EISDIR for a folder at the name).
int write(const std::string& path, std::string_view bytes, Access access);

// Writes all of `bytes` to an open file, going on after a short write. 0 or the errno.
int writeAll(int fd, std::string_view bytes);

} // namespace quillmere::FileReplace
