#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/log/Logger.hpp"
#include "camera/Canon/Diagnostics/ILiveViewActivityReporter.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "testing/Journal.hpp"

namespace Lumiqhost::Canon::Testing {

// What the live-view operation told its reporter: "started", "frame <retries>", "ended".
class RecordingReporter final : public Diagnostics::ILiveViewActivityReporter {
  public:
    void SessionStarted(const State::CameraListItem&) override { journal.Add("started"); }
    void FrameCompleted(const Lumiq::Log::Logger&, const State::CameraListItem&,
                        std::int32_t retries) override {
        journal.Add("frame " + std::to_string(retries));
    }
    void SessionEnded(const Lumiq::Log::Logger&, const State::CameraListItem&) override {
        journal.Add("ended");
    }

    Lumiq::Testing::Journal journal;
};

// One camera of model A with live view ready at once (no warm-up, no frame-rate limit), the given
// property overrides, model members and fault rules.
inline std::string LiveViewScenario(const std::string& properties = "{}", const std::string& faults = "[]",
                                    const std::string& modelMembers = "") {
    return R"({"models": {"A": {"evf": {"warmup_ms": 0, "fps": 0}, "properties": )" + properties +
           modelMembers +
           R"(}}, "cameras": [{"model": "A", "body_id": "SIM000000001", "cards": [{"label": "SD1"}]}], "faults": )" +
           faults + "}";
}

// The number a call-log line gives for one of its arguments ("prop", "value", "command", "param").
inline std::uint64_t CallArg(const std::string& line, std::string_view name) {
    const std::string key = "\"" + std::string(name) + "\":";
    const std::size_t at = line.find(key);
    return at == std::string::npos ? ~0ULL : std::strtoull(line.c_str() + at + key.size(), nullptr, 10);
}

// (first, second) argument pairs of call-log lines, such as (prop, value) of the property writes.
inline std::vector<std::pair<std::uint64_t, std::uint64_t>> CallArgs(const std::vector<std::string>& lines,
                                                                     std::string_view first,
                                                                     std::string_view second) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    pairs.reserve(lines.size());
    for (const auto& line : lines) {
        pairs.emplace_back(CallArg(line, first), CallArg(line, second));
    }
    return pairs;
}

}  // namespace Lumiqhost::Canon::Testing
