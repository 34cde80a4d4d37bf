#include "diagnostics/contract/json/DiagnosticsApiResultConverter.hpp"

#include <array>

#include "diagnostics/contract/json/DiagnosticsDispatchArm.hpp"
#include "diagnostics/contract/results/PingResult.hpp"
#include "diagnostics/contract/results/ShutdownResult.hpp"
#include "diagnostics/contract/results/camera/ListCamerasResult.hpp"
#include "diagnostics/contract/results/camera/ProbeCameraResult.hpp"
#include "diagnostics/contract/results/camera/SelectCameraResult.hpp"
#include "diagnostics/contract/results/capabilities/BuildInfoResult.hpp"
#include "diagnostics/contract/results/capabilities/CapabilitiesResult.hpp"
#include "diagnostics/contract/results/health/CameraHealthResult.hpp"
#include "diagnostics/contract/results/identity/CameraIdentityResult.hpp"
#include "diagnostics/contract/results/speedtest/DiagRunResult.hpp"
#include "diagnostics/contract/results/storage/DownloadFileResult.hpp"
#include "diagnostics/contract/results/storage/StorageInfoResult.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Json {

namespace {

using I = Results::Common::IDiagnosticsApiResult;

// In the order the implementing records are listed; the first exact match wins.
const std::array<DiagnosticsDispatchArm<I>, 12>& Arms() {
    static const std::array<DiagnosticsDispatchArm<I>, 12> arms{{
        MakeDispatchArm<I, Results::PingResult>(),
        MakeDispatchArm<I, Results::ShutdownResult>(),
        MakeDispatchArm<I, Results::Capabilities::BuildInfoResult>(),
        MakeDispatchArm<I, Results::Capabilities::CapabilitiesResult>(),
        MakeDispatchArm<I, Results::Camera::ListCamerasResult>(),
        MakeDispatchArm<I, Results::Camera::SelectCameraResult>(),
        MakeDispatchArm<I, Results::Camera::ProbeCameraResult>(),
        MakeDispatchArm<I, Results::Health::CameraHealthResult>(),
        MakeDispatchArm<I, Results::Identity::CameraIdentityResult>(),
        MakeDispatchArm<I, Results::Storage::StorageInfoResult>(),
        MakeDispatchArm<I, Results::Storage::DownloadFileResult>(),
        MakeDispatchArm<I, Results::SpeedTest::DiagRunResult>(),
    }};
    return arms;
}

const DiagnosticsDispatch<I>& Dispatch() {
    static const DiagnosticsDispatch<I> dispatch(Arms(), "DiagnosticsApiResultConverter",
                                                 "IDiagnosticsApiResult");
    return dispatch;
}

}  // namespace

void DiagnosticsApiResultConverter::Write(Lumiq::Json::JsonWriter& writer, const I& value,
                                          const Lumiq::Json::JsonCodecOptions& options) {
    Dispatch().Write(writer, value, options);
}

void DiagnosticsApiResultConverter::Read(const Lumiq::Json::JsonValue& value,
                                         Lumiq::Json::JsonReadContext& context) {
    Dispatch().Read(value, context);
}

void DiagnosticsApiResultConverter::AppendText(std::string& out, const I& value) {
    Dispatch().AppendText(out, value);
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Json
