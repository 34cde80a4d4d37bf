#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/coord/CancellationToken.hpp"
#include "base/log/Logger.hpp"
#include "base/util/Git/IGitVersion.hpp"
#include "diagnostics/engine/Repl/Output/IReplOutput.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"
#include "sdk/Utils/IEdsdkVersionResolver.hpp"

namespace Lumiqhost::Diagnostics::Repl {

// The banner of the interactive REPL: product line, build, EDSDK version ("(unknown)" when it cannot be
// had, with a Debug line), cameras detected and the active one, the hint line and an empty line. The
// REPL's one flow; a cancellation of `token` during the version lookup shows "(unknown)" too.
class ReplBannerRenderer {
  public:
    static constexpr std::string_view kSourceContext = "Lumiqhost.Diagnostics.Repl.ReplBannerRenderer";

    ReplBannerRenderer(std::shared_ptr<const Utils::Git::IGitVersion> gitVersion,
                       std::shared_ptr<Utils::IEdsdkVersionResolver> versionResolver,
                       std::shared_ptr<const Services::DiagnosticsCameraState> cameraState,
                       std::shared_ptr<Output::IReplOutput> output, Lumiq::Log::Logger logger);

    void RenderAsync(const Lumiq::Coord::CancellationToken& token);
    std::string SafeGetEdsdkVersionAsync(const Lumiq::Coord::CancellationToken& token);

  private:
    const std::shared_ptr<const Utils::Git::IGitVersion> gitVersion_;
    const std::shared_ptr<Utils::IEdsdkVersionResolver> versionResolver_;
    const std::shared_ptr<const Services::DiagnosticsCameraState> cameraState_;
    const std::shared_ptr<Output::IReplOutput> output_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Diagnostics::Repl
