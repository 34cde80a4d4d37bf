/*
 * Drives CommandExecutor with a fake echo handler and checks handler lifetime, lookup errors,
 * cancellation and log lines. Make wires the executor from two tables, a registry from request
 * type to handler type and a factory that creates handlers by type, so a test can miss in either
 * one. The fakes write to a shared HandlerJournal, which lets a test see what handlers did after
 * the executor has destroyed them. The log is captured in the fixture and compared line by line.
 */
#include "server/Infrastructure/Command/CommandExecutor.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "protocol/request/EchoCmdRequest.hpp"
#include "protocol/request/TakeCmdRequest.hpp"
#include "protocol/response/EchoCmdResponse.hpp"
#include "server/Infrastructure/Command/CommandHandler.hpp"
#include "testing/CapturedLog.hpp"

namespace Lumiqhost::Infrastructure::Command {
namespace {

using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;
using Lumiq::Log::LogLevel;
using LumiqServerApi::Abstraction::Enum::CmdResultType;
using LumiqServerApi::Request::EchoCmdRequest;
using LumiqServerApi::Request::TakeCmdRequest;
using LumiqServerApi::Response::EchoCmdResponse;

// What the fake handlers of one fixture did: how many were made, are alive, answered.
struct HandlerJournal {
    std::atomic<int> made{0};
    // Falls again in the handler's destructor, so made 2 with alive 0 means that two handlers came
    // and went.
    std::atomic<int> alive{0};
    std::atomic<int> answered{0};
};

// AnswerError returns a normal response whose result is Error, while Throw leaves the handler by
// an exception.
enum class Behaviour { Answer, AnswerError, Throw, WaitForCancellation };

class FakeEchoHandler final : public CommandHandler<EchoCmdRequest, EchoCmdResponse> {
  public:
    FakeEchoHandler(std::shared_ptr<HandlerJournal> journal, Behaviour behaviour, Lumiq::Log::Logger logger)
        : CommandHandler(std::move(logger)), journal_(std::move(journal)), behaviour_(behaviour) {
        ++journal_->made;
        ++journal_->alive;
    }
    ~FakeEchoHandler() override { --journal_->alive; }

    using CommandHandler::HandleAsync;
    // Without the using-declaration above, this override would hide the other HandleAsync
    // overloads of the base class.
    std::shared_ptr<const EchoCmdResponse> HandleAsync(const EchoCmdRequest& request,
                                                       const CancellationToken& token) override {
        // Counted before the behaviour is chosen, so a handler that throws counts as well.
        ++journal_->answered;
        switch (behaviour_) {
            case Behaviour::Throw:
                throw std::runtime_error("camera on fire");
            case Behaviour::WaitForCancellation:
                // The limit of 30 seconds turns a token that is never cancelled into a
                // runtime_error instead of a hanging test. On cancellation the next call throws
                // OperationCanceledException, which a test can tell apart by its type.
                if (token.WaitFor(std::chrono::seconds(30))) {
                    token.ThrowIfCancellationRequested();
                }
                throw std::runtime_error("the token was never cancelled");
            case Behaviour::AnswerError:
            case Behaviour::Answer:
                break;
        }
        CmdResultType result =
            behaviour_ == Behaviour::AnswerError ? CmdResultType::Error : CmdResultType::Ok;
        // The text busy goes out with Ok too, so whether a warning is logged depends on the result
        // and not on the presence of a message.
        return std::make_shared<const EchoCmdResponse>(EchoCmdResponse::Fields{
            request.ClientId(), request.ClientSeqId(), result, "busy", request.CmdReqData()});
    }

