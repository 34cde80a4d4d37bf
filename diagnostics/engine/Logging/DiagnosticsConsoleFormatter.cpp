/*
 * Writes log events to the console so that lines with the API prefix carry answers only. Format
 * picks the path by the presence of the API property, not by the text or level of the event.
 */
#include "diagnostics/engine/Logging/DiagnosticsConsoleFormatter.hpp"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "diagnostics/engine/Logging/LoggerApiExtensions.hpp"

namespace Lumiqhost::Diagnostics::Logging {

namespace {

constexpr std::string_view kApiPrefix = "API:";

}  // namespace

DiagnosticsConsoleFormatter::DiagnosticsConsoleFormatter(
    std::shared_ptr<const Lumiq::Log::ILogEventFormatter> inner)
    : inner_(std::move(inner)) {
    if (!inner_) {
        throw std::invalid_argument("inner");
    }
}

void DiagnosticsConsoleFormatter::Format(const Lumiq::Log::LogEvent& event, std::string& output) const {
    if (event.FindProperty(LoggerApiExtensions::kApiPropertyName) != nullptr) {
        output += kApiPrefix;
        event.RenderMessage({}, output);
        output += '\n';
        return;
    }
    // The inner text goes to its own buffer first, so the scan sees this event's lines and not
    // what output already held.
    std::string text;
    inner_->Format(event, text);
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        const std::size_t lineEnd = text.find('\n', lineStart);
        // Each piece keeps its line break, and a last line without one ends at the text's end:
        // "ab\nAPI:x" becomes "ab\n API:x".
        const std::size_t next = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
        const std::string_view line(text.data() + lineStart, next - lineStart);
        if (line.starts_with(kApiPrefix)) {
            output += ' ';
        }
        output += line;
        lineStart = next;
    }
}

}  // namespace Lumiqhost::Diagnostics::Logging
