/*
 * Carries out one take request in two stages. The entry method refuses unusable text, then writes
 * the request's file settings to the camera item while keeping a copy of what it displaced, and a
 * switch on the image type picks one branch. Each branch checks the token first, does its work
 * through the camera item or an injected operation, and fills the shared response template with
 * its result. The camera item's next-image settings are the state that these steps share with the
 * download side, so they are changed only through update callbacks.
 */
#include "server/Command/TakeCmdHandler.hpp"

#include <stdexcept>
#include <utility>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"
#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/OptionalText.hpp"

namespace Lumiqhost::Command {

namespace {

using Canon::Operations::Results::MovieOffStep;
using Canon::State::CameraListItemExtensions;
using LumiqServerApi::Abstraction::Enum::CmdResultType;
using LumiqServerApi::Abstraction::Enum::ImageTypeType;
using LumiqServerApi::Abstraction::Enum::NextImageStateType;

// Passes the pointer through unchanged, or throws with `name` completing the text, as in "The take
// command needs its movie operation." It is called from the constructor's initializer list, so a
// handler with a missing operation never comes into being and the methods below use the members
// without null checks.
template <class T>
std::shared_ptr<T> Required(std::shared_ptr<T> service, const char* name) {
    if (!service) {
        throw std::logic_error(std::string("The take command needs its ") + name + ".");
    }
    return service;
}

// `fields` is a copy, so the caller's template with the client ids stays as it was. Only the
// result and the message are replaced; the remaining field keeps the empty string from the
// template.
std::shared_ptr<const LumiqServerApi::Response::TakeCmdResponse> Answer(
    LumiqServerApi::Response::TakeCmdResponse::Fields fields, CmdResultType result, std::string message) {
    fields.CmdResult = result;
    fields.Message = std::move(message);
    return std::make_shared<const LumiqServerApi::Response::TakeCmdResponse>(std::move(fields));
}

// The settings a take left are still in place, untouched by a download (the setting of the
// unhandled-files directory is no part of a take).
bool SameTake(const Canon::State::CameraListItem::NextImageSettings& current,
              const Canon::State::CameraListItem::NextImageSettings& taken) {
    // NextImageState is part of the comparison because the snapshot is taken after the press
    // branch has set WaitForDownload. A FileCount that went from 0 to 1 is enough to make the two
    // differ.
    return current.NextImageState == taken.NextImageState && current.NextImageFile == taken.NextImageFile &&
           current.NextImagePath == taken.NextImagePath &&
           current.ExpectedFileCount == taken.ExpectedFileCount && current.FileCount == taken.FileCount &&
           current.NextImageCnt == taken.NextImageCnt;
}

// Changes the state alone, so the file, path and counters that HandleValidatedAsync has just
// written stay in place.
void SetState(const TakeCmdHandler::CameraPtr& camera, NextImageStateType state) {
    camera->UpdateNextImage([state](Canon::State::CameraListItem::NextImageSettings& settings) {
        settings.NextImageState = state;
    });
}

}  // namespace

// The wait limit is stored unchecked, since MovieOffAsync gives zero and negative values a meaning
// of their own.
TakeCmdHandler::TakeCmdHandler(
    std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
    std::shared_ptr<Canon::Operations::ICanonShutterOperation> shutterOperation,
    std::shared_ptr<Canon::Operations::ICanonMovieOperation> movieOperation,
    std::shared_ptr<Canon::Operations::ICanonSessionOperation> sessionOperation,
    std::shared_ptr<Canon::Events::Download::ICanonDownloadMonitor> downloadMonitor,
    Lumiq::Log::Logger logger, std::chrono::nanoseconds movieOffDownloadStartTimeout)
    : ValidatedCommandHandler(std::move(validator), std::move(logger)),
      shutterOperation_(Required(std::move(shutterOperation), "shutter operation")),
      movieOperation_(Required(std::move(movieOperation), "movie operation")),
      sessionOperation_(Required(std::move(sessionOperation), "session operation")),
      downloadMonitor_(Required(std::move(downloadMonitor), "download monitor")),
      movieOffDownloadStartTimeout_(movieOffDownloadStartTimeout) {}

// Passes no wait limit, so handlers built here use the default of 2 seconds.
std::unique_ptr<TakeCmdHandler> TakeCmdHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<TakeCmdHandler>(services.Validation.ValidOpened, services.Camera.ShutterOperation,
                                            services.Camera.MovieOperation, services.Camera.SessionOperation,
                                            services.Camera.DownloadMonitor,
                                            services.Loggers->CreateLogger(kSourceContext));
}

