/*
 * Stamps an event with its own recorded time rather than the current one, so the value does not
 * depend on when enrichment runs.
 */
#include "app/lumiqhost/Logging/UtcTimestampEnricher.hpp"

namespace Lumiqhost::Logging {

void UtcTimestampEnricher::Enrich(Lumiq::Log::LogEvent& event) const {
    event.AddPropertyIfAbsent(Lumiq::Log::LogProperty{
        std::string(kPropertyName), Lumiq::Log::LogValue::DateTime(Lumiq::Log::LogDateTime{
                                        event.Timestamp(), Lumiq::Log::LogDateTime::Kind::Utc})});
}

}  // namespace Lumiqhost::Logging
