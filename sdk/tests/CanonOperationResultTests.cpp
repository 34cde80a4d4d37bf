/*
 * Pins down how an operation result carries a verdict, a message and an EDSDK error code, and how
 * Join chains two of them. A parameterised table drives the untyped join. The single tests cover
 * results made from exceptions, the rules for result data, and the typed join, which hands on the
 * second result's data. Typed results are built from a CanonOperationContext, so its Message,
 * EdsError and Data must be filled before the result is constructed. The last test covers the
 * defaults and equality of ExecutionOptions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/coord/OperationCanceledException.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/Canon/CanonOperationContext.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"
#include "sdk/Canon/ExecutionOptions.hpp"

namespace Lumiqhost::Canon {
namespace {

// One row of the table: the two inputs of Join, then the expected outcome. `name` becomes part of
// the test name, so it must be unique among the rows and hold only characters googletest accepts
// there.
struct JoinCase {
    const char* name;
    bool firstSuccess;
    std::string firstMessage;
    std::uint32_t firstError;
    bool secondSuccess;
    std::string secondMessage;
    std::uint32_t secondError;
    bool expectedSuccess;
    std::string expectedMessage;
    std::uint32_t expectedError;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// JoinCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << c.name;
}

class JoinTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinTest, ChainsVerdictMessageAndCode) {
    const JoinCase& c = GetParam();
    const CanonOperationResult<> first(c.firstSuccess, c.firstMessage, c.firstError);
    const CanonOperationResult<> second(c.secondSuccess, c.secondMessage, c.secondError);

    // The order matters: the message of `first` is put before that of `second`.
    const CanonOperationResult<> joined = first.Join(second);

    EXPECT_EQ(joined.IsSuccess(), c.expectedSuccess);
    // Checked apart from IsSuccess() so that the two answers cannot drift into agreeing with each
    // other.
    EXPECT_EQ(joined.IsFailure(), !c.expectedSuccess);
    EXPECT_EQ(joined.Message(), c.expectedMessage);
    EXPECT_EQ(joined.EdsError(), c.expectedError);
}

// The rows fix three rules. The verdict is a success only when both sides are. The messages are
// joined by one space even when a side is empty, so "" and "b" give " b". The second code wins
// unless it is 0: 7 then 0 stays 7, while 7 then 0x2019 gives 0x2019. A code on a successful first
// result is carried along as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinTest,
    ::testing::Values(JoinCase{"BothEmpty", true, "", 0, true, "", 0, true, " ", 0},
                      JoinCase{"BusySuccessThenFailureWithoutCode", true, "EdsOpenSession OK",
                               EDS_ERR_DEVICE_BUSY, false, "EdsSetPropertyData Error", 0, false,
                               "EdsOpenSession OK EdsSetPropertyData Error", EDS_ERR_DEVICE_BUSY},
                      JoinCase{"FailureThenSuccess", false, "a", 7, true, "b", 0, false, "a b", 7},
                      JoinCase{"LaterNonZeroCodeWins", false, "a", 7, false, "b", 0x2019, false, "a b",
                               0x2019},
                      JoinCase{"EmptyFirstMessage", true, "", 0, true, "b", 0, true, " b", 0}),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

// The type of the exception picks the code, 5 for a cancellation and 8 for the invalid argument,
// while the message is taken from what() unchanged.
TEST(CanonOperationResultTest, FromExceptionReportsMessageAndCodeByKind) {
    const CanonOperationResult<> canceled = CanonOperationResult<>::FromException(
        std::make_exception_ptr(Lumiq::Coord::OperationCanceledException()));
    EXPECT_TRUE(canceled.IsFailure());
    EXPECT_EQ(canceled.EdsError(), 5u);
    // Compared with a fresh exception's text, so a change of its default wording does not break
    // this test.
    EXPECT_EQ(canceled.Message(), Lumiq::Coord::OperationCanceledException().what());

    const CanonOperationResult<> invalid = CanonOperationResult<>::FromException(
        std::make_exception_ptr(std::invalid_argument("bad camera index")));
    EXPECT_TRUE(invalid.IsFailure());
    EXPECT_FALSE(invalid.IsSuccess());
    EXPECT_EQ(invalid.EdsError(), 8u);
    EXPECT_EQ(invalid.Message(), "bad camera index");
}

TEST(CanonOperationResultTest, CreateFailedKeepsExactlyMessageAndCode) {
    const CanonOperationResult<> failed = CanonOperationResult<>::CreateFailed("x", 0x2019);
    EXPECT_TRUE(failed.IsFailure());
    EXPECT_EQ(failed.Message(), "x");
    // The code went in as the number 0x2019, so this also ties that number to the SDK constant.
    EXPECT_EQ(failed.EdsError(), EDS_ERR_PTP_DEVICE_BUSY);
}

// Covers a data type that can be absent. A success needs data at construction; a failure may lack
// it, but then reading the data throws.
TEST(CanonOperationResultTest, ObjectDataMustBeSetOnSuccess) {
    CanonOperationContext<std::vector<int>> context;
    context.Message = "EdsGetChildCount OK";
    try {
        CanonOperationResult<std::vector<int>> result(true, context);
        FAIL() << "a success without data was accepted";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Result data is null on success message.");
    }

    // The same context, still without data, is accepted once the verdict is a failure, and its
    // message is kept.
    const CanonOperationResult<std::vector<int>> failed(false, context);
    EXPECT_TRUE(failed.IsFailure());
    EXPECT_EQ(failed.Message(), "EdsGetChildCount OK");
    try {
        (void)failed.ResultData();
        FAIL() << "data of a failed result without data was returned";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Result data is not available.");
    }

    // With data present the context that was refused above makes a valid success.
    context.Data = std::vector<int>{3, 4};
    const CanonOperationResult<std::vector<int>> succeeded(true, context);
    EXPECT_EQ(succeeded.ResultData(), (std::vector<int>{3, 4}));
}

TEST(CanonOperationResultTest, NullSharedPointerCountsAsAbsentObjectData) {
    CanonOperationContext<std::shared_ptr<std::string>> context;
    // Data is assigned here, but the pointer is null, so the context still reports no data and a
    // success cannot be built from it.
    context.Data = std::shared_ptr<std::string>();
    EXPECT_FALSE(context.HasData());
    EXPECT_THROW(CanonOperationResult<std::shared_ptr<std::string>>(true, context), std::logic_error);
}

// A number or a plain struct has no absent state: unset data reads as zero, and neither a success
// nor a read of a failed result throws.
TEST(CanonOperationResultTest, PlainValueDataIsAlwaysPresent) {
    struct Pair {
        std::int32_t a;
        bool b;
    };
    CanonOperationContext<std::uint32_t> number;
    number.EdsError = EDS_ERR_DEVICE_BUSY;
    const CanonOperationResult<std::uint32_t> failed(false, number);
    EXPECT_EQ(failed.ResultData(), 0u);
    EXPECT_EQ(failed.EdsError(), EDS_ERR_DEVICE_BUSY);

    // Data is never set, so the checks below hold only if the context zero-initialises the struct.
    const CanonOperationContext<Pair> pair;
    const CanonOperationResult<Pair> succeeded(true, pair);
    EXPECT_EQ(succeeded.ResultData().a, 0);
    EXPECT_FALSE(succeeded.ResultData().b);
}

TEST(CanonOperationResultTest, TypedJoinKeepsOtherDataAndChainingRules) {
    const CanonOperationResult<> first(true, "EdsOpenSession OK", 0);
    CanonOperationContext<std::string> context;
    context.Message = "EdsGetPropertyData OK";
    // The first result has code 0, so the busy code of this successful second one must reach the
    // joined result.
    context.EdsError = EDS_ERR_DEVICE_BUSY;
    context.Data = std::string("EOS");
    const CanonOperationResult<std::string> second(true, context);

    const CanonOperationResult<std::string> joined = first.Join(second);

    EXPECT_TRUE(joined.IsSuccess());
    EXPECT_EQ(joined.Message(), "EdsOpenSession OK EdsGetPropertyData OK");
    EXPECT_EQ(joined.EdsError(), EDS_ERR_DEVICE_BUSY);
    EXPECT_EQ(joined.ResultData(), "EOS");

    // Joining a typed result through the untyped form drops the data but keeps the rules.
    const CanonOperationResult<> untyped = first.Join(static_cast<const CanonOperationResult<>&>(second));
    EXPECT_EQ(untyped.Message(), joined.Message());
}

// A typed join has to supply data, so a failed second result without any makes it throw instead of
// returning a failure. Callers should check the second result before joining it in typed form.
TEST(CanonOperationResultTest, TypedJoinWithFailedOtherWithoutDataThrows) {
    const CanonOperationResult<> first(true, "a", 0);
    const CanonOperationResult<std::string> failed(false, CanonOperationContext<std::string>{});
    try {
        (void)first.Join(failed);
        FAIL() << "a typed join without data succeeded";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Result data is not available.");
    }
}

TEST(ExecutionOptionsTest, DefaultsToExecutorThreadWithValueEquality) {
    EXPECT_EQ(ExecutionOptions{}.RunOnThread, ExecutionOptions::RunThread::ExecutorThread);
    // Two separately built objects compare equal, so equality looks at the chosen thread and not
    // at identity.
    EXPECT_EQ(ExecutionOptions{ExecutionOptions::RunThread::MainThread},
              ExecutionOptions{ExecutionOptions::RunThread::MainThread});
    EXPECT_NE(ExecutionOptions{}, ExecutionOptions{ExecutionOptions::RunThread::MainThread});
}

}  // namespace
}  // namespace Lumiqhost::Canon
