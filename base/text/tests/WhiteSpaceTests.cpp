// The named white-space sets, code point by code point, and trimming mixed text by each of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/text/AsciiWhiteSpace.hpp"
#include "base/text/UnicodeWhiteSpace.hpp"

namespace Lumiq::Text {
namespace {

// One character in two forms, as a number and as bytes, with the answer expected from each set.
// The two forms must name the same character, because the test checks the number and the bytes
// against the same flag.
struct CodePointCase {
    const char* name;
    std::uint32_t codePoint;
    std::string utf8;  // its UTF-8 bytes
    bool unicode;      // in the Unicode White_Space set
    bool ascii;        // in kAsciiWhiteSpace (std::isspace in the "C" locale)
    bool json;         // in kJsonWhiteSpace (RFC 8259: space, tab, LF, CR)
};

class WhiteSpaceSetTest : public testing::TestWithParam<CodePointCase> {};

// Asks every function about the same character, so a set that is right by code point but wrong by
// bytes fails here.
TEST_P(WhiteSpaceSetTest, EachSetJudgesTheCodePointAsDocumented) {
    const CodePointCase& c = GetParam();
    EXPECT_EQ(IsUnicodeWhiteSpace(c.codePoint), c.unicode);
    // The length must cover the whole character: 3 for the ideographic space E3 80 80, and 0 for
    // the zero width space although it has three bytes too.
    EXPECT_EQ(UnicodeWhiteSpaceLengthAt(c.utf8, 0), c.unicode ? c.utf8.size() : 0u);
    // With one character as the whole text, blank and white space mean the same.
    EXPECT_EQ(IsUnicodeBlank(c.utf8), c.unicode);
    // The ASCII sets judge bytes: a multi-byte character is never in them, whatever its code point.
    EXPECT_EQ(IsAsciiBlank(c.utf8), c.ascii);
    EXPECT_EQ(IsAsciiBlank(c.utf8, kJsonWhiteSpace), c.json);
    // IsAsciiWhiteSpace takes a single char, so it can only be asked about rows of one byte;
    // NextLine, C2 85, is skipped here.
    if (c.utf8.size() == 1) {
        EXPECT_EQ(IsAsciiWhiteSpace(c.utf8[0]), c.ascii);
        EXPECT_EQ(IsAsciiWhiteSpace(c.utf8[0], kJsonWhiteSpace), c.json);
    }
}

// The run U+2000 to U+200A is listed in full, with U+200B as the first code point past its end;
// the C0 controls and DEL test the ASCII sets on both sides of their members. Nul is built with
// std::string(1, '\0') because a plain literal would give an empty string, which counts as blank
// and would fail the row.
INSTANTIATE_TEST_SUITE_P(
    CodePoints, WhiteSpaceSetTest,
    testing::Values(CodePointCase{"Tab", 0x09, "\t", true, true, true},
                    CodePointCase{"LineFeed", 0x0A, "\n", true, true, true},
                    CodePointCase{"VerticalTab", 0x0B, "\v", true, true, false},
                    CodePointCase{"FormFeed", 0x0C, "\f", true, true, false},
                    CodePointCase{"CarriageReturn", 0x0D, "\r", true, true, true},
                    CodePointCase{"Space", 0x20, " ", true, true, true},
                    CodePointCase{"NextLine", 0x85, "\xC2\x85", true, false, false},
                    CodePointCase{"NoBreakSpace", 0xA0, "\xC2\xA0", true, false, false},
                    CodePointCase{"OghamSpaceMark", 0x1680, "\xE1\x9A\x80", true, false, false},
                    CodePointCase{"EnQuad", 0x2000, "\xE2\x80\x80", true, false, false},
                    CodePointCase{"EmQuad", 0x2001, "\xE2\x80\x81", true, false, false},
                    CodePointCase{"EnSpace", 0x2002, "\xE2\x80\x82", true, false, false},
                    CodePointCase{"EmSpace", 0x2003, "\xE2\x80\x83", true, false, false},
                    CodePointCase{"ThreePerEmSpace", 0x2004, "\xE2\x80\x84", true, false, false},
                    CodePointCase{"FourPerEmSpace", 0x2005, "\xE2\x80\x85", true, false, false},
                    CodePointCase{"SixPerEmSpace", 0x2006, "\xE2\x80\x86", true, false, false},
                    CodePointCase{"FigureSpace", 0x2007, "\xE2\x80\x87", true, false, false},
                    CodePointCase{"PunctuationSpace", 0x2008, "\xE2\x80\x88", true, false, false},
                    CodePointCase{"ThinSpace", 0x2009, "\xE2\x80\x89", true, false, false},
                    CodePointCase{"HairSpace", 0x200A, "\xE2\x80\x8A", true, false, false},
                    CodePointCase{"LineSeparator", 0x2028, "\xE2\x80\xA8", true, false, false},
                    CodePointCase{"ParagraphSeparator", 0x2029, "\xE2\x80\xA9", true, false, false},
                    CodePointCase{"NarrowNoBreakSpace", 0x202F, "\xE2\x80\xAF", true, false, false},
                    CodePointCase{"MediumMathematicalSpace", 0x205F, "\xE2\x81\x9F", true, false, false},
                    CodePointCase{"IdeographicSpace", 0x3000, "\xE3\x80\x80", true, false, false},
                    // Near misses: controls, format characters and spaces that White_Space leaves out.
                    CodePointCase{"Nul", 0x00, std::string(1, '\0'), false, false, false},
                    CodePointCase{"FileSeparator", 0x1C, "\x1C", false, false, false},
                    CodePointCase{"UnitSeparator", 0x1F, "\x1F", false, false, false},
                    CodePointCase{"Delete", 0x7F, "\x7F", false, false, false},
                    CodePointCase{"Letter", 0x61, "a", false, false, false},
                    CodePointCase{"PaddingCharacterC1", 0x80, "\xC2\x80", false, false, false},
                    CodePointCase{"MongolianVowelSeparator", 0x180E, "\xE1\xA0\x8E", false, false, false},
                    CodePointCase{"ZeroWidthSpace", 0x200B, "\xE2\x80\x8B", false, false, false},
                    CodePointCase{"ZeroWidthNonJoiner", 0x200C, "\xE2\x80\x8C", false, false, false},
                    CodePointCase{"WordJoiner", 0x2060, "\xE2\x81\xA0", false, false, false},
                    CodePointCase{"ByteOrderMark", 0xFEFF, "\xEF\xBB\xBF", false, false, false}),
    [](const testing::TestParamInfo<CodePointCase>& info) { return std::string(info.param.name); });

TEST(UnicodeWhiteSpaceLengthTest, BrokenOrDisguisedSequencesAreNoWhiteSpace) {
    // Two bytes of U+2000 then an ASCII byte; a lead byte at the end; the overlong two-byte form of a
    // space; the overlong three-byte form of U+0085.
    for (const std::string& bytes : {std::string("\xE2\x80\x41"), std::string("\xE2\x80"),
                                     std::string("\xC0\xA0"), std::string("\xE0\x82\x85")}) {
        // E2 80 41 fails at its third byte, as 41 is no continuation byte. C0 A0 would come to
        // 0x20 and E0 82 85 to 0x85 if their bits were simply joined, so a decoder that let
        // overlong forms through would wrongly report white space here.
        EXPECT_EQ(UnicodeWhiteSpaceLengthAt(bytes, 0), 0u) << testing::PrintToString(bytes);
        // The trim behind the blank check stops at the first byte, so something is left over.
        EXPECT_FALSE(IsUnicodeBlank(bytes)) << testing::PrintToString(bytes);
    }
}

// The rows fill these fields by position: the text, then start, end and both for the Unicode set,
// then the same three for ASCII. The unnamed namespace keeps this type apart from a TrimCase in
// another test file of the same program.
struct TrimCase {
    const char* name;
    std::string text;
    std::string unicodeStart, unicodeEnd, unicodeBoth;
    std::string asciiStart, asciiEnd, asciiBoth;
};

class TrimTest : public testing::TestWithParam<TrimCase> {};

// Trimming one end must leave the other end alone, so each end is tested by itself before both
// together.
TEST_P(TrimTest, EachSetTakesOffItsOwnWhiteSpaceOnly) {
    const TrimCase& c = GetParam();
    EXPECT_EQ(std::string(TrimUnicodeWhiteSpaceStart(c.text)), c.unicodeStart);
    EXPECT_EQ(std::string(TrimUnicodeWhiteSpaceEnd(c.text)), c.unicodeEnd);
    EXPECT_EQ(std::string(TrimUnicodeWhiteSpace(c.text)), c.unicodeBoth);
    EXPECT_EQ(std::string(TrimAsciiWhiteSpaceStart(c.text)), c.asciiStart);
    EXPECT_EQ(std::string(TrimAsciiWhiteSpaceEnd(c.text)), c.asciiEnd);
    EXPECT_EQ(std::string(TrimAsciiWhiteSpace(c.text)), c.asciiBoth);
}

// In UnicodeOutsideAscii the Unicode trim takes LF and then all three bytes of E3 80 80 off the
// end, while the ASCII trim takes LF and stops at the byte 80; at the start it stops at C2, so the
// tab behind it stays. In InvalidBytesStop the hair space goes, then the stray 80 holds: the step
// back reaches "x", which is no blank. At the start E2 is followed by a space and does not decode,
// so nothing is taken off.
INSTANTIATE_TEST_SUITE_P(
    MixedTexts, TrimTest,
    testing::Values(
        // NBSP, tab, "a b", ideographic space, LF.
        TrimCase{"UnicodeOutsideAscii", "\xC2\xA0\ta b\xE3\x80\x80\n", "a b\xE3\x80\x80\n", "\xC2\xA0\ta b",
                 "a b", "\xC2\xA0\ta b\xE3\x80\x80\n", "\xC2\xA0\ta b\xE3\x80\x80",
                 "\xC2\xA0\ta b\xE3\x80\x80"},
        // Tab, vertical tab, "x", form feed, space, CR.
        TrimCase{"AsciiOnly", "\t\vx\f \r", "x\f \r", "\t\vx", "x", "x\f \r", "\t\vx", "x"},
        TrimCase{"NothingToTrim", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9",
                 "caf\xC3\xA9", "caf\xC3\xA9"},
        TrimCase{"WhiteSpaceOnly", " \xE2\x80\xA8 ", "", "", "", "\xE2\x80\xA8 ", " \xE2\x80\xA8",
                 "\xE2\x80\xA8"},
        // A stray continuation byte before a hair space at the end, and a lone lead byte at the start.
        TrimCase{"InvalidBytesStop", "\xE2 x\x80\xE2\x80\x8A", "\xE2 x\x80\xE2\x80\x8A", "\xE2 x\x80",
                 "\xE2 x\x80", "\xE2 x\x80\xE2\x80\x8A", "\xE2 x\x80\xE2\x80\x8A", "\xE2 x\x80\xE2\x80\x8A"}),
    [](const testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

TEST(JsonWhiteSpaceTest, VerticalTabAndFormFeedAreNotTrimmed) {
    // Four characters go from the start, but only the last tab from the end, because the form feed
    // before it is not in the JSON set. The default set would leave just "{}".
    EXPECT_EQ(TrimAsciiWhiteSpace(" \r\n\t{}\v\f\t", kJsonWhiteSpace), "{}\v\f");
    // The line feed is in the set but stays, as trimming never looks past the first character that
    // is not.
    EXPECT_EQ(TrimAsciiWhiteSpaceStart("\f\n1", kJsonWhiteSpace), "\f\n1");
}

}  // namespace
}  // namespace Lumiq::Text