  private:
    std::shared_ptr<HandlerJournal> journal_;
    Behaviour behaviour_;
};

class CommandExecutorTest : public testing::Test {
  protected:
    // An executor whose registry maps EchoCmdRequest to FakeEchoHandler; `withMaker` false leaves the
    // factory without it.
    std::unique_ptr<CommandExecutor> Make(Behaviour behaviour, LogLevel level = LogLevel::Trace,
                                          bool withMaker = true) {
        auto factory = std::make_shared<CommandHandlerFactory>();
        if (withMaker) {
            // The maker captures the fixture to reach its journal and log, so the executor must
            // not outlive the fixture.
            factory->Add(typeid(FakeEchoHandler), [this, behaviour] {
                return std::make_unique<FakeEchoHandler>(journal_, behaviour,
                                                         Logger("Tests.FakeEchoHandler"));
            });
        }
        // The registry holds this entry even when withMaker is false; the handler type is then
        // found but cannot be made. The third member is the name shown in the "Found handler type"
        // trace line.
        auto registry =
            std::make_shared<const CommandHandlerRegistry>(std::vector<CommandHandlerRegistration>{
                {typeid(EchoCmdRequest), typeid(FakeEchoHandler), "Tests.FakeEchoHandler"}});
        // The level limits the executor's own logger; the handler's logger stays at Trace.
        return std::make_unique<CommandExecutor>(factory, registry,
                                                 Logger(CommandExecutor::kSourceContext, level));
    }

    static EchoCmdRequest Request(std::string data = "hi") {
        return EchoCmdRequest(EchoCmdRequest::Fields{std::move(data), "c1", 7});
    }

    // Each logger writes to the pipeline of log_ but has its own minimum level, so one test can
    // silence one category and keep another.
    Lumiq::Log::Logger Logger(std::string_view category, LogLevel level = LogLevel::Trace) const {
        return Lumiq::Log::Logger(log_.Factory().Pipeline(), std::string(category), level);
    }

    std::vector<std::string> LinesAt(LogLevel level) const {
        std::vector<std::string> lines;
        for (const auto& line : log_.Lines()) {
            if (line.level == level) {
                lines.push_back(line.message);
            }
        }
        return lines;
    }

    Lumiq::Testing::CapturedLog log_;
    std::shared_ptr<HandlerJournal> journal_ = std::make_shared<HandlerJournal>();
};

TEST_F(CommandExecutorTest, EveryCommandGetsItsOwnHandlerReleasedWhenItEnds) {
    auto executor = Make(Behaviour::Answer);
    auto first = executor->ExecuteAsync(Request("a"), CancellationToken::None());
    // Checked between the two commands, to show that the handler is gone when its command returns
    // and not just when the next one starts.
    EXPECT_EQ(journal_->alive, 0);
    auto second = executor->ExecuteAsync(Request("b"), CancellationToken::None());
    EXPECT_EQ(journal_->alive, 0);
    EXPECT_EQ(journal_->made, 2);
    EXPECT_EQ(journal_->answered, 2);

    // The response is read after its handler was destroyed, so it must not depend on the handler.
    const auto* echo = dynamic_cast<const EchoCmdResponse*>(second.get());
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->CmdResData(), "b");
    EXPECT_EQ(echo->ClientSeqId(), 7);
}

TEST_F(CommandExecutorTest, RequestWithoutHandlerFailsNamingItsFullType) {
    auto executor = Make(Behaviour::Answer);
    // Default fields are enough, because the registry has no entry for this type and the lookup
    // fails first.
    TakeCmdRequest take(TakeCmdRequest::Fields{});
    try {
        executor->ExecuteAsync(take, CancellationToken::None());
        FAIL() << "no error";
    } catch (const std::logic_error& error) {
        // Type names are written with dots in place of the C++ double colons.
        EXPECT_STREQ(error.what(), "No handler found for command type LumiqServerApi.Request.TakeCmdRequest");
    }
}

TEST_F(CommandExecutorTest, HandlerThatCannotBeMadeFailsAsNotRegistered) {
    // The registry knows the handler type but the factory has no maker for it. This is a
    // logic_error like the missing registry entry, so the text is what tells the two apart.
    auto executor = Make(Behaviour::Answer, LogLevel::Trace, false);
    try {
        executor->ExecuteAsync(Request(), CancellationToken::None());
        FAIL() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(),
                     "Handler for command type LumiqServerApi.Request.EchoCmdRequest is not registered.");
    }
}

