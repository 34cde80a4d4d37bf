#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Json {

DiagnosticsJsonContext::DiagnosticsJsonContext() {
    options_.caseInsensitiveKeys = false;
    options_.useConverters = true;
    options_.read = Lumiq::Json::JsonReadOptions{};
    options_.read.allowComments = false;
    options_.read.allowTrailingCommas = false;
    options_.read.maxDepth = 64;
    options_.write = Lumiq::Json::JsonWriteOptions{};
    options_.write.indented = false;
    options_.write.escape = Lumiq::Json::JsonEscapeStyle::Strict;
}

const DiagnosticsJsonContext& DiagnosticsJsonContext::Default() {
    static const DiagnosticsJsonContext context;
    return context;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Json
