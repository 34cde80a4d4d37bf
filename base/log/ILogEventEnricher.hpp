#pragma once
// Adds properties to an event before any sink sees it. Called from any thread, concurrently; an enricher
// keeps no per-event state.

#include "base/log/LogEvent.hpp"

namespace Lumiq::Log {

class ILogEventEnricher {
  public:
    virtual ~ILogEventEnricher() = default;
    virtual void Enrich(LogEvent& event) const = 0;
};

}  // namespace Lumiq::Log
