/*
 * Pins down how the dispatcher picks a handler by method name and what a caller sees when that
 * handler fails. The tests build a dispatcher over fake handlers, pass it requests directly, and
 * then read the answers and log lines that the shared capture object collected. Despite its name,
 * DispatchAsync has done its work when it returns, so the checks follow without any waiting. A
 * handler's own failure becomes an answer, whereas cancellation of the dispatch and a request
 * without a method leave as exceptions.
 */
#include "diagnostics/engine/Dispatcher/DiagnosticsDispatcher.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "diagnostics/contract/results/PingResult.hpp"
#include "diagnostics/engine/tests/DiagnosticsApiCapture.hpp"
#include "diagnostics/engine/tests/FakeDiagnosticsHandler.hpp"

namespace Lumiqhost::Diagnostics::Dispatcher {
namespace {

using Contracts::Requests::DiagnosticsApiRequest;
using Diagnostics::DiagnosticsApiCapture;
using Diagnostics::FakeDiagnosticsHandler;
using Lumiq::Coord::CancellationToken;

class DiagnosticsDispatcherTest : public ::testing::Test {
  protected:
    // Wires the dispatcher to the fixture's capture for both outputs: answers go to its writer and
    // log lines to its logger under the dispatcher's source context. That context is the key by
    // which a test later looks up the messages.
    DiagnosticsDispatcher Make(std::vector<std::shared_ptr<IDiagnosticsHandler>> handlers) {
        return DiagnosticsDispatcher(std::move(handlers), capture_.writer,
                                     capture_.Logger(DiagnosticsDispatcher::kSourceContext));
    }
    // Builds a handler that answers at once with a ping result. It dereferences the request's id
    // unchecked, so each request sent to it must carry one.
    static std::shared_ptr<IDiagnosticsHandler> Pinging(std::string method) {
        return std::make_shared<FakeDiagnosticsHandler>(
            std::move(method), [](const DiagnosticsApiRequest& request,
                                  Protocol::IDiagnosticsResponseWriter& writer, const CancellationToken&) {
                writer.WriteResponseAsync(*request.Id(), std::make_shared<Contracts::Results::PingResult>());
            });
    }

