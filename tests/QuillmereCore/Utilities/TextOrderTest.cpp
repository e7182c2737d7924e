/*
 * Checks the three-way text order, which ignores case and compares runs of digits by value.
 */
#include <gtest/gtest.h>

#include "Utilities/TextOrder.h"

using namespace quillmere;

TEST(TextOrder, NumericAndCaseFolded) {
    struct Case { std::string a, b; int expected; };
    // Leading zeros don't count, so "img007" equals "img7". The last pair doesn't fit in 64 bits,
    // yet must still be ordered by value.
    for (const auto& c : std::vector<Case>{{"file2", "file10", -1},
                                           {"File", "file", 0},
                                           {"a", "B", -1},
                                           {"img007", "img7", 0},
                                           {"x9", "x10a", -1},
                                           {"abc", "ab", 1},
                                           {"", "a", -1},
                                           {"99999999999999999999", "100000000000000000000", -1}})
        EXPECT_EQ(TextOrder::standard(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}
