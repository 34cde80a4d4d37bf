#include "photogrammetry/ConfigurationHelper.hpp"

#include <array>
#include <string>
#include <utility>

#include "photogrammetry/JsonHelpers.hpp"
#include "photogrammetry/OutputJson.hpp"

namespace Meshfold {

Configuration ConfigurationHelper::createConfig(const InputJson& from) {
    Configuration configuration;
    configuration.isObjectMaskingEnabled = from.isObjectMaskingEnabled.value_or(true);
    configuration.featureSensitivity = featureSensitivityFrom(from.featureSensitivity.value_or("high"));
    configuration.sampleOrdering = sampleOrderingFrom(from.sampleOrdering.value_or("sequential"));
    return configuration;
}

ModelDetail ConfigurationHelper::modelDetailFrom(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, ModelDetail>, 5> kAccepted{{
        {"preview", ModelDetail::Preview},
        {"reduced", ModelDetail::Reduced},
        {"medium", ModelDetail::Medium},
        {"full", ModelDetail::Full},
        {"raw", ModelDetail::Raw},
    }};
    for (const auto& [name, value] : kAccepted) {
        if (text == name) {
            return value;
        }
    }
    reportInvalidValue("Invalid value for detail ", text);
    return ModelDetail::Full;
}

FeatureSensitivity ConfigurationHelper::featureSensitivityFrom(std::string_view text) {
    if (text == "high") {
        return FeatureSensitivity::High;
    }
    if (text == "normal") {
        return FeatureSensitivity::Normal;
    }
    reportInvalidValue("Invalid value for featureSensitivity ", text);
    return FeatureSensitivity::High;
}

SampleOrdering ConfigurationHelper::sampleOrderingFrom(std::string_view text) {
    if (text == "unordered") {
        return SampleOrdering::Unordered;
    }
    if (text == "sequential") {
        return SampleOrdering::Sequential;
    }
    reportInvalidValue("Invalid value for sampleOrdering ", text);
    return SampleOrdering::Sequential;
}

void ConfigurationHelper::reportInvalidValue(std::string_view prefix, std::string_view text) {
    try {
        printJson(out_, ErrorJson{.errorCode = "invalid-value",
                                  .errorMessage = std::string(prefix) + std::string(text)});
    } catch (const std::exception& error) {
        out_.printLine(std::string("Warning: could not emit JSON error: ") + error.what());
    }
}

}  // namespace Meshfold
