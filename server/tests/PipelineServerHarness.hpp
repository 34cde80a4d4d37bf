#pragma once
// A SocketServerHarness whose connections are served by SocketMessageReceivedHandler over the real
// command pipeline. The executor can be replaced by one over handlers of the test's own (a slow
// echo, a gated one) through UseHandlers before Start.

#include <memory>
#include <utility>
#include <vector>

#include "server/Command/CommandHandlerServices.hpp"
#include "server/Infrastructure/Command/CommandExecutor.hpp"
#include "server/Infrastructure/Command/CommandHandlerFactory.hpp"
#include "server/Infrastructure/Command/CommandHandlerRegistry.hpp"
#include "server/Infrastructure/Command/DependencyInjection/CommandInfrastructureExtensions.hpp"
#include "server/SocketServer/ISocketMessageReceivedHandler.hpp"
#include "server/SocketServer/SocketMessageReceivedHandler.hpp"
#include "server/SocketServer/SocketNotificationSink.hpp"
#include "server/tests/SocketServerHarness.hpp"

namespace Lumiqhost::SocketServer {

class PipelineServerHarness : public SocketServerHarness {
  public:
    using Decorator = std::function<std::shared_ptr<ISocketMessageReceivedHandler>(
        std::shared_ptr<SocketMessageReceivedHandler> handler)>;

    PipelineServerHarness()
        : loggers_(std::make_shared<Lumiq::Log::LoggerFactory>(LoggerFactory())),
          pipeline_(
              Infrastructure::Command::DependencyInjection::CommandInfrastructureExtensions::
                  AddCommandInfrastructure(Lumiqhost::Command::CommandHandlerServices{Lifetime(), loggers_})),
          executor_(pipeline_.Executor) {}
    // The server's connections use this object's members: stop it before they go.
    ~PipelineServerHarness() { Stop(); }

    // Serves commands with these handlers only.
    void UseHandlers(std::shared_ptr<const Infrastructure::Command::CommandHandlerFactory> handlers,
                     const std::vector<Infrastructure::Command::CommandHandlerRegistration>& registrations) {
        executor_ = std::make_shared<Infrastructure::Command::CommandExecutor>(
            std::move(handlers),
            std::make_shared<const Infrastructure::Command::CommandHandlerRegistry>(registrations),
            LoggerFactory().CreateLogger(Infrastructure::Command::CommandExecutor::kSourceContext));
    }
    // Wraps each connection's handler as the receive loop sees it.
    void DecorateHandlers(Decorator decorator) { decorator_ = std::move(decorator); }
    // Starts each connection's processing thread with this starter (before Start).
    void UseProcessingThreadStarter(Lumiq::Coord::ThreadStarter starter) {
        processingThreadStarter_ = std::move(starter);
    }

    void Start() {
        SocketServerHarness::Start([this](std::shared_ptr<SocketConnection> connection,
                                          Lumiq::Coord::CancellationToken connectionToken)
                                       -> std::shared_ptr<ISocketMessageReceivedHandler> {
            auto handler = std::make_shared<SocketMessageReceivedHandler>(
                std::move(connection), std::move(connectionToken), pipeline_.Deserializer, executor_,
                pipeline_.Serializer, Lifetime(), Configuration(), sink_, LoggerFactory(),
                processingThreadStarter_);
            if (decorator_) {
                return decorator_(std::move(handler));
            }
            return handler;
        });
    }

    SocketNotificationSink& NotificationSink() { return *sink_; }

  private:
    std::shared_ptr<const Lumiq::Log::LoggerFactory> loggers_;
    Infrastructure::Command::DependencyInjection::CommandInfrastructure pipeline_;
    std::shared_ptr<Infrastructure::Command::ICommandExecutor> executor_;
    std::shared_ptr<SocketNotificationSink> sink_ = std::make_shared<SocketNotificationSink>(LoggerFactory());
    Decorator decorator_;
    Lumiq::Coord::ThreadStarter processingThreadStarter_;
};

// An echo request's frame text and the frame of its answer, as the codec writes them.
inline std::string EchoRequest(std::string_view data, int seq, std::string_view clientId = "c1") {
    return R"({"Type":"CommandRequest","Cmd":"echo_cmd","ClientId":")" + std::string(clientId) +
           R"(","ClientSeqId":)" + std::to_string(seq) + R"(,"CmdReqData":")" + std::string(data) + R"("})";
}
inline std::string EchoAnswer(std::string_view escapedData, int seq, std::string_view clientId = "c1") {
    return R"({"Type":"CommandResponse","ClientId":")" + std::string(clientId) + R"(","ClientSeqId":)" +
           std::to_string(seq) + R"(,"Cmd":"echo_cmd","CmdResult":"Ok","Message":"","CmdResData":")" +
           std::string(escapedData) + R"("})";
}

}  // namespace Lumiqhost::SocketServer
