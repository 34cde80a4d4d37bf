/*
 * Checks a directory path in three steps and, if it passes, writes it into the camera's next-image
 * settings. Each failed step returns an Error reply with its own text before any setting is
 * touched. No camera operation is called, and the cancellation token is not observed.
 */
#include "server/Command/SetupUnhandledDirPathCmdHandler.hpp"

#include <filesystem>
#include <system_error>

#include "camera/Canon/State/CameraListItem.hpp"
#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/OptionalText.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::SetupUnhandledDirPathRequest;
using LumiqServerApi::Response::SetupUnhandledDirPathResponse;

std::unique_ptr<SetupUnhandledDirPathCmdHandler> SetupUnhandledDirPathCmdHandler::Create(
    const CommandHandlerServices& services) {
    return std::make_unique<SetupUnhandledDirPathCmdHandler>(services.Validation.ValidOpened,
                                                             services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const SetupUnhandledDirPathResponse> SetupUnhandledDirPathCmdHandler::CreateDefaultResponse(
    const SetupUnhandledDirPathRequest& request, const std::string& message) {
    return std::make_shared<const SetupUnhandledDirPathResponse>(SetupUnhandledDirPathResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::string()});
}

std::shared_ptr<const SetupUnhandledDirPathResponse> SetupUnhandledDirPathCmdHandler::HandleValidatedAsync(
    const SetupUnhandledDirPathRequest& request,
    const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
    const Lumiq::Coord::CancellationToken&) {
    const std::optional<std::string>& dirPath = request.DirPath();
    // This comes first because file system calls that take C strings stop at a NUL: "/a", NUL, "b"
    // would be tested as "/a" while the whole string was stored. It also runs before the test for
    // a missing value, so the helper must accept an empty optional.
    if (OptionalText::ContainsNul(dirPath)) {
        return CreateDefaultResponse(request, "DirPath must not contain a NUL character.");
    }
    // A missing DirPath must be caught here, since the code below dereferences the optional.
    if (OptionalText::IsNullOrWhiteSpace(dirPath)) {
        return CreateDefaultResponse(request, "Directory path cannot be empty.");
    }
    std::error_code error;
    // The error_code overload reports a failed lookup as false instead of throwing. A regular
    // file, a missing path and an unreadable parent therefore all get the same message, while a
    // link to a directory passes.
    if (!std::filesystem::is_directory(std::filesystem::path(*dirPath), error)) {
        return CreateDefaultResponse(request, "Directory path does not exist: " + *dirPath);
    }
    const std::string& value = *dirPath;
    // The callback assigns one field and leaves the other next-image settings as they were.
    context.Camera->UpdateNextImage([&](Canon::State::CameraListItem::NextImageSettings& settings) {
        settings.UnhandledDirPath = value;
    });
    return std::make_shared<const SetupUnhandledDirPathResponse>(
        CreateDefaultResponse(request, std::string())
            ->With([](SetupUnhandledDirPathResponse::Fields& fields) {
                fields.CmdResult = LumiqServerApi::Abstraction::Enum::CmdResultType::Ok;
            }));
}

}  // namespace Lumiqhost::Command
