#pragma once
// The camera simulator behind the 32 SDK entry points: a persistent physical world
// (cameras, cards, files, settings) and the SDK-object state (handles, sessions,
// handlers, queued events) rebuilt at every EdsInitializeSDK.
//
// One process-wide instance, never destroyed, so that reloading the library after
// EdsTerminateSDK keeps the cameras' state. It starts no thread: event handlers run
// only inside GetEvent, the progress callback only inside Download, control input is
// polled in GetEvent, and every time-based change is computed when a call arrives.
// Every entry point takes one internal lock, released only around callbacks and
// fault waits. Contract violations are logged, and abort in strict mode.
//
// Where things are: SimState (everything it holds) with SimWorld, SimHandleTable,
// SimEventQueue and SimControlFile; SimCallFrame (the frame of every call); the entry
// points by family in SimLifecycleCalls, SimSessionCalls, SimPropertyCalls,
// SimItemCalls and SimHandlerCalls; the controls in Simulator.cpp.
#include <cstdint>
#include <memory>

#include "edsdk/EDSDK.h"

namespace Lumiq::Sim {

struct SimState;

class Simulator {
  public:
    static Simulator& Instance();

    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    EdsError InitializeSDK();
    EdsError TerminateSDK();
    EdsError GetEvent();
    std::uint32_t Retain(EdsRef ref);
    std::uint32_t Release(EdsRef ref);
    EdsError GetCameraList(EdsRef* outList);
    EdsError GetChildCount(EdsRef ref, std::int32_t* outCount);
    EdsError GetChildAtIndex(EdsRef ref, std::int32_t index, EdsRef* outChild);
    EdsError GetDeviceInfo(EdsRef camera, EdsDeviceInfo* out);
    EdsError OpenSession(EdsRef camera);
    EdsError CloseSession(EdsRef camera);
    EdsError SendCommand(EdsRef camera, std::uint32_t command, std::int32_t param);
    EdsError SetCapacity(EdsRef camera, EdsCapacity capacity);
    EdsError GetPropertySize(EdsRef ref, std::uint32_t id, std::int32_t param, EdsDataType* outType,
                             std::int32_t* outSize);
    EdsError GetPropertyData(EdsRef ref, std::uint32_t id, std::int32_t param, std::int32_t size, void* out);
    EdsError SetPropertyData(EdsRef ref, std::uint32_t id, std::int32_t param, std::int32_t size,
                             const void* data);
    EdsError GetPropertyDesc(EdsRef ref, std::uint32_t id, EdsPropertyDesc* out);
    EdsError GetVolumeInfo(EdsRef volume, EdsVolumeInfo* out);
    EdsError FormatVolume(EdsRef volume);
    EdsError GetDirectoryItemInfo(EdsRef item, EdsDirectoryItemInfo* out);
    EdsError DeleteDirectoryItem(EdsRef item);
    EdsError Download(EdsRef item, std::uint64_t size, EdsRef stream);
    EdsError DownloadCancel(EdsRef item);
    EdsError DownloadComplete(EdsRef item);
    EdsError CreateFileStream(const char* path, std::uint32_t disposition, std::uint32_t access,
                              EdsRef* outStream);
    EdsError Seek(EdsRef stream, std::int64_t offset, std::uint32_t origin);
    EdsError SetProgressCallback(EdsRef ref, EdsProgressCallback fn, std::uint32_t option, void* context);
    EdsError SetPropertyEventHandler(EdsRef camera, std::uint32_t event, EdsPropertyEventHandler fn,
                                     void* ctx);
    EdsError SetObjectEventHandler(EdsRef camera, std::uint32_t event, EdsObjectEventHandler fn, void* ctx);
    EdsError SetCameraStateEventHandler(EdsRef camera, std::uint32_t event, EdsStateEventHandler fn,
                                        void* ctx);
    EdsError CreateEvfImageRef(EdsRef stream, EdsRef* outImage);
    EdsError DownloadEvfImage(EdsRef camera, EdsRef image);

    // Test and tool controls (see EdsSimControl.h).
    EdsError LoadScenario(const char* jsonText);
    EdsError Control(const char* jsonLine);
    std::uint32_t ViolationCount();
    std::uint32_t LastViolation(char* buffer, std::uint32_t size);
    std::int32_t LiveObjectCount();
    std::int32_t HeldCallCount();
    EdsError ReadContent(EdsRef item, std::uint64_t offset, void* buffer, std::uint64_t size);

  private:
    Simulator();
    ~Simulator();

    std::unique_ptr<SimState> state_;
};

}  // namespace Lumiq::Sim
