/*
 * Checks the text and the log events that ReplBannerRenderer produces. Each test joins the
 * renderer to a fake build version, a fake SDK version resolver, a camera state and a recording
 * output, calls RenderAsync once and then reads back what was recorded. The parameterised test
 * runs without cameras, once with an SDK version and once with a resolver that throws, and also
 * looks at the captured log. The camera test looks at the cameras line alone.
 */
#include "diagnostics/engine/Repl/ReplBannerRenderer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "diagnostics/engine/tests/CameraMethodsFakes.hpp"
#include "diagnostics/engine/tests/DiagnosticsApiCapture.hpp"
#include "diagnostics/engine/tests/FakeBuildVersions.hpp"
#include "diagnostics/engine/tests/ReplTestSupport.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"

namespace Lumiqhost::Diagnostics::Repl {
namespace {

using Lumiq::Coord::CancellationToken;

struct BannerCase {
    const char* name;
    bool versionKnown;
    std::string sdkLine;
    // Messages the renderer must log at Debug level, compared as a whole list, so an empty list
    // means that it logs none.
    std::vector<std::string> debugLines;
};

class ReplBannerRendererTest : public ::testing::TestWithParam<BannerCase> {};

// No camera detected; the build of MadeUpGitVersion.
TEST_P(ReplBannerRendererTest, PrintsTheBannerLines) {
    Diagnostics::DiagnosticsApiCapture capture;
    const Lumiq::Log::LoggerFactory loggers(capture.pipeline);
    const auto store =
        std::make_shared<Canon::State::CanonStateStore>(loggers, std::make_shared<Canon::EdsdkRunState>());
    const auto output = std::make_shared<Repl::RecordingReplOutput>();
    const auto resolver = std::make_shared<Canon::FakeEdsdkVersionResolver>(Diagnostics::kFakeEdsdkVersion);
    // The exception must not leave RenderAsync; it has to end as "(unknown)" in the banner and as
    // one Debug line.
    if (!GetParam().versionKnown) {
        // An SDK whose version cannot be had.
        resolver->onGet = [] { throw std::runtime_error("no SDK"); };
    }
    ReplBannerRenderer banner(MadeUpGitVersion(), resolver,
                              std::make_shared<const Services::DiagnosticsCameraState>(store), output,
                              capture.Logger(ReplBannerRenderer::kSourceContext));

    banner.RenderAsync(CancellationToken::None());

    EXPECT_EQ(output->Transcript(),
              "Lumiq Diagnostics REPL\n"
              "Build:   1.2.3+rig-branch.abc1234 (rig-branch@abc1234, 2026-01-02T03:04:05+00:00)\n" +
                  GetParam().sdkLine +
                  "\n"
                  "Cameras: 0 detected, active=none\n"
                  "Type :help for commands. EOF / Ctrl-D / :quit to exit.\n"
                  "\n");
    EXPECT_EQ(capture.Messages(ReplBannerRenderer::kSourceContext, Lumiq::Log::LogLevel::Debug),
              GetParam().debugLines);
    // The store's loggers write to the same capture, so events are filtered by source. The check
    // covers all levels: a renderer event without an exception fails the test even in the case
    // that expects no Debug lines.
    for (const auto& event : capture.sink->Events()) {
        if (event.SourceContext() == ReplBannerRenderer::kSourceContext) {
            EXPECT_TRUE(event.Exception() != nullptr) << "the failure goes with the Debug line";
        }
    }
}

// A camera's description reaches the terminal with its control characters escaped.
TEST(ReplBannerRendererCameraTest, ShowsTheActiveCamerasDescriptionWithControlsEscaped) {
    Diagnostics::FakeCameraWorld world;
    world.StoreCameras({{"E\x1B[2J\x1B]0;owned\x07VIL", "usb"}});
    world.cameraState->SetActiveCameraIndex(0);
    const auto output = std::make_shared<Repl::RecordingReplOutput>();
    ReplBannerRenderer banner(
        MadeUpGitVersion(), std::make_shared<Canon::FakeEdsdkVersionResolver>(Diagnostics::kFakeEdsdkVersion),
        world.cameraState, output,
        world.model.log.Factory().CreateLogger(ReplBannerRenderer::kSourceContext));

    banner.RenderAsync(CancellationToken::None());

    EXPECT_EQ(output->Lines().at(3),
              "Cameras: 1 detected, active=index 0 (\"E\\u001B[2J\\u001B]0;owned\\u0007VIL\")");
}

// The case name becomes part of the gtest name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Versions, ReplBannerRendererTest,
                         ::testing::Values(BannerCase{"SdkVersionKnown", true, "EDSDK:   13.17.0", {}},
                                           BannerCase{"SdkVersionUnavailable",
                                                      false,
                                                      "EDSDK:   (unknown)",
                                                      {"Failed to resolve EDSDK version for banner"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Repl
