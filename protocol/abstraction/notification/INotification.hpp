#pragma once

#include "protocol/abstraction/IMessage.hpp"

namespace LumiqServerApi::Abstraction::Notification {

// Marks a message that the server sends on its own.
class INotification : public IMessage {};

}  // namespace LumiqServerApi::Abstraction::Notification
