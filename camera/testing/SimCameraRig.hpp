#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/log/LogEvent.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/testing/CameraSimHarness.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "testing/SimCallLogFile.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Canon::Testing {

// The camera layer over one simulated world, ready for camera operations: the scenario loaded, the SDK
// started, the cameras rescanned into the store and opened by the session operation, each then given its
// body id. The simulator's call log goes to a file of the rig's own; Calls reads what came after the
// opens. Stop (also the destructor) gives every reference back through the store and checks that nothing
// is left alive and no contract was broken.
class SimCameraRig {
  public:
    ~SimCameraRig() { Stop(); }

    void Start(const std::string& scenario, const std::vector<std::string>& bodyIds) {
        ::setenv("EDSDK_SIM_LOG", callLog_.Path().c_str(), 1);
        harness.LoadScenario(scenario);
        started_ = true;
        list = harness.StartWithCameras();
        ASSERT_NE(list, nullptr);
        for (std::size_t i = 0; i < list->Count(); ++i) {
            const auto camera = (*list)[i];
            const auto opened = harness.Open(camera);
            ASSERT_TRUE(opened.IsSuccess()) << opened.Message();
            camera->SetCameraBodyIdentification(i < bodyIds.size() ? bodyIds[i] : "");
        }
        callsBeforeTest_ = Lumiq::Testing::SimCallLogFile(callLog_.Path()).Read().size();
    }

    void Stop() {
        if (started_) {
            started_ = false;
            harness.ExpectEverythingGivenBackAndStop();
        }
    }

    std::shared_ptr<State::CameraListItem> Camera(std::size_t index = 0) const { return (*list)[index]; }
    Lumiq::Coord::CancellationToken Token() { return harness.Bound(); }
    const Lumiq::Log::LoggerFactory& Loggers() const { return harness.log.Factory(); }
    const std::shared_ptr<CanonOperationQueue>& Queue() const { return harness.queue; }
    std::int32_t LiveObjects() { return harness.simulator.LiveObjectCount(); }

    // Call-log lines of one entry point since the cameras were opened, in call order.
    std::vector<std::string> Calls(std::string_view fn) const {
        std::vector<std::string> lines;
        const auto all = Lumiq::Testing::SimCallLogFile(callLog_.Path()).Read();
        for (std::size_t i = callsBeforeTest_; i < all.size(); ++i) {
            const auto& line = all[i];
            if (line.Fn == fn) {
                lines.push_back(line.Line);
            }
        }
        return lines;
    }

    // The rendered messages of one logging class at one level, in order.
    std::vector<std::string> Messages(std::string_view sourceContext, Lumiq::Log::LogLevel level) {
        std::vector<std::string> messages;
        for (const Lumiq::Log::LogEvent& event : harness.log.Sink().Events()) {
            if (event.SourceContext() == sourceContext && event.Level() == level) {
                messages.push_back(event.RenderMessage({.literalStrings = true, .json = true}));
            }
        }
        return messages;
    }

    Lumiqhost::Canon::Testing::CameraSimHarness harness;
    std::shared_ptr<State::CameraList> list;

  private:
    struct CallLog {
        Lumiq::Testing::TempDirectory directory;
        std::string Path() const { return (directory.Path() / "calls.jsonl").string(); }
    };

    CallLog callLog_;
    bool started_ = false;
    std::size_t callsBeforeTest_ = 0;
};

}  // namespace Lumiqhost::Canon::Testing
