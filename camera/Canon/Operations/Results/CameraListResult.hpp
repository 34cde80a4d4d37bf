#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "sdk/Canon/CanonOperationResult.hpp"

namespace Lumiqhost::Canon::State {
class CameraList;
}

namespace Lumiqhost::Canon::Operations::Results {

// The result of a rescan: success, trace and code of the joined steps, and the new list or none. A
// successful result always carries a list (a success without one throws std::logic_error "Result data is
// null on success message."); a failed one may carry the cleared list.
using CameraListResult = CanonOperationResult<std::shared_ptr<State::CameraList>>;

// `result`'s verdict, message and code with `list` (or none).
inline CameraListResult MakeCameraListResult(const CanonOperationResult<>& result,
                                             std::shared_ptr<State::CameraList> list) {
    return CameraListResult(
        result.IsSuccess(), result.Message(), result.EdsError(),
        list ? std::optional<std::shared_ptr<State::CameraList>>(std::move(list)) : std::nullopt);
}

}  // namespace Lumiqhost::Canon::Operations::Results
