#pragma once

#include <string>
#include <utility>

#include "camera/Canon/Operations/Results/MovieOffStep.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"

namespace Lumiqhost::Canon::Operations::Results {

// The outcome of a movie stop: the joined trace of the steps taken and how far the stop got, so that a
// caller can repeat the steps it did not reach. An immutable value.
class MovieOffStepResult {
  public:
    MovieOffStepResult(CanonOperationResult<> operationResult, MovieOffStep lastSuccessfulStep)
        : operationResult_(std::move(operationResult)), lastSuccessfulStep_(lastSuccessfulStep) {}

    const CanonOperationResult<>& OperationResult() const noexcept { return operationResult_; }
    MovieOffStep LastSuccessfulStep() const noexcept { return lastSuccessfulStep_; }
    bool IsSuccess() const noexcept { return operationResult_.IsSuccess(); }
    bool IsFailure() const noexcept { return operationResult_.IsFailure(); }
    const std::string& Message() const noexcept { return operationResult_.Message(); }

  private:
    CanonOperationResult<> operationResult_;
    MovieOffStep lastSuccessfulStep_;
};

}  // namespace Lumiqhost::Canon::Operations::Results
