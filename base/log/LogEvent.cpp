#include "base/log/LogEvent.hpp"

#include <algorithm>

#include "base/log/ExceptionText.hpp"
#include "base/log/LogValueRenderer.hpp"

namespace Lumiq::Log {

LogEvent::LogEvent(std::chrono::system_clock::time_point timestamp, LogLevel level,
                   std::shared_ptr<const MessageTemplate> messageTemplate,
                   std::vector<LogProperty> properties, std::exception_ptr exception)
    : timestamp_(timestamp),
      level_(level),
      template_(messageTemplate ? std::move(messageTemplate) : MessageTemplate::Parse({})),
      properties_(std::move(properties)),
      exception_(std::move(exception)),
      exceptionText_(ExceptionText::Describe(exception_)) {}

LogEvent LogEvent::FromTemplate(std::chrono::system_clock::time_point timestamp, LogLevel level,
                                std::shared_ptr<const MessageTemplate> messageTemplate,
                                std::vector<LogValue> values, std::exception_ptr exception) {
    LogEvent event(timestamp, level, std::move(messageTemplate), {}, std::move(exception));
    const auto& tokens = event.template_->PropertyTokens();
    const std::size_t bound = std::min(tokens.size(), values.size());
    event.properties_.reserve(bound);
    for (std::size_t i = 0; i < bound; ++i) {
        event.AddOrUpdateProperty(LogProperty{tokens[i]->name, std::move(values[i])});
    }
    return event;
}

const LogValue* LogEvent::FindProperty(std::string_view name) const noexcept {
    for (const auto& property : properties_) {
        if (property.name == name) {
            return &property.value;
        }
    }
    return nullptr;
}

std::string_view LogEvent::SourceContext() const noexcept {
    const LogValue* value = FindProperty(kSourceContextProperty);
    const std::string* text = value != nullptr ? value->AsString() : nullptr;
    return text != nullptr ? std::string_view(*text) : std::string_view();
}

void LogEvent::AddPropertyIfAbsent(LogProperty property) {
    if (FindProperty(property.name) == nullptr) {
        properties_.push_back(std::move(property));
    }
}

void LogEvent::AddOrUpdateProperty(LogProperty property) {
    for (auto& existing : properties_) {
        if (existing.name == property.name) {
            existing.value = std::move(property.value);
            return;
        }
    }
    properties_.push_back(std::move(property));
}

std::string LogEvent::RenderMessage(MessageRenderStyle style) const {
    std::string output;
    RenderMessage(style, output);
    return output;
}

void LogEvent::RenderMessage(MessageRenderStyle style, std::string& output) const {
    for (const auto& token : template_->Tokens()) {
        if (token.kind == MessageTemplateToken::Kind::Text) {
            output += token.text;
            continue;
        }
        const LogValue* value = FindProperty(token.name);
        if (value == nullptr) {
            output += token.text;
            continue;
        }
        const std::size_t start = output.size();
        LogValueRenderer::Render(*value, token.format, style, output);
        if (style.visibleControls) {
            LogValueRenderer::MakeControlsVisible(start, output);
        }
        if (token.alignment) {
            LogValueRenderer::ApplyAlignment(*token.alignment, start, output);
        }
    }
}

}  // namespace Lumiq::Log
