#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "sdk/Canon/CanonOperationContext.hpp"
#include "sdk/Canon/CanonOperationData.hpp"

namespace Lumiqhost::Canon {

template <class TData = void>
class CanonOperationResult;

// The immutable outcome of a camera operation: the operation's own verdict, the accumulated trace
// text and the SDK error code. The code is independent of the verdict (a success may carry a non-zero
// code, a failure may carry 0). Camera and SDK failures travel as these values; results may be shared
// freely between threads.
template <>
class CanonOperationResult<void> {
  public:
    CanonOperationResult(bool isSuccess, std::string message, std::uint32_t edsError)
        : isSuccess_(isSuccess), message_(std::move(message)), edsError_(edsError) {}

    bool IsSuccess() const noexcept { return isSuccess_; }
    bool IsFailure() const noexcept { return !isSuccess_; }
    const std::string& Message() const noexcept { return message_; }
    std::uint32_t EdsError() const noexcept { return edsError_; }

    // Chains this result and `other`: success only when both succeeded; the messages joined with one
    // blank (always inserted, also around empty messages); `other`'s code when it is not 0, else this one.
    CanonOperationResult<> Join(const CanonOperationResult<>& other) const;

    // The same chaining, keeping `other`'s data. Throws std::logic_error "Result data is not available."
    // when `other` holds no object data (a failed typed result usually holds none: test IsSuccess
    // first), and "Result data is null on success message." when the chain succeeds without data.
    template <class TOtherData>
    requires(!std::is_void_v<TOtherData>)
        CanonOperationResult<TOtherData> Join(const CanonOperationResult<TOtherData>& other)
    const;

    // A failed result reporting an exception caught by a caller: the exception's own message, code 5
    // (EDS_ERR_OPERATION_CANCELLED) for a cancellation, 8 (EDS_ERR_UNEXPECTED_EXCEPTION) otherwise.
    static CanonOperationResult<> FromException(const std::exception_ptr& exception);
    static CanonOperationResult<> FromException(const std::exception& exception);

    // A failed result with exactly this message and code (a step outside the SDK failed).
    static CanonOperationResult<> CreateFailed(std::string message, std::uint32_t edsError);

  private:
    bool isSuccess_;
    std::string message_;
    std::uint32_t edsError_;
};

namespace Detail {
[[noreturn]] void ThrowResultDataNotAvailable();
[[noreturn]] void ThrowResultDataNullOnSuccess();
}  // namespace Detail

// A result with the typed data of its operation (`ResultData`). Made from a finished context: a
// success without object data is refused with std::logic_error "Result data is null on success
// message.". Reading `ResultData` of a result without object data throws std::logic_error "Result
// data is not available."; plain value data is always returned (its zero value when never set).
template <class TData>
class CanonOperationResult : public CanonOperationResult<void> {
  public:
    CanonOperationResult(bool isSuccess, const CanonOperationContext<TData>& context)
        : CanonOperationResult(isSuccess, context.Message, context.EdsError, context.Data) {}

    CanonOperationResult(bool isSuccess, std::string message, std::uint32_t edsError,
                         CanonOperationDataStorage<TData> data)
        : CanonOperationResult<void>(isSuccess, std::move(message), edsError), data_(std::move(data)) {
        if (isSuccess && !IsCanonOperationDataPresent<TData>(data_)) {
            Detail::ThrowResultDataNullOnSuccess();
        }
    }

    bool HasResultData() const noexcept { return IsCanonOperationDataPresent<TData>(data_); }

    const TData& ResultData() const {
        if constexpr (kIsPlainValueData<TData>) {
            return data_;
        } else {
            if (!HasResultData()) {
                Detail::ThrowResultDataNotAvailable();
            }
            return *data_;
        }
    }

  private:
    CanonOperationDataStorage<TData> data_;
};

template <class TOtherData>
requires(!std::is_void_v<TOtherData>) CanonOperationResult<TOtherData> CanonOperationResult<void>::Join(
    const CanonOperationResult<TOtherData>& other)
const {
    const CanonOperationResult<> joined = Join(static_cast<const CanonOperationResult<>&>(other));
    CanonOperationDataStorage<TOtherData> data(other.ResultData());
    return CanonOperationResult<TOtherData>(joined.IsSuccess(), joined.Message(), joined.EdsError(),
                                            std::move(data));
}

}  // namespace Lumiqhost::Canon
