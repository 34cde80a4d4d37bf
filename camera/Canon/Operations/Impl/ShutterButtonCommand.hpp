#pragma once

#include <string>

#include "base/log/Logger.hpp"
#include "sdk/Canon/CanonOperationContext.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Operations::Impl {

// The press-shutter-button command (EdsSendCommand 4) as one step inside a queued function, shared by
// the shutter operation and the session close: its trace, its Error line, and the camera's owed release
// kept in step with what the camera was told. A press leaves a release owed (also a refused one, which
// is released too), except a press variant the camera does not take (EDS_ERR_INVALID_PARAMETER); a
// release that succeeds settles it.
//
// Executor thread only, under the EDSDK lock (it writes the running function's context). Throws nothing
// of its own.
struct ShutterButtonCommand {
    // The member name of `state` ("CameraCommand_ShutterButton_OFF"), or its number for another value.
    static std::string ButtonName(EDSDKLib::EdsShutterButton state);
    // "EdsSendCommand(kEdsCameraCommand_PressShutterButton, " + the name of `state` + ") for camera " + id:
    // the command's trace, without its outcome.
    static std::string Trace(EDSDKLib::EdsShutterButton state, const std::string& cameraId);

    // Appends the command's Trace and the usual suffix to the context's Message, sends the command and
    // returns its verdict (the code of a failure in EdsError).
    static bool Send(CanonOperationContext<>& context, State::CameraListItem& camera,
                     EDSDKLib::EdsShutterButton state, const Lumiq::Log::Logger& logger);
};

}  // namespace Lumiqhost::Canon::Operations::Impl