// Besides serving as the answer to a failed validation, this is how the NUL refusals below are
// answered. It carries the request's client ids, so the caller can match the error to its command.
std::shared_ptr<const TakeCmdHandler::Response> TakeCmdHandler::CreateDefaultResponse(
    const Request& request, const std::string& message) {
    return std::make_shared<const Response>(Response::Fields{request.ClientId(), request.ClientSeqId(),
                                                             CmdResultType::Error, message, std::string()});
}

// Both text checks come before the first update, so a refused request leaves the camera's settings
// untouched. From the update on, the settings are changed even if the chosen branch then fails;
// only a refused press can undo that.
std::shared_ptr<const TakeCmdHandler::Response> TakeCmdHandler::HandleValidatedAsync(
    const Request& request, const Context& context, const Lumiq::Coord::CancellationToken& token) {
    // The system calls would stop at a NUL and use a shorter path than the one asked for and logged.
    if (OptionalText::ContainsNul(request.Path())) {
        return CreateDefaultResponse(request, "Path must not contain a NUL character.");
    }
    if (OptionalText::ContainsNul(request.File())) {
        return CreateDefaultResponse(request, "File must not contain a NUL character.");
    }

    const CameraPtr& camera = context.Camera;
    NextImageSettings replaced;
    // The old settings are copied in the same callback that overwrites them, so `replaced` is
    // exactly what this take displaced. Absent request values become an empty string or 0, which
    // also clears what an earlier take left. NextImageState is not touched here, because each
    // branch decides on it.
    camera->UpdateNextImage([&request, &replaced](NextImageSettings& settings) {
        replaced = settings;
        settings.NextImageFile = request.File().value_or(std::string());
        settings.NextImagePath = request.Path().value_or(std::string());
        settings.FileCount = 0;
        settings.NextImageCnt = 0;
        settings.ExpectedFileCount = request.ExpectedFileCount().value_or(0);
    });
    // Read back from the item instead of from the request, so the log shows what the camera item
    // holds.
    const NextImageSettings held = camera->NextImage();
    Logger().Debug(
        "Camera info for TakeCmd: NextImageFile='{NextImageFile}', NextImagePath='{NextImagePath}', "
        "NextImageCnt={NextImageCnt}, FileCount={FileCount}, ExpectedFileCount={ExpectedFileCount}",
        held.NextImageFile, held.NextImagePath, held.NextImageCnt, held.FileCount, held.ExpectedFileCount);

    // The template starts as Error with empty texts; each branch puts its own result and message
    // into a copy through Answer.
    const Response::Fields response{request.ClientId(), request.ClientSeqId(), CmdResultType::Error,
                                    std::string(), std::string()};
    // A request without an image type is an ordinary picture. The two press calls are the only
    // ones given `replaced`, so the other branches keep the new settings even when they fail.
    if (!request.ImageType()) {
        return PressShutterWithCheckAsync(response, camera, replaced, token);
    }
    switch (*request.ImageType()) {
        case ImageTypeType::Picture:
            return PressShutterWithCheckAsync(response, camera, replaced, token);
        case ImageTypeType::FastShot:
            return FastShotAsync(response, camera, token);
        case ImageTypeType::MovieOn:
            return MovieOnAsync(response, camera, token);
        case ImageTypeType::MovieOff:
            return MovieOffAsync(response, camera, token);
    }
    // Reached by an image type that none of the cases names, because the switch has no default.
    return HandleEmptyStateAsync(response, camera, token);
}

std::shared_ptr<const TakeCmdHandler::Response> TakeCmdHandler::PressShutterWithCheckAsync(
    const Response::Fields& response, const CameraPtr& camera, const NextImageSettings& replaced,
    const Lumiq::Coord::CancellationToken& token) {
    // Checked before the state changes, so a command cancelled by now does not leave the camera
    // item in WaitForDownload.
    token.ThrowIfCancellationRequested();
    NextImageSettings taken;
    // The state is set before the press, so it is already in place while the shutter call runs.
    // The snapshot is taken in the same callback, after the change, and is what the settings must
    // still equal for them to be put back.
    camera->UpdateNextImage([&taken](NextImageSettings& settings) {
        settings.NextImageState = NextImageStateType::WaitForDownload;
        taken = settings;
    });
    const Canon::CanonOperationResult<bool> result =
        shutterOperation_->PressShutterWithCheckAsync(camera, token);
    // The result data, not the success flag, decides about restoring. A call that reports an error
    // but has true as its data is answered as Error and keeps this take's settings, since a
    // picture may still arrive for them.
    if (!result.ResultData()) {
        RestoreAfterRefusedPress(*camera, replaced, taken);
    }
    return Answer(response, result.IsSuccess() ? CmdResultType::Ok : CmdResultType::Error, result.Message());
}

