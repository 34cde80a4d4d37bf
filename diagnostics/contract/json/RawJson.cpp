#include "diagnostics/contract/json/RawJson.hpp"

#include "base/json/JsonWriter.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Json {

RawJson RawJson::Parse(std::string_view text) {
    return RawJson(Lumiq::Json::ParseJson(text));
}

std::string RawJson::ToJsonText() const {
    Lumiq::Json::JsonWriter writer;
    writer.Value(value_);
    return writer.Take();
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Json
