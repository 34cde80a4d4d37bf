#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Events/ICanonEventObserver.hpp"
#include "diagnostics/contract/results/health/CameraHealthStateWarning.hpp"
#include "diagnostics/engine/Services/UtcClock.hpp"

namespace Lumiqhost::Diagnostics::Services {

// Keeps the most recent camera state events of interest (shutdown 0x301, will-soon-shut-down 0x303,
// shut-down-timer update 0x304, capture error 0x305, internal error 0x306; every other code, 0x302
// included, is ignored) as time-stamped warnings for the health method, at most kMaxSignals, the oldest
// leaving first. The warnings of all cameras share one buffer; only Clear (a successful camera
// selection) empties it. Memory only.
//
// One instance for the process: the event processing calls OnEvent on its thread, the health method
// reads and the selection clears on the request thread; all three take the one lock, so the buffer is
// never seen half-changed. Never throws towards the event processing.
class DiagnosticsStateSignalTracker final : public Canon::Events::ICanonEventObserver {
  public:
    static constexpr std::string_view kSourceContext =
        "Lumiqhost.Diagnostics.Services.DiagnosticsStateSignalTracker";
    static constexpr std::size_t kMaxSignals = 32;

    explicit DiagnosticsStateSignalTracker(const Lumiq::Log::LoggerFactory& loggers,
                                           UtcClock clock = SystemUtcClock());

    Canon::Values::Event::CanonEventKind EventKind() const override;
    void OnEvent(const Canon::Values::Event::CanonEventArgs& eventArgs,
                 const std::shared_ptr<Canon::State::CameraListItem>& camera) override;

    // The kept warnings stamped at or after now - `window`, oldest first.
    std::vector<Contracts::Results::Health::CameraHealthStateWarning> GetRecentWarnings(
        std::chrono::system_clock::duration window) const;
    void Clear();

    // The warning name of a kept state event code; none for every other code.
    static std::optional<std::string_view> MapEventName(std::uint32_t eventCode) noexcept;

  private:
    Lumiq::Log::Logger logger_;
    UtcClock clock_;
    mutable std::mutex mutex_;
    std::deque<Contracts::Results::Health::CameraHealthStateWarning> warnings_;  // guarded by mutex_
};

}  // namespace Lumiqhost::Diagnostics::Services
