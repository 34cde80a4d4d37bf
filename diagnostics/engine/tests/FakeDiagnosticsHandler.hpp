/*
 * Provides a configurable handler, so tests can exercise code that works on handlers without a
 * real diagnostics method. Everything is fixed at construction, and executing it hands the
 * request, writer and token on to the body.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "diagnostics/engine/IDiagnosticsHandler.hpp"

namespace Lumiqhost::Diagnostics {

// A handler whose method name, schema, body and category namespace a test chooses; without a body it
// does nothing.
class FakeDiagnosticsHandler final : public IDiagnosticsHandler {
  public:
    using Body =
        std::function<void(const Contracts::Requests::DiagnosticsApiRequest&,
                           Protocol::IDiagnosticsResponseWriter&, const Lumiq::Coord::CancellationToken&)>;

    // Only the method name is required. Without a schema argument the handler reports having none,
    // which differs from reporting an empty one.
    explicit FakeDiagnosticsHandler(
        std::string method, Body body = {},
        std::optional<Contracts::Json::OrderedMap<std::string>> schema = std::nullopt,
        std::string namespaceText = "Lumiqhost.Diagnostics.Features.Test")
        : method_(std::move(method)),
          body_(std::move(body)),
          schema_(std::move(schema)),
          namespace_(std::move(namespaceText)) {}

    // The view points into this handler's own string, so it must not be used after the handler is
    // gone.
    std::string_view MethodName() const override { return method_; }
    std::string_view Namespace() const override { return namespace_; }
    std::optional<Contracts::Json::OrderedMap<std::string>> ParameterSchema() const override {
        return schema_;
    }
    void ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                      Protocol::IDiagnosticsResponseWriter& writer,
                      const Lumiq::Coord::CancellationToken& token) override {
        // Calling an empty std::function would throw, hence the test. The body runs on the
        // caller's thread and its exceptions pass through unchanged, which is how a test simulates
        // a failing or cancelled handler.
        if (body_) {
            body_(request, writer, token);
        }
    }

  private:
    std::string method_;
    Body body_;
    std::optional<Contracts::Json::OrderedMap<std::string>> schema_;
    std::string namespace_;
};

}  // namespace Lumiqhost::Diagnostics