    DiagnosticsApiCapture capture_;
};

TEST_F(DiagnosticsDispatcherTest, ThrowingHandlerIsLoggedAnsweredAndTheNextRequestServed) {
    auto dispatcher = Make({std::make_shared<FakeDiagnosticsHandler>(
                                "boom",
                                [](const auto&, auto&, const auto&) {
                                    // std::throw_with_nested attaches the exception being handled
                                    // at that moment, so it has to be called inside the catch
                                    // block. Thrown elsewhere, the outer error would carry no
                                    // inner cause and the check for "inner cause" below would
                                    // fail.
                                    try {
                                        throw std::out_of_range("inner cause");
                                    } catch (...) {
                                        std::throw_with_nested(std::runtime_error("outer failure"));
                                    }
                                }),
                            Pinging("ping")});
    // The failing request must not throw out of DispatchAsync; if it did, the second request would
    // never be sent. The different ids, 1 and 2, let the checks match each answer to its request.
    dispatcher.DispatchAsync(DiagnosticsApiRequest("1", "boom", std::nullopt), CancellationToken::None());
    dispatcher.DispatchAsync(DiagnosticsApiRequest("2", "ping", std::nullopt), CancellationToken::None());

    // Comparing the whole list also proves that the failure is logged exactly once and that the
    // ping logs no error.
    EXPECT_EQ(capture_.Messages(DiagnosticsDispatcher::kSourceContext, Lumiq::Log::LogLevel::Error),
              std::vector<std::string>{"Diagnostics method 'boom' failed"});
    const auto answers = capture_.ApiValues();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(DiagnosticsApiCapture::Text(answers[0], {"id"}), "1");
    EXPECT_EQ(DiagnosticsApiCapture::Text(answers[0], {"error", "code"}), "internal_error");
    // The answer has to describe the whole chain, outer and nested exception, each with its type
    // name in front of its text. The checks search for parts, leaving the wording around them
    // free.
    const std::string message = DiagnosticsApiCapture::Text(answers[0], {"error", "message"});
    EXPECT_NE(message.find("std::runtime_error: outer failure"), std::string::npos) << message;
    EXPECT_NE(message.find("std::out_of_range: inner cause"), std::string::npos) << message;
    EXPECT_EQ(DiagnosticsApiCapture::Text(answers[1], {"id"}), "2");
    EXPECT_TRUE(answers[1].Find("ok")->GetBool());
}

TEST_F(DiagnosticsDispatcherTest, CancellationOfTheDispatchPassesThroughUnanswered) {
    Lumiq::Coord::CancellationTokenSource source;
    auto dispatcher = Make({std::make_shared<FakeDiagnosticsHandler>(
        "wait", [&source](const auto&, auto&, const CancellationToken& token) {
            // The handler cancels the very source whose token the dispatch was given, so the
            // exception comes from the dispatch's own cancellation. It then passes to the caller
            // and no answer is written.
            source.Cancel();
            token.ThrowIfCancellationRequested();
        })});
    EXPECT_THROW(dispatcher.DispatchAsync(DiagnosticsApiRequest("1", "wait", std::nullopt), source.Token()),
                 Lumiq::Coord::OperationCanceledException);
    EXPECT_TRUE(capture_.ApiJsons().empty());
}

// The exception type is the same as in the test above, but the dispatch's token is None and was
// never cancelled. The dispatcher must therefore look at the token, not only at the type, and
// treat this as an ordinary handler failure.
TEST_F(DiagnosticsDispatcherTest, CancellationOfSomethingElseIsAnInternalError) {
    auto dispatcher = Make({std::make_shared<FakeDiagnosticsHandler>(
        "wait", [](const auto&, auto&, const auto&) { throw Lumiq::Coord::OperationCanceledException(); })});
    dispatcher.DispatchAsync(DiagnosticsApiRequest("1", "wait", std::nullopt), CancellationToken::None());
    const auto answers = capture_.ApiValues();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(DiagnosticsApiCapture::Text(answers[0], {"error", "code"}), "internal_error");
}

// Names are compared with their case, so "Ping" does not find "ping". A name of one space is
// looked up like any other and quoted unchanged in the message; only the empty name is refused, as
// the next test shows.
TEST_F(DiagnosticsDispatcherTest, UnknownAndWrongCaseNamesAreUnknownMethods) {
    auto dispatcher = Make({Pinging("ping")});
    dispatcher.DispatchAsync(DiagnosticsApiRequest("a", "Ping", std::nullopt), CancellationToken::None());
    dispatcher.DispatchAsync(DiagnosticsApiRequest("b", " ", std::nullopt), CancellationToken::None());
    const auto answers = capture_.ApiValues();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(DiagnosticsApiCapture::Text(answers[0], {"error", "code"}), "unknown_method");
    EXPECT_EQ(DiagnosticsApiCapture::Text(answers[0], {"error", "message"}), "Unknown method 'Ping'.");
    EXPECT_EQ(DiagnosticsApiCapture::Text(answers[1], {"error", "message"}), "Unknown method ' '.");
}

// An empty method is a broken precondition of the caller, so it ends in an exception instead of an
// unknown_method answer.
TEST_F(DiagnosticsDispatcherTest, RequestWithoutMethodIsRefused) {
    auto dispatcher = Make({Pinging("ping")});
    EXPECT_THROW(
        dispatcher.DispatchAsync(DiagnosticsApiRequest("a", "", std::nullopt), CancellationToken::None()),
        std::invalid_argument);
}

TEST_F(DiagnosticsDispatcherTest, DuplicateNamesAreNamedOnceInOrderOfFirstOccurrence) {
    try {
        // The names b, a, b, a, b, c give "b, a": b occurs three times but is named once, b comes
        // before a because it was seen first, and c is left out because it is unique. The check
        // happens during construction, so no request is needed.
        Make({Pinging("b"), Pinging("a"), Pinging("b"), Pinging("a"), Pinging("b"), Pinging("c")});
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Duplicate diagnostics method names: b, a");
    }
}

// The handler named "b" is registered ahead of "a", so a dispatcher that sorted by name would fail
// here. The vectors compare shared pointers, which means the same handler objects must come back.
TEST_F(DiagnosticsDispatcherTest, HandlersKeepTheirRegistrationOrder) {
    const auto second = Pinging("a");
    const auto first = Pinging("b");
    auto dispatcher = Make({first, second});
    EXPECT_EQ(dispatcher.Handlers(), (std::vector<std::shared_ptr<IDiagnosticsHandler>>{first, second}));
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Dispatcher
