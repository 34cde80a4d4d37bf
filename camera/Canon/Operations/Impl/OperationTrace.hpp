#pragma once

#include <cstdint>

#include "sdk/Canon/CanonOperationContext.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

// How a queued camera function ends its trace: " OK" on success, " Error: " + the SDK error's name on
// failure (the code stored in EdsError). Each returns the function's verdict. SDK thread only (it writes
// the running function's context).
struct OperationTrace {
    static bool Fail(CanonOperationContext<>& context, std::uint32_t error) {
        context.Message += " Error: " + EDSDKLib::Utils::ErrorMapping::ToErrorName(error);
        context.EdsError = error;
        return false;
    }
    static bool Succeed(CanonOperationContext<>& context) {
        context.Message += " OK";
        return true;
    }
    // Fail for a non-zero `error`, else Succeed.
    static bool Conclude(CanonOperationContext<>& context, std::uint32_t error) {
        return error != 0 ? Fail(context, error) : Succeed(context);
    }
};

}  // namespace Lumiqhost::Canon::Operations::Impl
