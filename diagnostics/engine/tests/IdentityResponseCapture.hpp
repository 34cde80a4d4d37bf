#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/json/JsonReader.hpp"
#include "base/json/JsonValue.hpp"
#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"
#include "diagnostics/contract/results/common/DiagnosticsApiEvent.hpp"
#include "diagnostics/contract/results/common/DiagnosticsApiResponse.hpp"
#include "diagnostics/contract/results/error/DiagnosticsApiErrorResponse.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsResponseWriter.hpp"

namespace Lumiqhost::Diagnostics {

// A response writer for the identity tests: keeps every answer as the envelope's JSON text (written by
// the diagnostics codec, so a record the codec cannot write fails the test) and the result objects.
// Any thread.
class IdentityResponseCapture final : public Protocol::IDiagnosticsResponseWriter {
  public:
    struct Response {
        std::string Id;
        std::shared_ptr<const Contracts::Results::Common::IDiagnosticsApiResult> Result;
        std::string Json;
    };
    struct Error {
        std::string Id;
        std::string Code;
        std::string Message;
    };

    void WriteResponseAsync(
        const std::string& id,
        std::shared_ptr<const Contracts::Results::Common::IDiagnosticsApiResult> result) override {
        std::string json = Codec().Serialize(Contracts::Results::Common::DiagnosticsApiResponse(id, result));
        std::lock_guard lock(mutex_);
        responses_.push_back(Response{id, std::move(result), std::move(json)});
    }
    void WriteEventAsync(
        const std::string& method,
        std::shared_ptr<const Contracts::Results::Common::IDiagnosticsApiData> data) override {
        std::string json = Codec().Serialize(Contracts::Results::Common::DiagnosticsApiEvent(method, data));
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(json));
    }
    void WriteErrorAsync(const std::string& id, const std::string& code,
                         const std::string& message) override {
        Codec().Serialize(Contracts::Results::Error::DiagnosticsApiErrorResponse(
            id, Contracts::Results::Error::DiagnosticsApiError(code, message)));
        std::lock_guard lock(mutex_);
        errors_.push_back(Error{id, code, message});
    }

    std::vector<Response> Responses() const {
        std::lock_guard lock(mutex_);
        return responses_;
    }
    std::vector<Error> Errors() const {
        std::lock_guard lock(mutex_);
        return errors_;
    }
    std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

    // The only response's result, as its record type; null when there is not exactly one or it has
    // another type.
    template <class T>
    std::shared_ptr<const T> OnlyResult() const {
        const auto responses = Responses();
        return responses.size() == 1 ? std::dynamic_pointer_cast<const T>(responses.front().Result) : nullptr;
    }
    // The "result" member of the only response's JSON.
    Lumiq::Json::JsonValue OnlyResultJson() const {
        const auto responses = Responses();
        const Lumiq::Json::JsonValue envelope = Lumiq::Json::ParseJson(responses.at(0).Json);
        return *envelope.Find("result");
    }

  private:
    static const Contracts::Json::DiagnosticsJsonContext& Codec() {
        return Contracts::Json::DiagnosticsJsonContext::Default();
    }

    mutable std::mutex mutex_;
    std::vector<Response> responses_;
    std::vector<Error> errors_;
    std::vector<std::string> events_;
};

}  // namespace Lumiqhost::Diagnostics
