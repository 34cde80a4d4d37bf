/*
 * Checks repair, validation and decoding against each other and against fixed byte sequences. Each
 * repaired text must itself be valid.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/text/Utf8.hpp"

namespace Lumiq::Text {
namespace {

TEST(Utf8Test, InvalidSequencesBecomeOneReplacementCharacterEach) {
    const std::string r = "\xEF\xBF\xBD";
    // In the row with FF between two such runs, two steps cover 16 letters; the next eight bytes
    // include FF, so the check goes on byte by byte.
    const std::string ascii(20, 'a');  // long enough for the eight-byte ASCII steps
    struct Case {
        std::string in;
        std::string out;
    };
    // ED A0 80 gives three replacements: A0 is not allowed after ED, so ED counts alone, and A0
    // and 80 cannot start a sequence.
    for (const Case& c : {
             Case{"abc", "abc"},
             Case{"\xC3\xA9", "\xC3\xA9"},
             Case{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
             Case{"a\xFF"
                  "b",
                  "a" + r + "b"},
             Case{"\xE2\x82", r},  // cut at the end: one maximal subpart
             Case{"\xE2\x82x", r + "x"},
             Case{"\xED\xA0\x80", r + r + r},          // surrogate
             Case{"\xC0\xAF", r + r},                  // overlong
             Case{"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
             Case{"\x80\x80", r + r},
             Case{ascii + "\xFF" + ascii, ascii + r + ascii},
         }) {
        EXPECT_EQ(RepairUtf8(c.in), c.out) << c.in;
        // Valid means that repair changes nothing. This holds because repair always alters invalid
        // input.
        EXPECT_EQ(IsValidUtf8(c.in), c.in == c.out) << c.in;
        EXPECT_TRUE(IsValidUtf8(RepairUtf8(c.in))) << c.in;
    }
}

TEST(Utf8Test, DecodesCodePoints) {
    struct Case {
        std::string_view in;
        std::size_t length;
        std::uint32_t codePoint;
    };
    for (const Case& c : {Case{"A", 1, 0x41}, Case{"\xC3\xA9", 2, 0xE9}, Case{"\xE2\x82\xAC", 3, 0x20AC},
                          Case{"\xF0\x9F\x98\x80", 4, 0x1F600}}) {
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        ASSERT_TRUE(DecodeUtf8Sequence(c.in, 0, length, codePoint)) << c.in;
        EXPECT_EQ(length, c.length);
        // For E2 82 AC the bits add up as 0x2000 + 0x80 + 0x2C = 0x20AC.
        EXPECT_EQ(codePoint, c.codePoint);
    }
}

}  // namespace
}  // namespace Lumiq::Text
