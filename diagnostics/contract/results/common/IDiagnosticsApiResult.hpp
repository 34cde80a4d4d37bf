#pragma once

namespace Lumiqhost::Diagnostics::Contracts::Results::Common {

// Marker of a method result: the "result" of a response envelope. Only the twelve
// method results derive from it; the codec writes a value by its exact run-time
// type (DiagnosticsApiResultConverter) and never reads one.
class IDiagnosticsApiResult {
  public:
    virtual ~IDiagnosticsApiResult() = default;

  protected:
    IDiagnosticsApiResult() = default;
    IDiagnosticsApiResult(const IDiagnosticsApiResult&) = default;
    IDiagnosticsApiResult& operator=(const IDiagnosticsApiResult&) = default;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Common
