#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/log/Logger.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsResponseWriter.hpp"

namespace Lumiqhost::Diagnostics::Protocol {

// The response writer of both front ends: serializes each envelope with the diagnostics codec and logs it
// with LoggerApiExtensions::LogApi. Holds only its logger; any thread, concurrently. A codec failure
// (Lumiq::Json::JsonWriteException) reaches the caller and nothing is logged.
class DiagnosticsResponseWriter final : public IDiagnosticsResponseWriter {
  public:
    static constexpr std::string_view kSourceContext =
        "Lumiqhost.Diagnostics.Protocol.DiagnosticsResponseWriter";

    explicit DiagnosticsResponseWriter(Lumiq::Log::Logger logger);

    void WriteResponseAsync(
        const std::string& id,
        std::shared_ptr<const Contracts::Results::Common::IDiagnosticsApiResult> result) override;
    void WriteEventAsync(
        const std::string& method,
        std::shared_ptr<const Contracts::Results::Common::IDiagnosticsApiData> data) override;
    void WriteErrorAsync(const std::string& id, const std::string& code, const std::string& message) override;

  private:
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Diagnostics::Protocol
