#pragma once
// Writes what is running when the main loop starts: the build information, then the SDK library version.

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "base/log/Logger.hpp"
#include "base/util/Git/IGitVersion.hpp"
#include "sdk/Infrastructure/MainLoop/IVersionLogger.hpp"
#include "sdk/Utils/IEdsdkVersionResolver.hpp"

namespace Lumiqhost::Utils {

class VersionLogger final : public Infrastructure::MainLoop::IVersionLogger {
  public:
    static constexpr std::string_view kCategory = "Lumiqhost.Utils.VersionLogger";

    VersionLogger(std::shared_ptr<const Git::IGitVersion> gitVersion,
                  std::shared_ptr<IEdsdkVersionResolver> versionResolver, Lumiq::Log::Logger logger);

    // The build information, then "EDSDK library version: {EdsdkVersion}". A cancellation of `token`
    // propagates without the second line.
    void LogVersionInformationAsync(const Lumiq::Coord::CancellationToken& token) override;

  private:
    std::shared_ptr<const Git::IGitVersion> gitVersion_;
    std::shared_ptr<IEdsdkVersionResolver> versionResolver_;
    Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Utils
