#pragma once

#include <stdexcept>

namespace Lumiq::Coord {

// Thrown by Channel::Write after Close, and by the waiting reads once the channel is closed and
// holds nothing more.
class ChannelClosedException : public std::runtime_error {
  public:
    ChannelClosedException() : std::runtime_error("The channel has been closed.") {}
};

}  // namespace Lumiq::Coord
