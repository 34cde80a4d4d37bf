#pragma once
// The tool's own start failures; the description is the case's name.
#include <stdexcept>

namespace Meshfold {

class CustomError : public std::runtime_error {
  public:
    enum class Case { objectCaptureNotSupported, missingRequiredParameter };

    explicit CustomError(Case errorCase)
        : std::runtime_error(errorCase == Case::objectCaptureNotSupported ? "objectCaptureNotSupported"
                                                                          : "missingRequiredParameter"),
          case_(errorCase) {}

    Case ErrorCase() const { return case_; }

  private:
    Case case_;
};

}  // namespace Meshfold