void TakeCmdHandler::RestoreAfterRefusedPress(Canon::State::CameraListItem& camera,
                                              const NextImageSettings& replaced,
                                              const NextImageSettings& taken) {
    bool restored = false;
    // Comparing and putting back happen in one callback, so both work on the same view of the
    // settings.
    camera.UpdateNextImage([&](NextImageSettings& settings) {
        if (!SameTake(settings, taken)) {
            return;  // a file has used the settings, or another take replaced them
        }
        // `replaced` is an older copy of the whole structure. Assigning it alone would also bring
        // back the old directory and lose a change made to it during the press, a change that
        // SameTake deliberately does not look at.
        const std::string unhandledDirPath = settings.UnhandledDirPath;
        settings = replaced;
        settings.UnhandledDirPath = unhandledDirPath;
        restored = true;
    });
    // Logged after the update has returned, and only when something was put back.
    if (restored) {
        Logger().Information(
            "The press was refused for camera {CamId}: the next-image settings it replaced are back "
            "(NextImageFile='{NextImageFile}')",
            CameraListItemExtensions::GetId(camera), replaced.NextImageFile);
    }
}

// Calls no camera operation: setting the state is all this branch does, and the Ok answer says
// that no shutter was pressed.
std::shared_ptr<const TakeCmdHandler::Response> TakeCmdHandler::FastShotAsync(
    const Response::Fields& response, const CameraPtr& camera, const Lumiq::Coord::CancellationToken& token) {
    token.ThrowIfCancellationRequested();
    SetState(camera, NextImageStateType::FastShot);
    return Answer(response, CmdResultType::Ok, "FastShot is set. No PressShutter() OK");
}

// The state becomes Movie before recording starts and stays so when the start fails; nothing here
// puts the former state back.
std::shared_ptr<const TakeCmdHandler::Response> TakeCmdHandler::MovieOnAsync(
    const Response::Fields& response, const CameraPtr& camera, const Lumiq::Coord::CancellationToken& token) {
    token.ThrowIfCancellationRequested();
    SetState(camera, NextImageStateType::Movie);
    const Canon::CanonOperationResult<> result = movieOperation_->MovieOnAsync(camera, token);
    return Answer(response, result.IsSuccess() ? CmdResultType::Ok : CmdResultType::Error, result.Message());
}

// Has three outcomes. A complete stop answers Ok without waiting for the file, a stop that
// achieved no step answers Error at once, and a partial stop is judged by whether a download
// starts in time. The next-image state is not changed here.
std::shared_ptr<const TakeCmdHandler::Response> TakeCmdHandler::MovieOffAsync(
    const Response::Fields& response, const CameraPtr& camera, const Lumiq::Coord::CancellationToken& token) {
    token.ThrowIfCancellationRequested();
    // Registered before the stop, so that a movie file announced while the stop runs is not missed;
    // removed when this step ends, whichever way.
    Canon::Events::Download::DownloadWaitHandle wait =
        downloadMonitor_->PrepareWaitForDownload(*camera, std::nullopt);

    const Canon::Operations::Results::MovieOffStepResult result =
        movieOperation_->MovieOffAsync(camera, token);
    if (result.IsSuccess()) {
        return Answer(response, CmdResultType::Ok, result.Message());
    }
    // With no step done the recording was not stopped, so there is no movie file to wait for.
    if (result.LastSuccessfulStep() == MovieOffStep::None) {
        return Answer(response, CmdResultType::Error, result.Message());
    }

    bool started = false;
    {
        // Linked to the caller's token, so the wait below ends on whichever comes first, the
        // caller's cancellation or the deadline.
        Lumiq::Coord::CancellationTokenSource bound =
            Lumiq::Coord::CancellationTokenSource::CreateLinkedTokenSource(token);
        // A limit of zero or less cancels at once instead of setting a timer. A download that has
        // already started is still noticed, because the handler below looks at the completion
        // itself.
        if (movieOffDownloadStartTimeout_ <= std::chrono::nanoseconds::zero()) {
            bound.Cancel();
        } else {
            bound.CancelAfter(movieOffDownloadStartTimeout_);
        }
        try {
            wait.Started().Wait(bound.Token());
            started = true;
        } catch (const Lumiq::Coord::OperationCanceledException&) {
            // The caller's cancellation ends the command; only the deadline means "not started", and a
            // download that started just as it fired has started.
            token.ThrowIfCancellationRequested();
            // Neither the caller nor the deadline has cancelled, so the exception has another
            // cause and must not be taken for a timeout.
            if (!bound.IsCancellationRequested()) {
                throw;
            }
            started = wait.Started().IsCompleted();
        }
    }

    const std::string cameraId = CameraListItemExtensions::GetId(*camera);
    if (started) {
        Logger().Information(
            "MovieOff returned error at step {Step} but download started for camera {CamId}. Scheduling "
            "post-download cleanup.",
            result.LastSuccessfulStep(), cameraId);
        // The steps still open are handed to the monitor before the answer goes out, which is why
        // the command can report Ok although the stop itself returned an error.
        ScheduleMovieOffCleanup(camera, result.LastSuccessfulStep());
        return Answer(response, CmdResultType::Ok, "Movie recording stopped. Download in progress.");
    }
    // No clean-up is scheduled on this path, and the client gets the stop's own message. The limit
    // is converted to fractional seconds for the log, so 1500 ms appears as 1.5.
    Logger().Warning(
        "MovieOff failed at step {Step} and no download started within {Timeout}s for camera {CamId}",
        result.LastSuccessfulStep(), std::chrono::duration<double>(movieOffDownloadStartTimeout_).count(),
        cameraId);
    return Answer(response, CmdResultType::Error, result.Message());
}

