#include "base/json/JsonCodec.hpp"

#include <fmt/format.h>

namespace Lumiq::Json {

void JsonCodec<double>::AppendText(std::string& out, double value) {
    fmt::format_to(std::back_inserter(out), "{}", value);
}

}  // namespace Lumiq::Json
