/*
 * Logs two lines in a fixed order: the build information goes first because it needs no waiting,
 * then the library version, which may block the calling thread.
 */
#include "sdk/Utils/VersionLogger.hpp"

#include "base/util/Git/GitVersionExtensions.hpp"

namespace Lumiqhost::Utils {

VersionLogger::VersionLogger(std::shared_ptr<const Git::IGitVersion> gitVersion,
                             std::shared_ptr<IEdsdkVersionResolver> versionResolver,
                             Lumiq::Log::Logger logger)
    : gitVersion_(std::move(gitVersion)),
      versionResolver_(std::move(versionResolver)),
      logger_(std::move(logger)) {}

void VersionLogger::LogVersionInformationAsync(const Lumiq::Coord::CancellationToken& token) {
    Git::GitVersionExtensions::LogVersionInformation(*gitVersion_, logger_);
    // Blocks until the shared resolution ends; a version that was not found arrives as "unknown"
    // and is logged like any other.
    std::string version = versionResolver_->GetVersionAsync(token);
    logger_.Information("EDSDK library version: {EdsdkVersion}", version);
}

}  // namespace Lumiqhost::Utils
