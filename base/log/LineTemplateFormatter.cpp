#include "base/log/LineTemplateFormatter.hpp"

#include <array>

#include "base/log/LogValueRenderer.hpp"
#include "base/text/AsciiCase.hpp"

namespace Lumiq::Log {

namespace {

constexpr std::array<std::array<std::string_view, 6>, 3> kUpperLevelMonikers = {{
    {"V", "D", "I", "W", "E", "F"},
    {"VB", "DE", "IN", "WN", "ER", "FA"},
    {"VRB", "DBG", "INF", "WRN", "ERR", "FTL"},
}};

std::string ApplyCase(std::string_view text, char casing) {
    return casing == 'u' ? Lumiq::Text::ToUpperAscii(text) : Lumiq::Text::ToLowerAscii(text);
}

// ":u3" "INF", ":w3" "inf", ":u" "INFORMATION", none "Information".
void RenderLevel(LogLevel level, std::string_view format, std::string& output) {
    if (level == LogLevel::None) {
        return;
    }
    const char casing = format.empty() ? '\0' : format[0];
    if (casing != 'u' && casing != 'w') {
        output += ToLongName(level);
        return;
    }
    if (format.size() == 2 && format[1] >= '1' && format[1] <= '3') {
        std::string_view moniker =
            kUpperLevelMonikers[static_cast<std::size_t>(format[1] - '1')][static_cast<std::size_t>(level)];
        output += casing == 'u' ? std::string(moniker) : ApplyCase(moniker, 'w');
        return;
    }
    output += ApplyCase(ToLongName(level), casing);
}

}  // namespace

LineTemplateFormatter::LineTemplateFormatter(std::string_view outputTemplate)
    : template_(MessageTemplate::Parse(outputTemplate)) {}

void LineTemplateFormatter::Format(const LogEvent& event, std::string& output) const {
    for (const auto& token : template_->Tokens()) {
        if (token.kind == MessageTemplateToken::Kind::Text) {
            output += token.text;
            continue;
        }
        const std::size_t start = output.size();
        const std::string_view name = token.name;
        if (name == "Message") {
            MessageRenderStyle style;
            style.literalStrings = token.format.find('l') != std::string::npos;
            style.json = token.format.find('j') != std::string::npos;
            style.visibleControls = true;
            event.RenderMessage(style, output);
        } else if (name == "Level") {
            RenderLevel(event.Level(), token.format, output);
        } else if (name == "NewLine") {
            output += '\n';
        } else if (name == "Exception") {
            if (!event.ExceptionText().empty()) {
                output += event.ExceptionText();
                output += '\n';
            }
        } else if (name == "Timestamp") {
            LogValueRenderer::FormatDateTime(LogDateTime{event.Timestamp(), LogDateTime::Kind::Local},
                                             token.format.empty() ? "MM/dd/yyyy HH:mm:ss zzz" : token.format,
                                             output);
        } else if (const LogValue* value = event.FindProperty(name); value != nullptr) {
            if (const std::string* text = value->AsString(); text != nullptr) {
                output +=
                    (token.format == "u" || token.format == "w") ? ApplyCase(*text, token.format[0]) : *text;
            } else {
                LogValueRenderer::Render(*value, token.format, MessageRenderStyle{}, output);
            }
            LogValueRenderer::MakeControlsVisible(start, output);
        }
        if (token.alignment) {
            LogValueRenderer::ApplyAlignment(*token.alignment, start, output);
        }
    }
}

}  // namespace Lumiq::Log
