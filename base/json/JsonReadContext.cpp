#include "base/json/JsonReadContext.hpp"

#include <fmt/format.h>

namespace Lumiq::Json {

std::string JsonReadContext::Path() const {
    std::string path = "$";
    for (std::size_t i = 0; i < depth_; ++i) {
        const Segment& segment = At(i);
        if (segment.isIndex) {
            fmt::format_to(std::back_inserter(path), "[{}]", segment.value);
        } else {
            path += '.';
            path.append(segment.key, segment.value);
        }
    }
    return path;
}

JsonTextPosition JsonReadContext::PositionOf(const JsonValue& at) const {
    if (sourceText_.empty()) {
        return JsonTextPosition{0, at.Offset()};
    }
    return JsonPositionOf(sourceText_, at.Offset());
}

void JsonReadContext::FailConversion(const JsonValue& at, std::string_view typeName) const {
    FailAt(fmt::format("The JSON value could not be converted to {}.", typeName), at);
}

void JsonReadContext::FailAt(std::string_view message, const JsonValue& at) const {
    JsonTextPosition pos = PositionOf(at);
    std::string path = Path();
    std::string text = fmt::format("{} Path: {} | LineNumber: {} | BytePositionInLine: {}.", message, path,
                                   pos.line, pos.bytePositionInLine);
    throw JsonReadException(text, pos.line, pos.bytePositionInLine, std::move(path));
}

void JsonReadContext::Fail(const std::string& message, const JsonValue& at) const {
    JsonTextPosition pos = PositionOf(at);
    throw JsonReadException(message, pos.line, pos.bytePositionInLine, Path());
}

}  // namespace Lumiq::Json
