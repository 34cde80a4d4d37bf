// Control characters made visible for terminals and log lines: every escaped class, what is kept.

#include <gtest/gtest.h>

#include <string>

#include "base/text/VisibleControls.hpp"

namespace Lumiq::Text {
namespace {

// The fields are std::string rather than char pointers, so that an input can hold a NUL byte.
struct VisibleCase {
    std::string name;
    std::string input;
    std::string expected;
};

class VisibleControlsTest : public testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleControlsTest, EscapesControlsAndKeepsTheRest) {
    const VisibleCase& c = GetParam();
    EXPECT_EQ(WithVisibleControls(c.input), c.expected);
    // An escape always differs from the control it replaces, so a changed text means that a
    // control was there. Inputs that must stay unchanged therefore also test the answer false.
    EXPECT_EQ(HasControlCharacters(c.input), c.input != c.expected);
}

// NulAndBell passes the length 4, since a plain literal would end at the NUL. The C1 introducer is
// split before "31m" so that the hex escape does not take in the digits. C1Boundaries holds both
// ends of the range, 80 and 9F, and the first value past it, A0, which is kept. InvalidUtf8Kept
// ends in C2, so the look at the following byte must not run past the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, VisibleControlsTest,
    testing::Values(VisibleCase{"Plain", "hello world", "hello world"}, VisibleCase{"Empty", "", ""},
                    VisibleCase{"ForgedLogLine", "hello\n2026-01-01T00:00:00.000Z [FTL] x",
                                "hello\\n2026-01-01T00:00:00.000Z [FTL] x"},
                    VisibleCase{"CarriageReturnAndTab", "a\rb\tc", "a\\rb\\tc"},
                    VisibleCase{"BackspaceAndFormFeed", "\b\f", "\\b\\f"},
                    VisibleCase{"TerminalColour", "id=e\x1B[31mX", "id=e\\u001B[31mX"},
                    VisibleCase{"NulAndBell", std::string("a\0b\x07", 4), "a\\u0000b\\u0007"},
                    VisibleCase{"Delete", "x\x7Fy", "x\\u007Fy"},
                    VisibleCase{"C1ControlSequenceIntroducer",
                                "\xC2\x9B"
                                "31m",
                                "\\u009B31m"},
                    VisibleCase{"C1Boundaries", "\xC2\x80\xC2\x9F\xC2\xA0", "\\u0080\\u009F\xC2\xA0"},
                    VisibleCase{"BackslashKept", "C:\\dir\\n", "C:\\dir\\n"},
                    VisibleCase{"UnicodeKept", "caf\xC3\xA9 \xE2\x86\x90", "caf\xC3\xA9 \xE2\x86\x90"},
                    VisibleCase{"InvalidUtf8Kept", "\xFF\xC2", "\xFF\xC2"}),
    [](const testing::TestParamInfo<VisibleCase>& info) { return info.param.name; });

TEST(VisibleControlsAppendTest, AppendsAfterWhatIsThere) {
    // Starts with text in place, to show that the call appends and does not clear `out`.
    std::string out = "prefix:";
    AppendWithVisibleControls(out, "a\nb");
    EXPECT_EQ(out, "prefix:a\\nb");
}

}  // namespace
}  // namespace Lumiq::Text
