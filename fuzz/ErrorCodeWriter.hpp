#pragma once
// The response writer of a fuzz target that only reads requests: it keeps the error codes answered and
// aborts on any other answer, which reading alone must never give.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "diagnostics/engine/Protocol/IDiagnosticsResponseWriter.hpp"

namespace Lumiq::Fuzz {

class ErrorCodeWriter final : public Lumiqhost::Diagnostics::Protocol::IDiagnosticsResponseWriter {
  public:
    void WriteResponseAsync(
        const std::string&,
        std::shared_ptr<const Lumiqhost::Diagnostics::Contracts::Results::Common::IDiagnosticsApiResult>)
        override {
        std::abort();
    }
    void WriteEventAsync(
        const std::string&,
        std::shared_ptr<const Lumiqhost::Diagnostics::Contracts::Results::Common::IDiagnosticsApiData>)
        override {
        std::abort();
    }
    void WriteErrorAsync(const std::string&, const std::string& code, const std::string&) override {
        codes.push_back(code);
    }

    std::vector<std::string> codes;
};

}  // namespace Lumiq::Fuzz
