#pragma once
// What the fuzz targets of the diagnostics readers check alike: a property that fails aborts the run;
// a request read from outside writes with the diagnostics codec and reads back to the same request;
// the JSON line reader either gives a request with an id and a method and answers nothing, or gives
// none and answers exactly once, "invalid_json" or "invalid_request".
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"
#include "diagnostics/contract/requests/ReadDiagnosticsRequest.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsResponseWriter.hpp"

namespace Lumiq::Fuzz {

inline void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The response writer of a target that only reads requests: it keeps the error codes answered and
// aborts on any other answer, which reading alone must never give.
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

inline void CheckWritesBack(
    const Lumiqhost::Diagnostics::Contracts::Requests::DiagnosticsApiRequest& request) {
    const std::string written =
        Lumiqhost::Diagnostics::Contracts::Json::DiagnosticsJsonContext::Default().Serialize(request);
    const auto again = Lumiqhost::Diagnostics::Contracts::Requests::ReadDiagnosticsRequest(written);
    Check(again && *again == request);
}

// One line's outcome of the JSON line reader, with the codes `writer` took for it.
inline void CheckJsonLineRead(
    const std::optional<Lumiqhost::Diagnostics::Contracts::Requests::DiagnosticsApiRequest>& request,
    const ErrorCodeWriter& writer) {
    if (!request) {
        Check(writer.codes.size() == 1);
        Check(writer.codes.front() == "invalid_json" || writer.codes.front() == "invalid_request");
        return;
    }
    Check(writer.codes.empty());
    Check(request->Id() && !request->Id()->empty() && request->Method() && !request->Method()->empty());
    CheckWritesBack(*request);
}

}  // namespace Lumiq::Fuzz
