/*
 * Checks the two text repairs, both of which put U+FFFD (the bytes in `r`) in place of what they
 * reject. `repaired` touches only ill-formed UTF-8, while `displaySafe` also replaces control and
 * direction characters.
 */
#include <gtest/gtest.h>

#include "Utilities/UTF8.h"

using namespace quillmere;

TEST(UTF8, ReplacesEachIllFormedSequenceOnce) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case { std::string in, out; };
    // A cut-off but so far valid sequence counts as one error; a byte that can't belong to any
    // sequence counts by itself, so the surrogate gives three. The explicit length keeps the text
    // after the NUL.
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
        // Text is valid exactly when repairing leaves it unchanged.
        EXPECT_EQ(UTF8::isValid(c.in), c.in == c.out) << c.in;
    }
}

TEST(UTF8, DisplaySafeReplacesWhatBreaksOrReordersALine) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case { std::string in, out; };
    // Replacement goes by character, not by byte: the two bytes of C2 85 give one mark. Hebrew
    // letters pass, since only the invisible direction controls are replaced.
    for (const auto& c : std::vector<Case>{
             {"report.pdf", "report.pdf"},
             {"caf\xC3\xA9 \xE2\x80\x94 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "caf\xC3\xA9 \xE2\x80\x94 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
             {"two\nlines\ttab\r", "two" + r + "lines" + r + "tab" + r},
             {std::string("nul\0x", 5), "nul" + r + "x"},
             {"del\x7F", "del" + r},
             {"c1\xC2\x85", "c1" + r},                                 // NEL
             {"invoice\xE2\x80\xAEgpj.exe", "invoice" + r + "gpj.exe"}, // right-to-left override
             {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", r + r + r},          // LRM, RLM, ALM
             {"\xE2\x81\xA6x\xE2\x81\xA9", r + "x" + r},               // isolate and its end
             {"sep\xE2\x80\xA8", "sep" + r},                           // line separator
             {"bad\xFF", "bad" + r},
         })
        EXPECT_EQ(UTF8::displaySafe(c.in), c.out) << c.in;
}
