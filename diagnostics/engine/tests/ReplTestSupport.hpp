#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostics/engine/IDiagnosticsHandler.hpp"
#include "diagnostics/engine/Repl/Output/IReplOutput.hpp"
#include "diagnostics/engine/tests/FakeDiagnosticsHandler.hpp"

namespace Lumiqhost::Diagnostics::Repl {

// The REPL output as one transcript: WriteLine adds a line end, Write does not. Any thread.
class RecordingReplOutput final : public Output::IReplOutput {
  public:
    void WriteLine(std::string_view text) override { Append(std::string(text) + "\n"); }
    void WriteLine() override { Append("\n"); }
    void Write(std::string_view text) override { Append(std::string(text)); }

    std::string Transcript() const {
        std::lock_guard lock(mutex_);
        return transcript_;
    }
    // The transcript's lines without their line ends (a text after the last line end counts as one).
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(Transcript());
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        transcript_.clear();
    }

  private:
    void Append(const std::string& text) {
        std::lock_guard lock(mutex_);
        transcript_ += text;
    }

    mutable std::mutex mutex_;
    std::string transcript_;
};

using Diagnostics::FakeDiagnosticsHandler;
using Schema = Contracts::Json::OrderedMap<std::string>;

// A fake handler of the given method in the given category namespace.
inline std::shared_ptr<FakeDiagnosticsHandler> MakeHandler(std::string method, std::string namespaceText,
                                                           std::optional<Schema> schema = std::nullopt,
                                                           FakeDiagnosticsHandler::Body body = {}) {
    return std::make_shared<FakeDiagnosticsHandler>(std::move(method), std::move(body), std::move(schema),
                                                    std::move(namespaceText));
}

// The twelve diagnostics methods with their categories and schemas, in registration order, each running
// `body` (nothing without one).
inline std::vector<std::shared_ptr<IDiagnosticsHandler>> TwelveMethodHandlers(
    FakeDiagnosticsHandler::Body body = {}) {
    const auto make = [&body](std::string method, std::string category,
                              std::optional<Schema> schema = std::nullopt) {
        return MakeHandler(std::move(method), "Lumiqhost.Diagnostics.Features." + std::move(category),
                           std::move(schema), body);
    };
    return {
        make("list_cameras", "Camera"),
        make("probe_camera", "Camera"),
        make("select_camera", "Camera", Schema{{"index", "int?"}, {"port", "string?"}, {"model", "string?"}}),
        make("get_camera_health", "Health", Schema{{"includeRecommendations", "bool"}}),
        make("get_camera_identity", "Identity"),
        make("get_build_info", "Meta"),
        make("get_capabilities", "Meta"),
        make("ping", "Meta"),
        make("shutdown", "Meta"),
        make("run_speed_test", "SpeedTest", Schema{{"volumeName", "string"}}),
        make("download_file", "Storage", Schema{{"volumeName", "string"}, {"fileName", "string"}}),
        make("get_storage_info", "Storage", Schema{{"volumeName", "string?"}}),
    };
}

}  // namespace Lumiqhost::Diagnostics::Repl
