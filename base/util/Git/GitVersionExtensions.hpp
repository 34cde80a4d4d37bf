#pragma once
// Writes the build information as one Information line (nothing is built when Information is off).

#include "base/log/Logger.hpp"
#include "base/util/Git/IGitVersion.hpp"

namespace Lumiqhost::Utils::Git {

class GitVersionExtensions {
  public:
    static constexpr std::string_view kVersionTemplate =
        "Lumiqhost version information:\n"
        "  Commit: {Commit}\n"
        "  Branch: {Branch}\n"
        "  TagVersion: {TagVersion} \n"
        "  Sha: {Sha}\n"
        "  Date: {Date}\n"
        "  Version: {Version}";

    static void LogVersionInformation(const IGitVersion& version, const Lumiq::Log::Logger& logger);
};

}  // namespace Lumiqhost::Utils::Git
