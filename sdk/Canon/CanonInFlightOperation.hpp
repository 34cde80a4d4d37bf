#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/log/LogValue.hpp"

namespace Lumiqhost::Canon {

enum class CanonOperationPhase : std::int32_t {
    AwaitingLock = 0,
    Executing = 1,
};

std::string_view Name(CanonOperationPhase value) noexcept;

inline Lumiq::Log::LogValue ToLogValue(CanonOperationPhase value) {
    return Lumiq::Log::LogValue::Enumeration(Name(value), value);
}

// One record of SDK work that waits for or holds the EDSDK lock: what it is ("CallRunLoop",
// "EdsGetEvent" or an operation name), its phase, the managed id of the thread that registered it and
// the monotonic reading when the record was made.
struct CanonInFlightOperation {
    std::string OperationName;
    CanonOperationPhase Phase = CanonOperationPhase::AwaitingLock;
    std::int32_t ThreadId = 0;
    std::int64_t StartedTimestamp = 0;

    friend bool operator==(const CanonInFlightOperation&, const CanonInFlightOperation&) = default;
};

}  // namespace Lumiqhost::Canon
