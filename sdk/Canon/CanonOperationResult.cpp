#include "sdk/Canon/CanonOperationResult.hpp"

#include <stdexcept>

#include "base/coord/OperationCanceledException.hpp"
#include "edsdk/EDSDK.h"

namespace Lumiqhost::Canon {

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
        return CreateFailed("Unknown exception.", EDS_ERR_UNEXPECTED_EXCEPTION);
    }
}

CanonOperationResult<> CanonOperationResult<void>::FromException(const std::exception& exception) {
    const bool canceled =
        dynamic_cast<const Lumiq::Coord::OperationCanceledException*>(&exception) != nullptr;
    return CreateFailed(exception.what(),
                        canceled ? EDS_ERR_OPERATION_CANCELLED : EDS_ERR_UNEXPECTED_EXCEPTION);
}

CanonOperationResult<> CanonOperationResult<void>::CreateFailed(std::string message, std::uint32_t edsError) {
    return CanonOperationResult<>(false, std::move(message), edsError);
}

}  // namespace Lumiqhost::Canon