// Clears only the file name. The path, the expected count and the zeroed counters from this
// request stay, as does the state, and the answer is an Error in every case.
std::shared_ptr<const TakeCmdHandler::Response> TakeCmdHandler::HandleEmptyStateAsync(
    const Response::Fields& response, const CameraPtr& camera, const Lumiq::Coord::CancellationToken& token) {
    token.ThrowIfCancellationRequested();
    camera->UpdateNextImage(
        [](Canon::State::CameraListItem::NextImageSettings& settings) { settings.NextImageFile.clear(); });
    return Answer(response, CmdResultType::Error, "PictureTypeEnum::Empty ERROR");
}

void TakeCmdHandler::ScheduleMovieOffCleanup(const CameraPtr& camera, MovieOffStep lastSuccessfulStep) {
    downloadMonitor_->SchedulePostDownloadCleanup(
        *camera, MakeMovieOffCleanup(camera, lastSuccessfulStep, sessionOperation_, Logger()));
}

// Being static, it has no handler to capture by accident; the lambda owns all it needs. The token
// it uses is the one given when the action runs, not the token of the command, which has ended by
// then.
Canon::Events::Download::ICanonDownloadMonitor::CleanupAction TakeCmdHandler::MakeMovieOffCleanup(
    CameraPtr camera, MovieOffStep lastSuccessfulStep,
    std::shared_ptr<Canon::Operations::ICanonSessionOperation> sessionOperation, Lumiq::Log::Logger logger) {
    return [camera = std::move(camera), lastSuccessfulStep, sessionOperation = std::move(sessionOperation),
            logger = std::move(logger)](const Lumiq::Coord::CancellationToken& token) {
        const std::string cameraId = CameraListItemExtensions::GetId(*camera);
        // The comparisons rely on the order of the MovieOffStep values. If the stop got as far as
        // SetSaveTo, this block is skipped and only the capacity is set; if it ended earlier, both
        // blocks run.
        if (lastSuccessfulStep < MovieOffStep::SetSaveTo) {
            const Canon::CanonOperationResult<> result =
                sessionOperation->SetSaveToAsync(camera, EDSDKLib::EdsSaveTo::Host, token);
            if (result.IsFailure()) {
                logger.Warning(
                    "Post-download SetSaveTo cleanup failed for camera {CamId}: Error={Error}, "
                    "Message={Message}",
                    cameraId, EDSDKLib::Utils::ErrorMapping::ToErrorName(result.EdsError()),
                    result.Message());
            }
        }
        // Runs even if setting the save target has just failed: failures are only logged, as no
        // client is waiting for them any more.
        if (lastSuccessfulStep < MovieOffStep::SetCapacity) {
            const Canon::CanonOperationResult<> result =
                sessionOperation->SetUnlimitedHostCapacityAsync(camera, token);
            if (result.IsFailure()) {
                logger.Warning(
                    "Post-download SetUnlimitedHostCapacity cleanup failed for camera {CamId}: "
                    "Error={Error}, "
                    "Message={Message}",
                    cameraId, EDSDKLib::Utils::ErrorMapping::ToErrorName(result.EdsError()),
                    result.Message());
            }
        }
    };
}

}  // namespace Lumiqhost::Command
