#pragma once

#include <deque>
#include <memory>
#include <utility>

#include "camera/Canon/Operations/ICanonRescanOperation.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "edsdk/EDSDK.h"
#include "testing/Journal.hpp"

namespace Lumiqhost::Canon::Testing {

// A rescan that answers the scripted `lists` in order and then `list` at every call; a list is answered
// with `result`, no list is a failed scan answered with `failure`. Each call is journaled "rescan" when
// the fake has a journal. Test thread only.
class FakeRescanOperation final : public Operations::ICanonRescanOperation {
  public:
    explicit FakeRescanOperation(std::shared_ptr<Lumiq::Testing::Journal> journal = nullptr)
        : journal_(std::move(journal)) {}

    Operations::Results::CameraListResult RescanAsync(const Lumiq::Coord::CancellationToken&) override {
        if (journal_) {
            journal_->Add("rescan");
        }
        std::shared_ptr<State::CameraList> next = list;
        if (!lists.empty()) {
            next = lists.front();
            lists.pop_front();
        }
        return Operations::Results::MakeCameraListResult(next ? result : failure, next);
    }

    std::deque<std::shared_ptr<State::CameraList>> lists;
    std::shared_ptr<State::CameraList> list;
    CanonOperationResult<> result{true, "EdsGetCameraList OK", 0};
    CanonOperationResult<> failure{false, "EdsGetCameraList Error", EDS_ERR_DEVICE_NOT_FOUND};

  private:
    std::shared_ptr<Lumiq::Testing::Journal> journal_;
};

}  // namespace Lumiqhost::Canon::Testing
