#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "base/coord/CancellationToken.hpp"
#include "camera/SocketServer/ISocketNotificationSink.hpp"
#include "protocol/notification/CameraRemovedNotification.hpp"
#include "testing/Journal.hpp"

namespace Lumiqhost::Canon::Testing {

// Stands in for the socket server's notification sink. With a journal, each notification (the camera
// layer sends only CameraRemoved) is journaled "notify <reason>". A send then answers what `answer`
// answers (true: sent, false: no client reached; it may throw), or true without an `answer`. Any thread;
// `answer` is set before the first send.
class FakeNotificationSink final : public SocketServer::ISocketNotificationSink {
  public:
    explicit FakeNotificationSink(std::shared_ptr<Lumiq::Testing::Journal> journal = nullptr)
        : journal_(std::move(journal)) {}

    bool SendAsync(const LumiqServerApi::Abstraction::Notification::NotificationBase& notification,
                   const Lumiq::Coord::CancellationToken&) override {
        if (journal_) {
            const auto& removed =
                dynamic_cast<const LumiqServerApi::Notification::CameraRemovedNotification&>(notification);
            journal_->Add("notify " + removed.Reason().value_or(""));
        }
        return answer ? answer() : true;
    }

    std::function<bool()> answer;

  private:
    const std::shared_ptr<Lumiq::Testing::Journal> journal_;
};

}  // namespace Lumiqhost::Canon::Testing
