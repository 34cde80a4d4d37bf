#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/JsonValue.hpp"
#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"
#include "diagnostics/contract/json/RawJson.hpp"
#include "diagnostics/contract/results/common/DiagnosticsApiEvent.hpp"
#include "diagnostics/contract/results/common/DiagnosticsApiResponse.hpp"
#include "diagnostics/contract/results/error/DiagnosticsApiErrorResponse.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsResponseWriter.hpp"

namespace Lumiqhost::Diagnostics {

// The answers of the camera, storage and health methods as they would leave: each envelope serialized
// with the diagnostics codec into one compact JSON line, kept in order. Any thread.
class CameraMethodsCapturingWriter final : public Protocol::IDiagnosticsResponseWriter {
  public:
    void WriteResponseAsync(
        const std::string& id,
        std::shared_ptr<const Contracts::Results::Common::IDiagnosticsApiResult> result) override {
        Add(Contracts::Json::DiagnosticsJsonContext::Default().Serialize(
            Contracts::Results::Common::DiagnosticsApiResponse(id, std::move(result))));
    }
    void WriteEventAsync(
        const std::string& method,
        std::shared_ptr<const Contracts::Results::Common::IDiagnosticsApiData> data) override {
        Add(Contracts::Json::DiagnosticsJsonContext::Default().Serialize(
            Contracts::Results::Common::DiagnosticsApiEvent(method, std::move(data))));
    }
    void WriteErrorAsync(const std::string& id, const std::string& code,
                         const std::string& message) override {
        Add(Contracts::Json::DiagnosticsJsonContext::Default().Serialize(
            Contracts::Results::Error::DiagnosticsApiErrorResponse(
                id, Contracts::Results::Error::DiagnosticsApiError(code, message))));
    }

    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // The only line, parsed (an empty object when there is not exactly one).
    Lumiq::Json::JsonValue Single() const {
        const auto lines = Lines();
        return lines.size() == 1 ? Contracts::Json::RawJson::Parse(lines[0]).Value()
                                 : Lumiq::Json::JsonValue::Object();
    }
    // "code: message" of the only line when it is an error; "" otherwise.
    std::string Error() const {
        const auto single = Single();
        const auto* error = single.Find("error");
        return error == nullptr || !error->IsObject()
                   ? std::string()
                   : error->Find("code")->GetString() + ": " + error->Find("message")->GetString();
    }
    // The compact JSON of the only line's result; "" when there is none.
    std::string Result() const {
        const auto single = Single();
        const auto* result = single.Find("result");
        return result == nullptr || result->IsNull() ? std::string()
                                                     : Contracts::Json::RawJson(*result).ToJsonText();
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

  private:
    void Add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }

    mutable std::mutex mutex_;
    std::vector<std::string> lines_;  // guarded by mutex_
};

inline Contracts::Requests::DiagnosticsApiRequest Request(std::string_view method,
                                                          std::string_view parameters = "") {
    return Contracts::Requests::DiagnosticsApiRequest(
        std::string("r1"), std::string(method),
        parameters.empty() ? std::nullopt : std::optional(Contracts::Json::RawJson::Parse(parameters)));
}

}  // namespace Lumiqhost::Diagnostics
