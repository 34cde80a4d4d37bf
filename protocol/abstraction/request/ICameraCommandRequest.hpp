#pragma once

#include <memory>

#include "protocol/abstraction/ICamera.hpp"
#include "protocol/abstraction/IMessage.hpp"

namespace LumiqServerApi::Abstraction::Request {

// A request that names one camera; absent when the wire held null.
class ICameraCommandRequest : public IMessage {
  public:
    virtual const std::shared_ptr<const ICamera>& Camera() const = 0;
};

}  // namespace LumiqServerApi::Abstraction::Request
