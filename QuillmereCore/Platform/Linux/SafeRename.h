#pragma once

namespace quillmere::SafeRename {

// Moves an item between two open folders without ever replacing what is at the destination:
// renameat2 with RENAME_NOREPLACE, and on a file system without it (EINVAL, ENOSYS) a hard link
// and unlink for a regular file. Never plain rename(2); a move across file systems fails (EXDEV).
// Returns 0 or the errno of the failure.
int move(int fromDir, const char* fromName, int toDir, const char* toName);

// The link-and-unlink form on its own: regular files only (else EINVAL); linkat refuses an
// existing destination; when the unlink fails the new link is taken back.
int moveByLink(int fromDir, const char* fromName, int toDir, const char* toName);

} // namespace quillmere::SafeRename