TEST_F(CommandExecutorTest, CancelledTokenEndsBeforeAnyHandlerIsMade) {
    auto executor = Make(Behaviour::Answer);
    CancellationTokenSource source;
    source.Cancel();
    EXPECT_THROW(executor->ExecuteAsync(Request(), source.Token()), OperationCanceledException);
    // No handler was made, which shows that the token is looked at before the factory is asked.
    EXPECT_EQ(journal_->made, 0);
}

TEST_F(CommandExecutorTest, HandlerFailurePassesThroughAndTheHandlerIsReleased) {
    auto executor = Make(Behaviour::Throw);
    EXPECT_THROW(executor->ExecuteAsync(Request(), CancellationToken::None()), std::runtime_error);
    EXPECT_EQ(journal_->answered, 1);
    // The handler must also be released when the exception unwinds the executor.
    EXPECT_EQ(journal_->alive, 0);
}

TEST_F(CommandExecutorTest, DeadlineOnTheTokenEndsAWaitingHandlerWithACancellation) {
    auto executor = Make(Behaviour::WaitForCancellation);
    CancellationTokenSource deadline;
    // Far below the handler's own limit of 30 seconds, so the wait ends through the token.
    deadline.CancelAfter(std::chrono::milliseconds(20));
    try {
        executor->ExecuteAsync(Request(), deadline.Token());
        FAIL() << "no cancellation";
    } catch (const OperationCanceledException& cancelled) {
        // The exception carries the token that was passed in, which lets a caller recognise its
        // own deadline.
        EXPECT_TRUE(cancelled.Token() == deadline.Token());
    }
    EXPECT_EQ(journal_->alive, 0);
}

TEST_F(CommandExecutorTest, TraceLinesNameRequestAndHandlerOnlyWhenTraceIsOn) {
    Make(Behaviour::Answer, LogLevel::Trace)->ExecuteAsync(Request(), CancellationToken::None());
    // The three lines follow the order of the work: request received, handler type found, handler
    // obtained. The second shows the name from the registration, the third the real C++ type,
    // including its anonymous namespace.
    EXPECT_EQ(
        LinesAt(LogLevel::Trace),
        (std::vector<std::string>{
            "Executing command of type LumiqServerApi.Request.EchoCmdRequest",
            "Found handler type Tests.FakeEchoHandler for command type LumiqServerApi.Request.EchoCmdRequest",
            "Get handler Lumiqhost.Infrastructure.Command.(anonymous namespace).FakeEchoHandler for command "
            "type LumiqServerApi.Request.EchoCmdRequest",
        }));

    // Removes the three lines above, so that the empty check below speaks for the Debug executor
    // alone.
    log_.Sink().Clear();
    Make(Behaviour::Answer, LogLevel::Debug)->ExecuteAsync(Request(), CancellationToken::None());
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(CommandExecutorTest, ErrorResponseIsLoggedAtWarningUnderTheHandlersCategory) {
    Make(Behaviour::AnswerError, LogLevel::Information)->ExecuteAsync(Request(), CancellationToken::None());
    EXPECT_EQ(log_.Lines(),
              (std::vector<Lumiq::Testing::CapturedLine>{
                  {LogLevel::Warning,
                   "Command LumiqServerApi.Request.EchoCmdRequest resulted in an error: busy", false}}));
    // The event carries the handler's category and not CommandExecutor::kSourceContext, so log
    // filters for a handler also catch its error answers.
    EXPECT_EQ(log_.Sink().Events().at(0).SourceContext(), "Tests.FakeEchoHandler");
}

TEST_F(CommandExecutorTest, HandlerRefusesARequestOfAnotherType) {
    FakeEchoHandler handler(journal_, Behaviour::Answer, Logger("Tests.FakeEchoHandler"));
    // Through the interface a request of another type compiles, so the handler has to check the
    // type at run time. Calling it directly goes round the registry, which would have refused the
    // request earlier.
    ICommandHandler& untyped = handler;
    try {
        untyped.HandleAsync(TakeCmdRequest(TakeCmdRequest::Fields{}), CancellationToken::None());
        FAIL() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(),
                     "Command type LumiqServerApi.Request.TakeCmdRequest is not supported by this handler.");
    }
}

}  // namespace
}  // namespace Lumiqhost::Infrastructure::Command
