#pragma once

#include <memory>

#include "protocol/abstraction/enum/CmdResultType.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"

namespace Lumiqhost::Command {

// The common mapping of one camera operation's result into a handler's response: a copy of the default
// response with the result's trace as Message and CmdResult Ok when the result succeeded (Error stays
// otherwise). Stateless; safe from any thread; throws only what copying the response throws.
struct CommandResponseMapping {
    template <class TResp, class TData>
    static std::shared_ptr<const TResp> Standard(const TResp& defaultResponse,
                                                 const Canon::CanonOperationResult<TData>& result) {
        const bool success = result.IsSuccess();
        return std::make_shared<const TResp>(defaultResponse.With([&](typename TResp::Fields& fields) {
            fields.Message = result.Message();
            if (success) {
                fields.CmdResult = LumiqServerApi::Abstraction::Enum::CmdResultType::Ok;
            }
        }));
    }
};

}  // namespace Lumiqhost::Command
