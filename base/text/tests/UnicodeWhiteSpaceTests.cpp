/*
 * Runs one table of texts through trimming at both ends and through the blank check, so the two
 * are held to the same idea of white space.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/text/UnicodeWhiteSpace.hpp"

namespace Lumiq::Text {
namespace {

// `name` becomes part of the test's name, so it must be unique in the table and hold only letters
// and digits.
struct TrimCase {
    const char* name;
    std::string text;
    std::string trimmed;
};

class TrimUnicodeWhiteSpaceTest : public ::testing::TestWithParam<TrimCase> {};

// Multi-byte blanks are taken off both ends whole; anything else, an invalid byte included, stays.
TEST_P(TrimUnicodeWhiteSpaceTest, TakesOffBlanksAtBothEnds) {
    EXPECT_EQ(std::string(TrimUnicodeWhiteSpace(GetParam().text)), GetParam().trimmed);
    // A text is blank exactly when trimming leaves nothing, so no separate expected value is
    // needed.
    EXPECT_EQ(IsUnicodeBlank(GetParam().text), GetParam().trimmed.empty());
}

// In NbspAroundWord the literal is split before the 7, because a hex escape takes in every hex
// digit that follows it.
INSTANTIATE_TEST_SUITE_P(
    Texts, TrimUnicodeWhiteSpaceTest,
    ::testing::Values(TrimCase{"Empty", "", ""}, TrimCase{"AsciiBlanks", " \t\r\n\v\f", ""},
                      TrimCase{"Nbsps", "\xC2\xA0\xC2\xA0", ""},
                      TrimCase{"IdeographicAndNextLine", "\xE3\x80\x80\xC2\x85", ""},
                      TrimCase{"NbspAroundWord",
                               "\xC2\xA0"
                               "7\xE2\x80\x80",
                               "7"},
                      TrimCase{"InnerBlankKept", " a b ", "a b"},
                      TrimCase{"ZeroWidthSpaceIsNotBlank", "\xE2\x80\x8B", "\xE2\x80\x8B"},
                      TrimCase{"InvalidByteIsNotBlank", " \xFF ", "\xFF"},
                      TrimCase{"MultiByteWordEnd", " \xC3\xA9", "\xC3\xA9"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiq::Text
