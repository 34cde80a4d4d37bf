#pragma once
// Test harness: loads the built simulator with dlopen, as the binding does, and
// drives it through the C entry points only.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "edsdk/EDSDK.h"
#include "simulator/EdsSimControl.h"

namespace Lumiq::Sim {

struct Sdk {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the second use is the member's declarator, not an expression
#define SIM_FN(name) decltype(&::name) name = nullptr;
    SIM_FN(EdsInitializeSDK)
    SIM_FN(EdsTerminateSDK)
    SIM_FN(EdsGetEvent)
    SIM_FN(EdsRetain)
    SIM_FN(EdsRelease)
    SIM_FN(EdsGetCameraList)
    SIM_FN(EdsGetChildCount)
    SIM_FN(EdsGetChildAtIndex)
    SIM_FN(EdsGetDeviceInfo)
    SIM_FN(EdsOpenSession)
    SIM_FN(EdsCloseSession)
    SIM_FN(EdsSendCommand)
    SIM_FN(EdsSetCapacity)
    SIM_FN(EdsGetPropertySize)
    SIM_FN(EdsGetPropertyData)
    SIM_FN(EdsSetPropertyData)
    SIM_FN(EdsGetPropertyDesc)
    SIM_FN(EdsGetVolumeInfo)
    SIM_FN(EdsFormatVolume)
    SIM_FN(EdsGetDirectoryItemInfo)
    SIM_FN(EdsDeleteDirectoryItem)
    SIM_FN(EdsDownload)
    SIM_FN(EdsDownloadCancel)
    SIM_FN(EdsDownloadComplete)
    SIM_FN(EdsCreateFileStream)
    SIM_FN(EdsSeek)
    SIM_FN(EdsSetProgressCallback)
    SIM_FN(EdsSetPropertyEventHandler)
    SIM_FN(EdsSetObjectEventHandler)
    SIM_FN(EdsSetCameraStateEventHandler)
    SIM_FN(EdsCreateEvfImageRef)
    SIM_FN(EdsDownloadEvfImage)
    SIM_FN(EdsSimLoadScenario)
    SIM_FN(EdsSimControl)
    SIM_FN(EdsSimViolationCount)
    SIM_FN(EdsSimLastViolation)
    SIM_FN(EdsSimLiveObjectCount)
    SIM_FN(EdsSimHeldCallCount)
    SIM_FN(EdsSimReadContent)
#undef SIM_FN
    void* handle = nullptr;
};

// The library path and the process-wide loaded entry points (loaded on first use).
const char* LibraryPath();
Sdk& Lib();

// One recorded callback.
struct Recorded {
    int kind;  // 1 property, 2 object, 4 state
    std::uint32_t event;
    std::uint32_t prop;
    std::uint32_t param;
    EdsRef ref;
    bool insideGetEvent;
};

// Callback sink for one camera; handlers record into it.
struct Recorder {
    std::vector<Recorded> events;
    int count(int kind, std::uint32_t event) const;
    std::vector<EdsRef> Refs(std::uint32_t event) const;
};

// Base fixture: loads a scenario, initialises the SDK, and terminates it afterwards.
class SimTest : public ::testing::Test {
  protected:
    void StartWith(const std::string& scenarioJson);
    void TearDown() override;

    // Pumps EdsGetEvent once, marking callbacks made inside it.
    void Pump();
    void Control(const std::string& json);
    // Camera `index` of a new list, with handlers registered and (optionally) a session.
    EdsRef OpenCamera(int index = 0, bool openSession = true);
    void RegisterHandlers(EdsRef camera);
    void CloseCamera(EdsRef camera);
    EdsRef Child(EdsRef parent, int index);
    // The file named `name` under DCIM/100SIMCM of the camera's first volume.
    EdsRef FindFile(EdsRef camera, const std::string& name);

    Sdk& sdk = Lib();
    Recorder recorder;
    EdsRef list_ = nullptr;
    std::vector<EdsRef> cameras_;
    bool started_ = false;
};

}  // namespace Lumiq::Sim
