#pragma once
// One log event: time stamp, level, the parsed message template, the named property values (template
// properties bound by position, then `SourceContext`, then whatever enrichers add) and an optional
// exception. Events are built by the pipeline, enriched, and handed to every sink as const.

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/log/LogLevel.hpp"
#include "base/log/LogValue.hpp"
#include "base/log/MessageTemplate.hpp"

namespace Lumiq::Log {

struct LogProperty {
    std::string name;
    LogValue value;
};

// How property values are written into a rendered message.
struct MessageRenderStyle {
    bool literalStrings = false;  // strings without quotes (as if every token had ":l")
    bool json = false;            // sequences as JSON
    // Control characters inside each value escaped (Lumiq::Text::AppendWithVisibleControls), so that
    // no value can start a line of its own in a line-based output; the template's text is kept.
    bool visibleControls = false;
};

class LogEvent {
  public:
    static constexpr std::string_view kSourceContextProperty = "SourceContext";

    LogEvent(std::chrono::system_clock::time_point timestamp, LogLevel level,
             std::shared_ptr<const MessageTemplate> messageTemplate, std::vector<LogProperty> properties,
             std::exception_ptr exception = {});

    // Binds `values` to the template's property names by position; a repeated name keeps its last value;
    // values beyond the placeholders are dropped.
    static LogEvent FromTemplate(std::chrono::system_clock::time_point timestamp, LogLevel level,
                                 std::shared_ptr<const MessageTemplate> messageTemplate,
                                 std::vector<LogValue> values, std::exception_ptr exception = {});

    std::chrono::system_clock::time_point Timestamp() const noexcept { return timestamp_; }
    LogLevel Level() const noexcept { return level_; }
    const MessageTemplate& Template() const noexcept { return *template_; }
    const std::vector<LogProperty>& Properties() const noexcept { return properties_; }
    // nullptr when the event has no property of that name.
    const LogValue* FindProperty(std::string_view name) const noexcept;
    // The `SourceContext` text, or empty.
    std::string_view SourceContext() const noexcept;

    const std::exception_ptr& Exception() const noexcept { return exception_; }
    // The exception's full text (type, message, inner exceptions), or empty when there is none.
    const std::string& ExceptionText() const noexcept { return exceptionText_; }

    void AddPropertyIfAbsent(LogProperty property);
    void AddOrUpdateProperty(LogProperty property);

    // The template with its values filled in; a token whose property is missing is written as it stands.
    std::string RenderMessage(MessageRenderStyle style = {}) const;
    void RenderMessage(MessageRenderStyle style, std::string& output) const;

  private:
    std::chrono::system_clock::time_point timestamp_;
    LogLevel level_;
    std::shared_ptr<const MessageTemplate> template_;
    std::vector<LogProperty> properties_;
    std::exception_ptr exception_;
    std::string exceptionText_;
};

}  // namespace Lumiq::Log
