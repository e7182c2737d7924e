#include <gtest/gtest.h>

#include "Utilities/UTF8.h"

using namespace quillmere;

TEST(UTF8, ReplacesEachIllFormedSequenceOnce) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case { std::string in, out; };
    for (const auto& c : std::vector<Case>{
             {"plain ascii", "plain ascii"},
             {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
             {"a\xFF" "b", "a" + r + "b"},
             {"\xE2\x82", r},                       // truncated at the end: one replacement
             {"\xE2\x82z", r + "z"},                 // truncated before ASCII
             {"\xC0\xAF", r + r},                    // overlong: both bytes invalid
             {"\xED\xA0\x80", r + r + r},            // surrogate
             {"\xF4\x90\x80\x80", r + r + r + r},    // above U+10FFFF
             {"\x80\x80", r + r},                    // stray continuations
             {std::string("nul\0in", 6), std::string("nul\0in", 6)},
         })
    {
        EXPECT_EQ(UTF8::repaired(c.in), c.out) << c.in;
        EXPECT_EQ(UTF8::isValid(c.in), c.in == c.out) << c.in;
    }
}
