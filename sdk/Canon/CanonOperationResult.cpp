#include "sdk/Canon/CanonOperationResult.hpp"

#include <stdexcept>

#include "base/coord/OperationCanceledException.hpp"

namespace Lumiqhost::Canon {

namespace {

constexpr std::uint32_t kEdsErrOperationCancelled = 0x00000005;
constexpr std::uint32_t kEdsErrUnexpectedException = 0x00000008;

}  // namespace

namespace Detail {

void ThrowResultDataNotAvailable() {
    throw std::logic_error("Result data is not available.");
}

void ThrowResultDataNullOnSuccess() {
    throw std::logic_error("Result data is null on success message.");
}

}  // namespace Detail

CanonOperationResult<> CanonOperationResult<void>::Join(const CanonOperationResult<>& other) const {
    std::string message;
    message.reserve(message_.size() + 1 + other.message_.size());
    message.append(message_).append(" ").append(other.message_);
    return CanonOperationResult<>(isSuccess_ && other.isSuccess_, std::move(message),
                                  other.edsError_ != 0 ? other.edsError_ : edsError_);
}

CanonOperationResult<> CanonOperationResult<void>::FromException(const std::exception_ptr& exception) {
    if (!exception) {
        throw std::invalid_argument("exception");
    }
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& caught) {
        return FromException(caught);
    } catch (...) {
        return CreateFailed("Unknown exception.", kEdsErrUnexpectedException);
    }
}

CanonOperationResult<> CanonOperationResult<void>::FromException(const std::exception& exception) {
    const bool canceled =
        dynamic_cast<const Lumiq::Coord::OperationCanceledException*>(&exception) != nullptr;
    return CreateFailed(exception.what(), canceled ? kEdsErrOperationCancelled : kEdsErrUnexpectedException);
}

CanonOperationResult<> CanonOperationResult<void>::CreateFailed(std::string message, std::uint32_t edsError) {
    return CanonOperationResult<>(false, std::move(message), edsError);
}

}  // namespace Lumiqhost::Canon
