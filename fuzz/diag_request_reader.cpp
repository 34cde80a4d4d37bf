// Feeds arbitrary bytes to the diagnostics request reader. A request that reads must
// write back and read again to the same request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json/JsonReader.hpp"
#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"
#include "diagnostics/contract/requests/ReadDiagnosticsRequest.hpp"

using Lumiqhost::Diagnostics::Contracts::Json::DiagnosticsJsonContext;
using Lumiqhost::Diagnostics::Contracts::Requests::ReadDiagnosticsRequest;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto request = ReadDiagnosticsRequest(text);
        if (!request) {
            return 0;
        }
        std::string written = DiagnosticsJsonContext::Default().Serialize(*request);
        auto again = ReadDiagnosticsRequest(written);
        if (!again || !(*again == *request)) {
            std::abort();
        }
    } catch (const Lumiq::Json::JsonReadException&) {
    }
    return 0;
}
