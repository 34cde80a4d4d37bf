/*
 * Colours text after it has been formatted: Format lets the inner formatter append to the caller's
 * string, then inserts an escape sequence before and a reset after just the appended part.
 * ColourOf picks the sequence by level, and an empty result means the text is passed on untouched.
 * Wrap decides once, from the descriptor, whether this layer is used at all.
 */
#include "app/lumiqhost/Logging/ConsoleColourFormatter.hpp"

#include <string_view>

#include <unistd.h>

namespace Lumiqhost::Logging {

namespace {

std::string_view ColourOf(Lumiq::Log::LogLevel level) {
    switch (level) {
        case Lumiq::Log::LogLevel::Trace:
        case Lumiq::Log::LogLevel::Debug:
            return "\x1b[90m";
        case Lumiq::Log::LogLevel::Warning:
            return "\x1b[33m";
        case Lumiq::Log::LogLevel::Error:
        case Lumiq::Log::LogLevel::Critical:
            return "\x1b[31m";
        default:
            return {};
    }
}

constexpr std::string_view kReset = "\x1b[0m";

}  // namespace

ConsoleColourFormatter::ConsoleColourFormatter(std::shared_ptr<const Lumiq::Log::ILogEventFormatter> inner)
    : inner_(std::move(inner)) {}

std::shared_ptr<const Lumiq::Log::ILogEventFormatter> ConsoleColourFormatter::Wrap(
    std::shared_ptr<const Lumiq::Log::ILogEventFormatter> inner, int fd) {
    if (::isatty(fd) != 1) {
        return inner;
    }
    return std::make_shared<ConsoleColourFormatter>(std::move(inner));
}

void ConsoleColourFormatter::Format(const Lumiq::Log::LogEvent& event, std::string& output) const {
    std::string_view colour = ColourOf(event.Level());
    if (colour.empty()) {
        inner_->Format(event, output);
        return;
    }
    std::size_t start = output.size();
    inner_->Format(event, output);
    // Keep the line end outside the colour so that a terminal never carries it to the next line.
    std::size_t end = output.size();
    while (end > start && (output[end - 1] == '\n' || output[end - 1] == '\r')) {
        --end;
    }
    // The reset goes in first, because inserting the colour at start would shift the text and
    // leave end too early. For "abc\n" appended at 0, end is 3.
    output.insert(end, kReset);
    output.insert(start, colour);
}

}  // namespace Lumiqhost::Logging
