// ASCII case folding and ignore-case comparison: letters A-Z and a-z only; every other byte stays.

#include <gtest/gtest.h>

#include <string>

#include "base/text/AsciiCase.hpp"

namespace Lumiq::Text {
namespace {

struct FoldCase {
    const char* name;
    std::string text;
    std::string lower;
    std::string upper;
};

class AsciiFoldTest : public testing::TestWithParam<FoldCase> {};

TEST_P(AsciiFoldTest, OnlyAsciiLettersChangeCase) {
    EXPECT_EQ(ToLowerAscii(GetParam().text), GetParam().lower);
    EXPECT_EQ(ToUpperAscii(GetParam().text), GetParam().upper);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AsciiFoldTest,
    testing::Values(FoldCase{"Empty", "", "", ""},
                    FoldCase{"LettersAtTheEdges", "AZaz@[`{", "azaz@[`{", "AZAZ@[`{"},
                    FoldCase{"DigitsAndPunctuation", "IMG_0001.JPG", "img_0001.jpg", "IMG_0001.JPG"},
                    // U+00C4 and U+00E4 ("Ä", "ä"), U+0130 (dotted capital I), U+212A (Kelvin sign).
                    FoldCase{"NonAsciiBytesStay", "\xC3\x84\xC3\xA4 \xC4\xB0 \xE2\x84\xAA",
                             "\xC3\x84\xC3\xA4 \xC4\xB0 \xE2\x84\xAA",
                             "\xC3\x84\xC3\xA4 \xC4\xB0 \xE2\x84\xAA"},
                    FoldCase{"NulAndHighBytes", std::string("A\0\xFF", 3), std::string("a\0\xFF", 3),
                             std::string("A\0\xFF", 3)}),
    [](const testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

struct CompareCase {
    const char* name;
    std::string left;
    std::string right;
    int order;  // the sign of CompareIgnoreCaseAscii(left, right)
};

class AsciiCompareTest : public testing::TestWithParam<CompareCase> {};

TEST_P(AsciiCompareTest, ComparesLowerCasedBytes) {
    const CompareCase& c = GetParam();
    const int order = CompareIgnoreCaseAscii(c.left, c.right);
    EXPECT_EQ((order > 0) - (order < 0), c.order);
    const int reverse = CompareIgnoreCaseAscii(c.right, c.left);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order);
    EXPECT_EQ(EqualsIgnoreCaseAscii(c.left, c.right), c.order == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, AsciiCompareTest,
    testing::Values(CompareCase{"SameLettersOtherCase", "Logging:LogLevel", "LOGGING:loglevel", 0},
                    CompareCase{"BothEmpty", "", "", 0},
                    CompareCase{"PrefixSortsFirst", "Log", "logging", -1},
                    // "_" (0x5F) sorts after "A" to "Z" but before "a" to "z": lower-casing comes first.
                    CompareCase{"UnderscoreAfterLetters", "A_", "AB", -1},
                    CompareCase{"UnderscoreAgainstUpperCase", "_", "Z", -1},
                    // Upper and lower case of a letter outside ASCII are different bytes.
                    CompareCase{"NonAsciiLettersCompareExactly", "\xC3\x84", "\xC3\xA4", -1},
                    CompareCase{"HighBytesSortAfterAscii", "\xC3\xA9", "z", 1},
                    CompareCase{"KelvinSignIsNoK", "\xE2\x84\xAA", "k", 1}),
    [](const testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiq::Text
