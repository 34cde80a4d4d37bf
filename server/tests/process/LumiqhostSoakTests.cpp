// A short run of the soak driver (bench/soak) against the built Lumiqhost: a fixed seed, a few hundred
// takes on three cameras with faults four times as often as in the long run, so that every kind of
// fault, reconnects and a pulled cable come up. It holds the run to the driver's checks (every request
// answered once, every file of an Ok take whole under its name, no stray file, exit status 0), not to
// its memory figures.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testing/ProcessRunner.hpp"

namespace Lumiqhost {
namespace {

using Lumiq::Testing::ProcessRunner;
namespace fs = std::filesystem;

const fs::path kBuildDirectory = LUMIQHOST_BUILD_DIR;
const fs::path kSourceDirectory = LUMIQ_SOURCE_DIR;
// The sanitizer builds run the same takes several times slower.
constexpr auto kRunBound = std::chrono::seconds(240);

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + '\n';
    }
    return text;
}

TEST(LumiqhostSoakTest, ThreeHundredTakesUnderFaultsLoseNothingAndLeaveNothingStray) {
    ProcessRunner::Options options;
    options.Executable = kSourceDirectory / "bench" / "soak";
    options.Arguments = {
        "--build",          kBuildDirectory.string(),  //
        "--takes",          "300",                     //
        "--seed",           "20261227",                //
        "--fault-rate",     "0.2",                     //
        "--reconnect-rate", "0.02",                    //
        "--checks-only",
    };
    ProcessRunner soak(std::move(options));
    const auto status = soak.WaitForExit(kRunBound);
    const std::string output = Joined(soak.Lines()) + Joined(soak.Lines(ProcessRunner::Stream::Stderr));
    ASSERT_TRUE(status.has_value()) << "the soak did not end within the bound\n" << output;
    EXPECT_TRUE(status->ExitedWith(0)) << output;
    EXPECT_NE(output.find("takes 300 ("), std::string::npos) << output;
}

}  // namespace
}  // namespace Lumiqhost
