/*
 * Logs the six build values through one template, after checking the level.
 */
#include "base/util/Git/GitVersionExtensions.hpp"

namespace Lumiqhost::Utils::Git {

void GitVersionExtensions::LogVersionInformation(const IGitVersion& version,
                                                 const Lumiq::Log::Logger& logger) {
    if (!logger.IsEnabled(Lumiq::Log::LogLevel::Information)) {
        return;
    }
    // The arguments stand in the order of the placeholders in kVersionTemplate; change both
    // together.
    logger.Information(kVersionTemplate, version.Commit(), version.Branch(), version.TagVersion(),
                       version.Sha(), version.Date(), version.Version());
}

}  // namespace Lumiqhost::Utils::Git
