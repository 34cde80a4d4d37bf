#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/testing/CameraSimHarness.hpp"
#include "testing/SimCallLogFile.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Canon::Testing {

// One simulated camera of model "A" with the model members `model` (a JSON object body, without its
// braces) and the fault rules `faults`, over a camera harness made with `sessionPauses` and the access
// codes `codes`; the SDK started and the camera rescanned into the store, not opened. The simulator's
// call log goes to a file of the rig's own. The destructor stops everything and checks that nothing was
// left behind. Test thread only.
class SessionSimRig {
  public:
    using Codes = Canon::Operations::Impl::CanonSessionOperation::HiddenPropertyAccessCodes;

    SessionSimRig(
        const std::string& model, const std::string& faults = "[]",
        Canon::Operations::Impl::CanonSessionPauses sessionPauses = CameraSimHarness::ShortSessionPauses(),
        Codes codes = {}) {
        ::setenv("EDSDK_SIM_LOG", callLog_.Path().c_str(), 1);
        harness = std::make_unique<CameraSimHarness>(CameraSimHarness::ShortPauses(), sessionPauses, codes);
        harness->LoadScenario(
            R"({"version": 1, "models": {"A": {"description": "SIM Camera A")" +
            (model.empty() ? "" : ", " + model) +
            R"(}}, "cameras": [{"model": "A", "port": "sim-usb:001:0", "body_id": "SIM0", "cards": [{"label": "SD1"}]}], "faults": )" +
            faults + "}");
        list = harness->StartWithCameras();
    }
    ~SessionSimRig() {
        harness->ExpectEverythingGivenBackAndStop();
        ::unsetenv("EDSDK_SIM_LOG");
    }

    std::shared_ptr<Canon::State::CameraListItem> Camera() const { return (*list)[0]; }
    Canon::CanonOperationResult<> Open() { return harness->Open(Camera()); }

    // The call-log lines of `fn` (every line when empty), in call order.
    std::vector<std::string> Calls(std::string_view fn = "") const {
        std::vector<std::string> lines;
        for (const auto& line : callLog_.File().Read()) {
            if (fn.empty() ? !line.Fn.empty() : line.Fn == fn) {
                lines.push_back(line.Line);
            }
        }
        return lines;
    }
    // The calls of `fn` whose argument `name` is `value`.
    std::vector<std::string> CallsWith(std::string_view fn, std::string_view name,
                                       std::uint64_t value) const {
        std::vector<std::string> lines;
        for (const std::string& line : Calls(fn)) {
            if (Arg(line, name) == value) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    static std::uint64_t Arg(const std::string& line, std::string_view name) {
        const std::string key = "\"" + std::string(name) + "\":";
        const std::size_t at = line.find(key);
        return at == std::string::npos ? ~0ULL : std::strtoull(line.c_str() + at + key.size(), nullptr, 10);
    }
    std::size_t Logged(std::string_view message) const { return harness->log.CountOf(message); }

    std::unique_ptr<CameraSimHarness> harness;
    std::shared_ptr<Canon::State::CameraList> list;

  private:
    struct CallLog {
        Lumiq::Testing::TempDirectory directory;
        std::string Path() const { return (directory.Path() / "calls.jsonl").string(); }
        Lumiq::Testing::SimCallLogFile File() const { return Lumiq::Testing::SimCallLogFile(Path()); }
    };
    CallLog callLog_;
};

}  // namespace Lumiqhost::Canon::Testing
