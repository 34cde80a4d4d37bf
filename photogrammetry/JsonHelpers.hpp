#pragma once
// The one routine that writes a reply line (printJson), the tool's JSON error kind and the UTF-8
// checks around the JSON layer. Replies are compact, keys in record order, "/" written as "\/",
// non-ASCII as UTF-8, doubles in their shortest form that reads back to the same value.
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/json/JsonWriter.hpp"
#include "base/text/Utf8.hpp"
#include "photogrammetry/LineWriter.hpp"
#include "photogrammetry/OutputJson.hpp"

namespace Meshfold {

// An input line that is not UTF-8, or an encoded reply that is not valid UTF-8 text.
class JsonParseError : public std::runtime_error {
  public:
    enum class Case { invalidUtf8 };

    explicit JsonParseError(Case errorCase) : std::runtime_error("invalidUtf8"), case_(errorCase) {}

    Case ErrorCase() const { return case_; }

  private:
    Case case_;
};

// Encodes `record` and writes it as one reply line. Throws Lumiq::Json::JsonWriteException (a
// value without a JSON form, such as a NaN), JsonParseError (invalid UTF-8) or std::system_error
// (the write failed).
template <typename Record>
void printJson(LineWriter& out, const Record& record) {
    Lumiq::Json::JsonWriter writer(
        Lumiq::Json::JsonWriteOptions{.indented = false, .escape = Lumiq::Json::JsonEscapeStyle::SlashUtf8});
    WriteJson(writer, record);
    std::string text = writer.Take();
    if (!Lumiq::Text::IsValidUtf8(text)) {
        throw JsonParseError(JsonParseError::Case::invalidUtf8);
    }
    out.writeLine(text);
}

}  // namespace Meshfold
