#pragma once

#include "base/coord/IMonotonicClock.hpp"

namespace Lumiq::Coord {

// The real monotonic clock (the OS's steady clock).
class SystemMonotonicClock final : public IMonotonicClock {
  public:
    static SystemMonotonicClock& Instance();

    std::int64_t GetTimestamp() const override;
};

}  // namespace Lumiq::Coord
