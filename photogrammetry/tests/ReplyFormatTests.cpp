// The reply encoding of printJson and the decoding of a request line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json/JsonReader.hpp"
#include "photogrammetry/InputJson.hpp"
#include "photogrammetry/JsonHelpers.hpp"
#include "photogrammetry/tests/support/CapturingLineWriter.hpp"

namespace Meshfold {
namespace {

using ::testing::ElementsAre;

TEST(PrintJsonTest, TextsKeepUtf8AndEscapeSlashesQuotesAndControls) {
    CapturingLineWriter out;
    printJson(out, ErrorJson{.errorCode = "x", .errorMessage = "a/b \"q\" \\ \xC3\xA9\xE2\x82\xAC\n\x01"});
    EXPECT_THAT(out.Lines(),
                ElementsAre("{\"code\":\"error\",\"errorCode\":\"x\",\"errorMessage\":\"a\\/b \\\"q\\\" "
                            "\\\\ \xC3\xA9\xE2\x82\xAC\\n\\u0001\"}"));
}

// A console line carries texts from outside (a folder name, an engine message): none of them may
// start a line of its own or drive the terminal, and invalid UTF-8 is shown as U+FFFD.
TEST(PrintLineTest, ControlCharactersAreShownEscapedAndInvalidUtf8Replaced) {
    CapturingLineWriter out;
    // The literal is split before "1m" because a C++ hex escape takes every hex digit that follows
    // it, so \x9B1 would be read as one number. The bytes C2 9B are valid UTF-8 for the control
    // character U+009B and are shown as an escape, while the lone FF is no UTF-8 at all and is
    // replaced.
    out.printLine(
        "Warning: a\nFake line\r\x1B[2J\xC2\x9B"
        "1m\x7F\xFF end");
    EXPECT_THAT(out.Lines(),
                ElementsAre("Warning: a\\nFake line\\r\\u001B[2J\\u009B1m\\u007F\xEF\xBF\xBD end"));
}

TEST(PrintJsonTest, DoublesReadBackToTheSameValue) {
    CapturingLineWriter out;
    // These are values that a fixed number of digits would spoil: 0.1 and 1/3 have no exact binary
    // form, and 5e-324 is the smallest double above zero.
    const double values[] = {0.1, 1.0 / 3, 1e-7, 123456.789, 5e-324, 1.0, 0.0, -2.5e300};
    for (double value : values) {
        printJson(out, DoubleJson{.code = "v", .value = value});
    }
    std::vector<std::string> lines = out.Lines();
    // An assertion that stops the test, because the loop below uses one index for both lines and
    // values.
    ASSERT_EQ(lines.size(), std::size(values));
    for (size_t i = 0; i < lines.size(); ++i) {
        Lumiq::Json::JsonValue parsed = Lumiq::Json::ParseJson(lines[i]);
        // The comparison is exact, with no tolerance, so a single lost bit in the printed text
        // fails it.
        EXPECT_EQ(parsed.Find("value")->TryGetDouble(), values[i]) << lines[i];
        EXPECT_EQ(lines[i].find(' '), std::string::npos);
    }
    EXPECT_EQ(lines[0], R"({"code":"v","value":0.1})");
}

// JSON has no notation for NaN or infinity. The exception must come before the writer is handed
// anything, or the reader of the replies would get a broken line.
TEST(PrintJsonTest, ANonFiniteDoubleIsAFailureAndNothingIsWritten) {
    CapturingLineWriter out;
    for (double value : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(printJson(out, DoubleJson{.code = "v", .value = value}),
                     Lumiq::Json::JsonWriteException);
    }
    EXPECT_TRUE(out.Lines().empty());
}

TEST(PrintJsonTest, ErrorJsonReadsBackFromItsThreeKeys) {
    CapturingLineWriter out;
    printJson(out, ErrorJson{.errorCode = "busy", .errorMessage = "m"});
    // Only errorCode and errorMessage were set above, so the "error" read back here comes from the
    // default of the code field. Leaving out errorMessage further down makes the same read throw.
    ErrorJson read = ErrorJson::Read(Lumiq::Json::ParseJson(out.Lines().at(0)));
    EXPECT_EQ(read.code, "error");
    EXPECT_EQ(read.errorCode, "busy");
    EXPECT_EQ(read.errorMessage, "m");
    EXPECT_THROW(ErrorJson::Read(Lumiq::Json::ParseJson(R"({"code":"error","errorCode":"busy"})")),
                 Lumiq::Json::JsonReadException);
}

TEST(InputJsonTest, FieldsDecodeNullIsAbsentAndTheLastDuplicateWins) {
    // The key detail appears twice, first "raw" and then "full", and the unknown key other holds
    // nested values that must be skipped without an error.
    InputJson request = InputJson::Decode(
        R"({"code":"create3DModel","inputFolder":"/p","outputPath":null,"detail":"raw","detail":"full",)"
        R"("isObjectMaskingEnabled":false,"featureSensitivity":"normal","sampleOrdering":"unordered",)"
        R"("isCrossPlatform":true,"other":{"deep":[1]}})");
    EXPECT_EQ(request.code, "create3DModel");
    EXPECT_EQ(request.inputFolder, "/p");
    EXPECT_EQ(request.outputPath, std::nullopt);
    EXPECT_EQ(request.detail, "full");
    // An explicit false has to stay distinct from an absent field, which would compare equal to
    // nullopt.
    EXPECT_EQ(request.isObjectMaskingEnabled, false);
    EXPECT_EQ(request.featureSensitivity, "normal");
    EXPECT_EQ(request.sampleOrdering, "unordered");
    EXPECT_EQ(request.isCrossPlatform, true);
}

TEST(InputJsonTest, APrintedRequestDecodesToAnEqualOneWithAbsentFieldsLeftOut) {
    CapturingLineWriter out;
    // The detail text is built with its length, 5, since a plain literal would end at the zero
    // byte. Quote, backslash, zero byte and newline must all survive the trip through one line.
    InputJson full{.code = "create3DModel",
                   .inputFolder = "/photos/\xC3\xA9t\xC3\xA9 \"q\"",
                   .outputPath = "m\\n.usdz",
                   .detail = std::string("raw\0\n", 5),
                   .isObjectMaskingEnabled = false,
                   .featureSensitivity = "high",
                   .sampleOrdering = "sequential",
                   .isCrossPlatform = true};
    printJson(out, full);
    printJson(out, InputJson{.code = "cancel", .isCrossPlatform = false});
    ASSERT_EQ(out.Lines().size(), 2u);
    EXPECT_EQ(InputJson::Decode(out.Lines()[0]), full);
    // A field without a value is left out rather than written as null, while a false is written.
    EXPECT_EQ(out.Lines()[1], R"({"code":"cancel","isCrossPlatform":false})");
}

TEST(InputJsonTest, AWrongTypeNamesTheKeyInItsDescription) {
    try {
        InputJson::Decode(R"({"code":"cancel","detail":7})");
        // Reached only when Decode returns normally, so a missing exception cannot pass unnoticed.
        FAIL() << "decoded";
    } catch (const Lumiq::Json::JsonReadException& error) {
        // Line and byte count from zero: the text up to and including "detail": takes bytes 0 to
        // 25, so the 7 stands at byte 26.
        EXPECT_EQ(DescribeReadFailure(error),
                  "The value of detail is not a text. (at $.detail, line 0, byte 26)");
    }
}

}  // namespace
}  // namespace Meshfold
