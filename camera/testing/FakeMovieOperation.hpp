#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "camera/Canon/Operations/ICanonMovieOperation.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "testing/Journal.hpp"

namespace Lumiqhost::Canon::Testing {

// Journals "movie-on in state <the camera's NextImageState at the time of the call>" and answers
// `onResult`; journals "movie-off", runs `duringOff` (what happens elsewhere while the stop runs) and
// answers `offResult`. Test thread sets the answers; the calls come from any thread.
class FakeMovieOperation final : public Operations::ICanonMovieOperation {
  public:
    explicit FakeMovieOperation(std::shared_ptr<Lumiq::Testing::Journal> journal)
        : journal_(std::move(journal)) {}

    CanonOperationResult<> MovieOnAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                        const Lumiq::Coord::CancellationToken&) override {
        journal_->Add("movie-on in state " +
                      std::to_string(static_cast<int>(camera->NextImage().NextImageState)));
        return onResult;
    }
    Operations::Results::MovieOffStepResult MovieOffAsync(const std::shared_ptr<State::CameraListItem>&,
                                                          const Lumiq::Coord::CancellationToken&) override {
        journal_->Add("movie-off");
        if (duringOff) {
            duringOff();
        }
        return offResult;
    }

    CanonOperationResult<> onResult{true, "movie on OK", 0};
    Operations::Results::MovieOffStepResult offResult{CanonOperationResult<>(true, "movie off OK", 0),
                                                      Operations::Results::MovieOffStep::SetCapacity};
    std::function<void()> duringOff;

  private:
    std::shared_ptr<Lumiq::Testing::Journal> journal_;
};

}  // namespace Lumiqhost::Canon::Testing
