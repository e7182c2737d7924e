#pragma once

namespace quillmere::TreeRemoval {

// Removes the entry `name` of the open folder `dirfd`, and for a folder everything below it.
// Every step goes through a descriptor of an already opened folder and no link is ever
// followed: a link is removed as a link, and a folder swapped for anything else while it is
// being removed is left alone, and a file system mounted inside is not entered (EXDEV). Keeps
// going past failures; returns 0 or the first errno.
int removeAt(int dirfd, const char* name);

// Everything inside an open folder; the folder itself stays. 0 or the first errno.
int removeContents(int dirfd);

} // namespace quillmere::TreeRemoval
