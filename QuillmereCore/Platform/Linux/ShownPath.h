#pragma once

#include <string>

namespace quillmere::ShownPath {

// A path as a toolkit that keeps text in UTF-16 hands it back (a folder chooser): the bytes of a
// name that is not UTF-8 come back as U+FFFD, a path that does not exist. This finds the path on
// disk it stands for, one component at a time, where exactly one entry of the folder reads the
// same once its own bytes are shown that way. The path unchanged when it exists, or when no entry,
// or more than one, matches.
std::string recover(const std::string& shown);

} // namespace quillmere::ShownPath
