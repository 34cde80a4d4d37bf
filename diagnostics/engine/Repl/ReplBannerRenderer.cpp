/*
 * Collects the SDK version and the camera state, then writes a short start screen line by line.
 * The version and camera lookups come before the first line, so an exception from the camera state
 * leaves no partial banner. Only the version lookup has a fallback; exceptions from the other
 * sources or from the output reach the caller.
 */
#include "diagnostics/engine/Repl/ReplBannerRenderer.hpp"

#include <exception>
#include <stdexcept>
#include <utility>

#include "base/text/VisibleControls.hpp"

namespace Lumiqhost::Diagnostics::Repl {

ReplBannerRenderer::ReplBannerRenderer(std::shared_ptr<const Utils::Git::IGitVersion> gitVersion,
                                       std::shared_ptr<Utils::IEdsdkVersionResolver> versionResolver,
                                       std::shared_ptr<const Services::DiagnosticsCameraState> cameraState,
                                       std::shared_ptr<Output::IReplOutput> output, Lumiq::Log::Logger logger)
    : gitVersion_(std::move(gitVersion)),
      versionResolver_(std::move(versionResolver)),
      cameraState_(std::move(cameraState)),
      output_(std::move(output)),
      logger_(std::move(logger)) {
    // Checks the members, since the parameters were moved from. The logger is not a pointer and
    // needs no check.
    if (!gitVersion_ || !versionResolver_ || !cameraState_ || !output_) {
        throw std::invalid_argument(
            "ReplBannerRenderer needs the build, SDK version, camera state and output.");
    }
}

std::string ReplBannerRenderer::SafeGetEdsdkVersionAsync(const Lumiq::Coord::CancellationToken& token) {
    try {
        // The result is the text itself, so the caller waits here until the version is known or
        // the lookup throws.
        return versionResolver_->GetVersionAsync(token);
    } catch (...) {
        // Whatever was thrown is logged and replaced by a placeholder, so the rest of the banner
        // still appears.
        logger_.Debug(std::current_exception(), "Failed to resolve EDSDK version for banner");
        return "(unknown)";
    }
}

void ReplBannerRenderer::RenderAsync(const Lumiq::Coord::CancellationToken& token) {
    const std::string edsdkVersion = SafeGetEdsdkVersionAsync(token);
    const std::int32_t cameraCount = cameraState_->GetCameraCount();
    std::string active = "none";
    // Without an active camera the text stays "none". Otherwise it reads like index 0 ("name"),
    // and a camera without a description shows empty quotes.
    if (const auto camera = cameraState_->GetActiveCamera()) {
        active = "index " + std::to_string(cameraState_->ActiveCameraIndex()) + " (\"" +
                 camera->CameraDescription().value_or("") + "\")";
    }
    output_->WriteLine("Lumiq Diagnostics REPL");
    // The camera's and the build's texts come from outside: shown with their control characters escaped.
    output_->WriteLine(Lumiq::Text::WithVisibleControls(
        "Build:   " + std::string(gitVersion_->Version()) + " (" + std::string(gitVersion_->Branch()) + "@" +
        std::string(gitVersion_->Commit()) + ", " + std::string(gitVersion_->Date()) + ")"));
    output_->WriteLine(Lumiq::Text::WithVisibleControls("EDSDK:   " + edsdkVersion));
    output_->WriteLine(Lumiq::Text::WithVisibleControls("Cameras: " + std::to_string(cameraCount) +
                                                        " detected, active=" + active));
    output_->WriteLine("Type :help for commands. EOF / Ctrl-D / :quit to exit.");
    output_->WriteLine();
}

}  // namespace Lumiqhost::Diagnostics::Repl
