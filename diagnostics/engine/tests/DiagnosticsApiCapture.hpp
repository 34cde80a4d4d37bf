#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/json/JsonReader.hpp"
#include "base/log/CapturingSink.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/Logger.hpp"
#include "diagnostics/engine/Logging/LoggerApiExtensions.hpp"
#include "diagnostics/engine/Protocol/DiagnosticsResponseWriter.hpp"

namespace Lumiqhost::Diagnostics {

// The real response writer over a capturing log: what a front end would print, as events. Loggers of
// other categories write into the same capture, so a test sees the API lines and the log lines in the
// order they were written. Any thread.
class DiagnosticsApiCapture {
  public:
    DiagnosticsApiCapture() {
        Lumiq::Log::LogPipelineOptions options;
        options.sinks.push_back(sink);
        pipeline = Lumiq::Log::LogPipeline::Create(std::move(options));
        writer = std::make_shared<Protocol::DiagnosticsResponseWriter>(
            Logger(Protocol::DiagnosticsResponseWriter::kSourceContext));
    }

    Lumiq::Log::Logger Logger(std::string_view category) const {
        return Lumiq::Log::Logger(pipeline, std::string(category));
    }

    // Whether `event` is an API line (it carries the DiagApiJson property).
    static bool IsApiEvent(const Lumiq::Log::LogEvent& event) {
        return event.FindProperty(Logging::LoggerApiExtensions::kApiPropertyName) != nullptr;
    }
    // The JSON texts of the API events among `events`, in order.
    static std::vector<std::string> ApiJsonsOf(const std::vector<Lumiq::Log::LogEvent>& events) {
        std::vector<std::string> jsons;
        for (const auto& event : events) {
            if (IsApiEvent(event)) {
                jsons.push_back(event.RenderMessage());
            }
        }
        return jsons;
    }

    // The JSON texts of the API events, in order.
    std::vector<std::string> ApiJsons() const { return ApiJsonsOf(sink->Events()); }
    std::vector<Lumiq::Json::JsonValue> ApiValues() const {
        std::vector<Lumiq::Json::JsonValue> values;
        for (const auto& json : ApiJsons()) {
            values.push_back(Lumiq::Json::ParseJson(json));
        }
        return values;
    }
    // The rendered messages of the events of one category at one level.
    std::vector<std::string> Messages(std::string_view category, Lumiq::Log::LogLevel level) const {
        std::vector<std::string> messages;
        for (const auto& event : sink->Events()) {
            if (event.SourceContext() == category && event.Level() == level) {
                messages.push_back(event.RenderMessage({.literalStrings = true}));
            }
        }
        return messages;
    }

    // A member's text ("" when missing or not a string), along a path of member names.
    static std::string Text(const Lumiq::Json::JsonValue& value,
                            std::initializer_list<std::string_view> path) {
        const Lumiq::Json::JsonValue* at = &value;
        for (const auto name : path) {
            at = at->IsObject() ? at->Find(name) : nullptr;
            if (at == nullptr) {
                return "";
            }
        }
        return at->IsString() ? at->GetString() : "";
    }

    const std::shared_ptr<Lumiq::Log::CapturingSink> sink = std::make_shared<Lumiq::Log::CapturingSink>();
    std::shared_ptr<Lumiq::Log::LogPipeline> pipeline;
    std::shared_ptr<Protocol::DiagnosticsResponseWriter> writer;
};

}  // namespace Lumiqhost::Diagnostics
