#pragma once

#include <exception>

#include "base/coord/CancellationToken.hpp"

namespace Lumiq::Coord {

// Thrown when a wait or an operation ends because a token was cancelled. Token() is the token that
// ended it, so a caller can tell its own cancellation from someone else's (ex.Token() == myToken).
class OperationCanceledException : public std::exception {
  public:
    OperationCanceledException() = default;
    explicit OperationCanceledException(CancellationToken token) : token_(std::move(token)) {}

    const CancellationToken& Token() const noexcept { return token_; }
    const char* what() const noexcept override { return "The operation was canceled."; }

  private:
    CancellationToken token_;
};

}  // namespace Lumiq::Coord
