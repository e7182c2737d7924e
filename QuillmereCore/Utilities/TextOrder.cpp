/*
 * Compares two strings in step from left to right, byte by byte, except where both stand at a
 * digit: there whole digit runs are compared as numbers. The runs are never converted, so their
 * length cannot overflow anything.
 */
#include "Utilities/TextOrder.h"

#include "Utilities/Ascii.h"

namespace quillmere::TextOrder {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Unsigned, so bytes from 0x80 up sort after ASCII.
unsigned char fold(char c) { return static_cast<unsigned char>(Ascii::lower(c)); }
} // namespace

int standard(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t si = i, sj = j;
            while (si < a.size() && a[si] == '0') ++si;
            while (sj < b.size() && b[sj] == '0') ++sj;
            size_t ei = si, ej = sj;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            // Without leading zeros, a longer run is a larger number.
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            for (size_t k = 0; k < ei - si; ++k)
                if (a[si + k] != b[sj + k]) return a[si + k] < b[sj + k] ? -1 : 1;
            // "file007" and "file7" both get here with the run "7", so the two names compare as
            // equal.
            i = ei;
            j = ej;
            continue;
        }
        unsigned char ca = fold(a[i]), cb = fold(b[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // When one text is a prefix of the other, the shorter sorts first.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

} // namespace quillmere::TextOrder
