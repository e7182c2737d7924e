#pragma once

#include "Features/Storage/Files/ListFilter.h"

namespace quillmere::FileListLocale {

// The toolkit's text rules for the storage lists: QString's case-insensitive containment, a
// numeric, case-insensitive QCollator (each name's sort key built once per sort) and QLocale's
// digit grouping.
const LocaleRules& rules();

} // namespace quillmere::FileListLocale
