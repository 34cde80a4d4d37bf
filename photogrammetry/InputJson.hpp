#pragma once
// The request of one input line. Keys match exactly; unknown keys are ignored; a null value
// counts as absent; a value of another JSON type, a missing or non-text "code", or a line that is
// not one JSON object makes the whole line undecodable.
#include <optional>
#include <string>
#include <string_view>

namespace Lumiq::Json {
class JsonWriter;
}

namespace Meshfold {

struct InputJson {
    std::string code;
    std::optional<std::string> inputFolder{};
    std::optional<std::string> outputPath{};
    std::optional<std::string> detail{};
    std::optional<bool> isObjectMaskingEnabled{};
    std::optional<std::string> featureSensitivity{};
    std::optional<std::string> sampleOrdering{};
    std::optional<bool> isCrossPlatform{};

    // Decodes UTF-8 text with the JSON reader's strict defaults; throws
    // Lumiq::Json::JsonReadException, whose description names the fault and where it is.
    static InputJson Decode(std::string_view utf8);

    // One line: the record's name and every field with its value, absent fields as "absent".
    std::string Describe() const;

    bool operator==(const InputJson&) const = default;
};

// The request as one JSON object that decodes to an equal request: its fields in order, absent
// ones left out. printJson writes it as a line.
void WriteJson(Lumiq::Json::JsonWriter& writer, const InputJson& record);

// The description of a read failure as replies and console lines show it.
std::string DescribeReadFailure(const std::exception& error);

}  // namespace Meshfold
