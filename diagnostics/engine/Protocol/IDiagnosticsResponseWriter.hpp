#pragma once

#include <memory>
#include <string>

#include "diagnostics/contract/results/common/IDiagnosticsApiData.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiResult.hpp"

namespace Lumiqhost::Diagnostics::Protocol {

// The only way diagnostics answers and events leave the process: each call serializes one envelope and
// logs it as one Information event whose property DiagApiJson holds the compact JSON. Synchronous and
// stateless; any thread. A value the codec cannot write (a non-finite double) throws
// Lumiq::Json::JsonWriteException and logs nothing.
class IDiagnosticsResponseWriter {
  public:
    virtual ~IDiagnosticsResponseWriter() = default;

    virtual void WriteResponseAsync(
        const std::string& id,
        std::shared_ptr<const Contracts::Results::Common::IDiagnosticsApiResult> result) = 0;
    virtual void WriteEventAsync(
        const std::string& method,
        std::shared_ptr<const Contracts::Results::Common::IDiagnosticsApiData> data) = 0;
    virtual void WriteErrorAsync(const std::string& id, const std::string& code,
                                 const std::string& message) = 0;
};

}  // namespace Lumiqhost::Diagnostics::Protocol
