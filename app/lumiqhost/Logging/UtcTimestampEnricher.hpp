#pragma once
// Adds the event's time stamp in UTC as the property `UtcTimestamp` (kept when the event already has
// one). Stateless; safe from any thread.

#include <string_view>

#include "base/log/ILogEventEnricher.hpp"

namespace Lumiqhost::Logging {

class UtcTimestampEnricher final : public Lumiq::Log::ILogEventEnricher {
  public:
    static constexpr std::string_view kPropertyName = "UtcTimestamp";

    void Enrich(Lumiq::Log::LogEvent& event) const override;
};

}  // namespace Lumiqhost::Logging
