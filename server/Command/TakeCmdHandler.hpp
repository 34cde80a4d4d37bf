#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/coord/CancellationToken.hpp"
#include "base/log/Logger.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadMonitor.hpp"
#include "camera/Canon/Operations/ICanonMovieOperation.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "camera/Canon/Operations/ICanonShutterOperation.hpp"
#include "camera/Canon/Operations/Results/MovieOffStep.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "protocol/request/TakeCmdRequest.hpp"
#include "protocol/response/TakeCmdResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/IHandlerContextValidator.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "take_cmd" on an opened, valid camera: refuses a Path or File holding a NUL character, then writes
// the camera item's next-image settings (file, path, both counters and the expected count in one
// update), then by ImageType presses the shutter (absent or Picture), arms a fast-shot series, starts
// or stops a movie. A press that the camera refused (nothing was shot) puts back the settings it
// replaced, unless a file or another take has changed them since; a take that shoots keeps its own.
// Only the movie stop waits: when it failed after the recording stopped, up to
// `movieOffDownloadStartTimeout` (none at all when it is not above 0) for a download of the camera to
// start (one that started just as the time ran out counts), and then leaves a clean-up in the download
// monitor that repairs the steps the stop did not reach after that download. The clean-up holds the
// camera item and the session operation itself, so it may run after this handler is gone.
//
// One instance per command, on the command's thread. SDK failures are answered as Error responses; a
// cancelled token raises Lumiq::Coord::OperationCanceledException (the settings already written stay).
// The constructor throws std::logic_error when the validator or an operation is missing.
class TakeCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::TakeCmdRequest, LumiqServerApi::Response::TakeCmdResponse,
          Infrastructure::Command::Validation::Context::ValidOpenedCameraContext> {
  public:
    using Request = LumiqServerApi::Request::TakeCmdRequest;
    using Response = LumiqServerApi::Response::TakeCmdResponse;
    using Context = Infrastructure::Command::Validation::Context::ValidOpenedCameraContext;
    using CameraPtr = std::shared_ptr<Canon::State::CameraListItem>;
    using NextImageSettings = Canon::State::CameraListItem::NextImageSettings;

    static constexpr const char* kSourceContext = "Lumiqhost.Command.TakeCmdHandler";
    static constexpr std::chrono::seconds kMovieOffDownloadStartTimeout{2};

    TakeCmdHandler(
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        std::shared_ptr<Canon::Operations::ICanonShutterOperation> shutterOperation,
        std::shared_ptr<Canon::Operations::ICanonMovieOperation> movieOperation,
        std::shared_ptr<Canon::Operations::ICanonSessionOperation> sessionOperation,
        std::shared_ptr<Canon::Events::Download::ICanonDownloadMonitor> downloadMonitor,
        Lumiq::Log::Logger logger,
        std::chrono::nanoseconds movieOffDownloadStartTimeout = kMovieOffDownloadStartTimeout);
    static std::unique_ptr<TakeCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const Response> HandleValidatedAsync(
        const Request& request, const Context& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const Response> CreateDefaultResponse(const Request& request,
                                                          const std::string& message) override;

    // The action that the download monitor keeps for `camera` after a movie stop that ended after
    // `lastSuccessfulStep`: the save target back to the host and the unlimited host capacity, as far as
    // the stop did not reach them. Holds `camera`, the step, `sessionOperation` and `logger` only.
    static Canon::Events::Download::ICanonDownloadMonitor::CleanupAction MakeMovieOffCleanup(
        CameraPtr camera, Canon::Operations::Results::MovieOffStep lastSuccessfulStep,
        std::shared_ptr<Canon::Operations::ICanonSessionOperation> sessionOperation,
        Lumiq::Log::Logger logger);

  private:
    std::shared_ptr<const Response> PressShutterWithCheckAsync(const Response::Fields& response,
                                                               const CameraPtr& camera,
                                                               const NextImageSettings& replaced,
                                                               const Lumiq::Coord::CancellationToken& token);
    // After a press the camera refused (nothing was shot): the settings the take `replaced` come back,
    // unless the ones it left (`taken`) have changed meanwhile (a file used them, or another take).
    void RestoreAfterRefusedPress(Canon::State::CameraListItem& camera, const NextImageSettings& replaced,
                                  const NextImageSettings& taken);
    std::shared_ptr<const Response> FastShotAsync(const Response::Fields& response, const CameraPtr& camera,
                                                  const Lumiq::Coord::CancellationToken& token);
    std::shared_ptr<const Response> MovieOnAsync(const Response::Fields& response, const CameraPtr& camera,
                                                 const Lumiq::Coord::CancellationToken& token);
    std::shared_ptr<const Response> MovieOffAsync(const Response::Fields& response, const CameraPtr& camera,
                                                  const Lumiq::Coord::CancellationToken& token);
    std::shared_ptr<const Response> HandleEmptyStateAsync(const Response::Fields& response,
                                                          const CameraPtr& camera,
                                                          const Lumiq::Coord::CancellationToken& token);
    void ScheduleMovieOffCleanup(const CameraPtr& camera,
                                 Canon::Operations::Results::MovieOffStep lastSuccessfulStep);

    const std::shared_ptr<Canon::Operations::ICanonShutterOperation> shutterOperation_;
    const std::shared_ptr<Canon::Operations::ICanonMovieOperation> movieOperation_;
    const std::shared_ptr<Canon::Operations::ICanonSessionOperation> sessionOperation_;
    const std::shared_ptr<Canon::Events::Download::ICanonDownloadMonitor> downloadMonitor_;
    const std::chrono::nanoseconds movieOffDownloadStartTimeout_;
};

}  // namespace Lumiqhost::Command
