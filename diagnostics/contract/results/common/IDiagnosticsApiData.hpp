#pragma once

namespace Lumiqhost::Diagnostics::Contracts::Results::Common {

// Marker of an event payload: the "data" of an event envelope ("ready",
// "diag_event"). Written by its exact run-time type (DiagnosticsApiDataConverter),
// never read.
class IDiagnosticsApiData {
  public:
    virtual ~IDiagnosticsApiData() = default;

  protected:
    IDiagnosticsApiData() = default;
    IDiagnosticsApiData(const IDiagnosticsApiData&) = default;
    IDiagnosticsApiData& operator=(const IDiagnosticsApiData&) = default;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Common
