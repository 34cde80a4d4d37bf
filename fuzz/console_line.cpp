// Feeds one console line (the input up to its first line end, as the console's line
// reader cuts it; blank lines skipped as the console skips them) to the console's line
// executor with its 25 commands, over a camera store of three cameras and a command
// executor that only checks the request. A line makes at most one request; a request
// carries the console's client id and the sequence number one past the last request's
// (a refused line takes none), names one of the store's cameras when it is a camera
// request, and is written by the wire codec to text that the socket's request reader
// reads back as a request of the same type, id, number and camera, which writes the same
// text again. A request the reader refuses ends the run with its exception.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "base/coord/CancellationToken.hpp"
#include "base/log/LoggerFactory.hpp"
#include "base/text/UnicodeWhiteSpace.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CameraModelServices.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "protocol/abstraction/ICamera.hpp"
#include "protocol/abstraction/IMessage.hpp"
#include "protocol/abstraction/request/ICameraCommandRequest.hpp"
#include "protocol/json/CommandRequestReader.hpp"
#include "protocol/json/LumiqJsonContext.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "server/Infrastructure/Command/ICommandExecutor.hpp"
#include "server/InterActive/DependencyInjection/InterActiveCommandInfrastructureExtensions.hpp"
#include "server/InterActive/InterActiveCommandExecutor.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

using Lumiqhost::Canon::State::CameraList;
using Lumiqhost::Canon::State::CameraModelServices;
using Lumiqhost::Canon::State::CanonStateStore;
using Lumiqhost::InterActive::InterActiveCommandExecutor;
using Lumiqhost::InterActive::InterActiveCommandStorage;
using Lumiqhost::InterActive::DependencyInjection::InterActiveCommandInfrastructureExtensions;
using LumiqServerApi::Abstraction::ICamera;
using LumiqServerApi::Abstraction::IMessage;
using LumiqServerApi::Abstraction::Request::ICameraCommandRequest;
using LumiqServerApi::Abstraction::Response::ICommandResponse;
using LumiqServerApi::Json::CommandRequestReader;
using LumiqServerApi::Json::LumiqJsonContext;

namespace {

constexpr std::int64_t kCreated = 1'700'000'000'000;
constexpr std::size_t kCameraCount = 3;

// Checks each request as it arrives and answers none, so no command prints anything.
class CheckingCommandExecutor final : public Lumiqhost::Infrastructure::Command::ICommandExecutor {
  public:
    CheckingCommandExecutor(std::string clientId, std::int64_t serviceId)
        : clientId_(std::move(clientId)), serviceId_(serviceId) {}

    std::shared_ptr<const ICommandResponse> ExecuteAsync(const IMessage& request,
                                                         const Lumiq::Coord::CancellationToken&) override {
        ++calls;
        if (request.ClientId() != clientId_ || request.ClientSeqId() != lastSeqId_ + 1) {
            std::abort();
        }
        lastSeqId_ = request.ClientSeqId();
        const auto* cameraRequest = dynamic_cast<const ICameraCommandRequest*>(&request);
        if (cameraRequest && !IsStoreCamera(cameraRequest->Camera())) {
            std::abort();
        }

        const LumiqJsonContext& codec = LumiqJsonContext::Default();
        const std::string written = codec.WriteMessage(request);
        const std::shared_ptr<const IMessage> again = CommandRequestReader::ReadFrame(written);
        const IMessage* readBack = again.get();
        if (!readBack || typeid(*readBack) != typeid(request) || again->Cmd() != request.Cmd() ||
            again->ClientId() != request.ClientId() || again->ClientSeqId() != request.ClientSeqId()) {
            std::abort();
        }
        if (cameraRequest) {
            const auto& camera = dynamic_cast<const ICameraCommandRequest&>(*again).Camera();
            if (!camera || camera->CameraId() != cameraRequest->Camera()->CameraId() ||
                camera->ServiceId() != cameraRequest->Camera()->ServiceId()) {
                std::abort();
            }
        }
        if (codec.WriteMessage(*again) != written) {
            std::abort();
        }
        return nullptr;
    }

    int calls = 0;

  private:
    bool IsStoreCamera(const std::shared_ptr<const ICamera>& camera) const {
        return camera && camera->CameraId() < kCameraCount && camera->ServiceId() == serviceId_ &&
               !camera->Invalidated();
    }

    const std::string clientId_;
    const std::int64_t serviceId_;
    std::int32_t lastSeqId_ = 0;
};

// The console's pieces, made once: null loggers, a store whose list holds three cameras that are never
// opened or released (so the model's SDK operations are never called), the identity and the commands.
struct Console {
    Console() {
        const Lumiq::Log::LoggerFactory loggers(nullptr);
        auto store =
            std::make_shared<CanonStateStore>(loggers, std::make_shared<Lumiqhost::Canon::EdsdkRunState>());
        auto list = std::make_shared<CameraList>(reinterpret_cast<EDSDKLib::EdsRef>(std::uintptr_t{0x100}),
                                                 CameraModelServices::Create(nullptr, nullptr, loggers));
        for (std::uintptr_t i = 0; i < kCameraCount; ++i) {
            list->AddCamera(reinterpret_cast<EDSDKLib::EdsRef>(0x200 + i));
        }
        store->SetCameraList(list);
        auto storage = std::make_shared<InterActiveCommandStorage>(kCreated);
        commands = std::make_shared<CheckingCommandExecutor>(storage->ClientId(), list->ServiceId());
        executor = std::make_unique<InterActiveCommandExecutor>(
            InterActiveCommandInfrastructureExtensions::AddGeneratedInterActiveCommands(storage, store,
                                                                                        loggers),
            commands, loggers.CreateLogger(InterActiveCommandExecutor::kSourceContext));
    }

    std::shared_ptr<CheckingCommandExecutor> commands;
    std::unique_ptr<InterActiveCommandExecutor> executor;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Console console;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string line(input.substr(0, input.find_first_of("\r\n")));
    if (Lumiq::Text::IsUnicodeBlank(line)) {
        return 0;
    }
    const int before = console.commands->calls;
    console.executor->ExecuteCommandAsync(line, Lumiq::Coord::CancellationToken::None());
    if (console.commands->calls - before > 1) {
        std::abort();
    }
    return 0;
}
