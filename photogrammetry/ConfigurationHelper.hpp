#pragma once
// Turns the request's texts into engine values. Texts are compared exactly; a text outside the
// accepted ones is answered with one "invalid-value" reply and replaced by the fallback, so these
// never fail the start.
#include <string_view>

#include "photogrammetry/InputJson.hpp"
#include "photogrammetry/LineWriter.hpp"
#include "photogrammetry/PhotogrammetryEngine.hpp"

namespace Meshfold {

class ConfigurationHelper {
  public:
    explicit ConfigurationHelper(LineWriter& out) : out_(out) {}

    // The engine's default configuration with the request's three settings; may write the
    // "invalid-value" replies for featureSensitivity and then sampleOrdering.
    Configuration createConfig(const InputJson& from);

    ModelDetail modelDetailFrom(std::string_view text);
    FeatureSensitivity featureSensitivityFrom(std::string_view text);
    SampleOrdering sampleOrderingFrom(std::string_view text);

  private:
    void reportInvalidValue(std::string_view prefix, std::string_view text);

    LineWriter& out_;
};

}  // namespace Meshfold
