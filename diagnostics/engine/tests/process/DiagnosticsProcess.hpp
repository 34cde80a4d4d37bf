#pragma once
// The built Lumiqhost in a diagnostics run mode, as its process tests start and read it.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testing/ProcessRunner.hpp"

namespace Lumiqhost::Diagnostics {

inline constexpr auto kStartBound = std::chrono::seconds(30);
inline constexpr auto kAnswerBound = std::chrono::seconds(30);
inline constexpr auto kExitBound = std::chrono::seconds(60);

// Lumiqhost of this build with `arguments`, in `workingDirectory`, with `environment` added to the test's.
inline std::unique_ptr<Lumiq::Testing::ProcessRunner> StartLumiqhost(
    std::vector<std::string> arguments, const std::filesystem::path& workingDirectory,
    std::vector<std::pair<std::string, std::string>> environment = {}) {
    Lumiq::Testing::ProcessRunner::Options options;
    options.Executable = std::filesystem::path(LUMIQHOST_BUILD_DIR) / "bin" / "Lumiqhost";
    options.Arguments = std::move(arguments);
    options.Environment = std::move(environment);
    options.WorkingDirectory = workingDirectory;
    return std::make_unique<Lumiq::Testing::ProcessRunner>(std::move(options));
}

// The next line of standard output that is an API line, without its prefix; "<no API line>" when none
// came within `bound`.
inline std::string NextApi(Lumiq::Testing::ProcessRunner& process,
                           std::chrono::nanoseconds bound = kAnswerBound) {
    const auto line =
        process.WaitForLine([](const std::string& text) { return text.starts_with("API:"); }, bound);
    return line ? line->substr(4) : "<no API line>";
}

}  // namespace Lumiqhost::Diagnostics
