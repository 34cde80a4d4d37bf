#pragma once

#include <cstdint>
#include <string>

#include "sdk/Canon/CanonOperationData.hpp"

namespace Lumiqhost::Canon {

template <class TData = void>
class CanonOperationContext;

// What an operation's function fills in while it runs on the SDK thread: the trace text of the SDK
// calls it made and the SDK error code. The queue makes a fresh context for every run and reads it
// only after the function has returned; it is never shared between threads while the function runs.
template <>
class CanonOperationContext<void> {
  public:
    std::string Message;
    std::uint32_t EdsError = 0;
};

// The typed form adds `Data`, the operation's outcome (see CanonOperationData.hpp for when it counts
// as absent). Set it on every success path: a successful result without object data is refused.
template <class TData>
class CanonOperationContext : public CanonOperationContext<void> {
  public:
    CanonOperationDataStorage<TData> Data{};

    bool HasData() const noexcept { return IsCanonOperationDataPresent<TData>(Data); }
};

}  // namespace Lumiqhost::Canon
