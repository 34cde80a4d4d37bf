#pragma once

#include <memory>
#include <mutex>

#include "camera/Canon/Events/ICanonEventObserver.hpp"
#include "diagnostics/engine/Features/SpeedTest/ShotTimeline.hpp"

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

// A camera-event observer (object events only) that stamps the armed speed-test shot's first related
// event: DirItemCreated (0x204) or DirItemRequestTransfer (0x208), from whatever camera; every other
// event, and every event while nothing is armed, is dropped.
//
// One shared instance. Begin and End come from the run's thread, OnEvent from the event-processing
// thread; the armed timeline is kept under the tracker's mutex, and the timeline is marked after the
// mutex was left (the timeline guards its own marks). Never throws but std::bad_alloc.
class DiagnosticsCaptureSignalTracker final : public Canon::Events::ICanonEventObserver {
  public:
    // Arms `timeline`, replacing an armed one.
    void Begin(std::shared_ptr<ShotTimeline> timeline);
    void End();

    Canon::Values::Event::CanonEventKind EventKind() const override;
    void OnEvent(const Canon::Values::Event::CanonEventArgs& eventArgs,
                 const std::shared_ptr<Canon::State::CameraListItem>& camera) override;

  private:
    std::mutex mutex_;
    std::shared_ptr<ShotTimeline> armed_;  // guarded by mutex_
};

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
