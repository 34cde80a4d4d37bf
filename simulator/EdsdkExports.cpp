// The exported C entry points: each forwards to the one Simulator instance.
#include "edsdk/EDSDK.h"
#include "simulator/EdsSimControl.h"
#include "simulator/Simulator.hpp"

#define EDS_EXPORT extern "C" __attribute__((visibility("default")))

using Lumiq::Sim::Simulator;

namespace {
Simulator& Sim() {
    return Simulator::Instance();
}
}  // namespace

EDS_EXPORT EdsError EdsInitializeSDK(void) {
    return Sim().InitializeSDK();
}
EDS_EXPORT EdsError EdsTerminateSDK(void) {
    return Sim().TerminateSDK();
}
EDS_EXPORT EdsError EdsGetEvent(void) {
    return Sim().GetEvent();
}
EDS_EXPORT uint32_t EdsRetain(EdsRef ref) {
    return Sim().Retain(ref);
}
EDS_EXPORT uint32_t EdsRelease(EdsRef ref) {
    return Sim().Release(ref);
}
EDS_EXPORT EdsError EdsGetCameraList(EdsRef* outCameraList) {
    return Sim().GetCameraList(outCameraList);
}
EDS_EXPORT EdsError EdsGetChildCount(EdsRef ref, int32_t* outCount) {
    return Sim().GetChildCount(ref, outCount);
}
EDS_EXPORT EdsError EdsGetChildAtIndex(EdsRef ref, int32_t index, EdsRef* outChild) {
    return Sim().GetChildAtIndex(ref, index, outChild);
}
EDS_EXPORT EdsError EdsGetDeviceInfo(EdsRef camera, EdsDeviceInfo* outDeviceInfo) {
    return Sim().GetDeviceInfo(camera, outDeviceInfo);
}
EDS_EXPORT EdsError EdsOpenSession(EdsRef camera) {
    return Sim().OpenSession(camera);
}
EDS_EXPORT EdsError EdsCloseSession(EdsRef camera) {
    return Sim().CloseSession(camera);
}
EDS_EXPORT EdsError EdsSendCommand(EdsRef camera, EdsCameraCommand command, int32_t param) {
    return Sim().SendCommand(camera, command, param);
}
EDS_EXPORT EdsError EdsSetCapacity(EdsRef camera, EdsCapacity capacity) {
    return Sim().SetCapacity(camera, capacity);
}
EDS_EXPORT EdsError EdsGetPropertySize(EdsRef ref, EdsPropertyID propertyId, int32_t param,
                                       EdsDataType* outDataType, int32_t* outSize) {
    return Sim().GetPropertySize(ref, propertyId, param, outDataType, outSize);
}
EDS_EXPORT EdsError EdsGetPropertyData(EdsRef ref, EdsPropertyID propertyId, int32_t param, int32_t size,
                                       void* outData) {
    return Sim().GetPropertyData(ref, propertyId, param, size, outData);
}
EDS_EXPORT EdsError EdsSetPropertyData(EdsRef ref, EdsPropertyID propertyId, int32_t param, int32_t size,
                                       const void* data) {
    return Sim().SetPropertyData(ref, propertyId, param, size, data);
}
EDS_EXPORT EdsError EdsGetPropertyDesc(EdsRef ref, EdsPropertyID propertyId, EdsPropertyDesc* outDesc) {
    return Sim().GetPropertyDesc(ref, propertyId, outDesc);
}
EDS_EXPORT EdsError EdsGetVolumeInfo(EdsRef volume, EdsVolumeInfo* outVolumeInfo) {
    return Sim().GetVolumeInfo(volume, outVolumeInfo);
}
EDS_EXPORT EdsError EdsFormatVolume(EdsRef volume) {
    return Sim().FormatVolume(volume);
}
EDS_EXPORT EdsError EdsGetDirectoryItemInfo(EdsRef directoryItem, EdsDirectoryItemInfo* outInfo) {
    return Sim().GetDirectoryItemInfo(directoryItem, outInfo);
}
EDS_EXPORT EdsError EdsDeleteDirectoryItem(EdsRef directoryItem) {
    return Sim().DeleteDirectoryItem(directoryItem);
}
EDS_EXPORT EdsError EdsDownload(EdsRef directoryItem, uint64_t readSize, EdsRef stream) {
    return Sim().Download(directoryItem, readSize, stream);
}
EDS_EXPORT EdsError EdsDownloadCancel(EdsRef directoryItem) {
    return Sim().DownloadCancel(directoryItem);
}
EDS_EXPORT EdsError EdsDownloadComplete(EdsRef directoryItem) {
    return Sim().DownloadComplete(directoryItem);
}
EDS_EXPORT EdsError EdsCreateFileStream(const char* utf8FileName, EdsFileCreateDisposition disposition,
                                        EdsAccess access, EdsRef* outStream) {
    return Sim().CreateFileStream(utf8FileName, disposition, access, outStream);
}
EDS_EXPORT EdsError EdsSeek(EdsRef stream, int64_t offset, EdsSeekOrigin origin) {
    return Sim().Seek(stream, offset, origin);
}
EDS_EXPORT EdsError EdsSetProgressCallback(EdsRef ref, EdsProgressCallback callback, EdsProgressOption option,
                                           void* context) {
    return Sim().SetProgressCallback(ref, callback, option, context);
}
EDS_EXPORT EdsError EdsSetPropertyEventHandler(EdsRef camera, EdsPropertyEvent event,
                                               EdsPropertyEventHandler handler, void* context) {
    return Sim().SetPropertyEventHandler(camera, event, handler, context);
}
EDS_EXPORT EdsError EdsSetObjectEventHandler(EdsRef camera, EdsObjectEvent event,
                                             EdsObjectEventHandler handler, void* context) {
    return Sim().SetObjectEventHandler(camera, event, handler, context);
}
EDS_EXPORT EdsError EdsSetCameraStateEventHandler(EdsRef camera, EdsStateEvent event,
                                                  EdsStateEventHandler handler, void* context) {
    return Sim().SetCameraStateEventHandler(camera, event, handler, context);
}
EDS_EXPORT EdsError EdsCreateEvfImageRef(EdsRef stream, EdsRef* outEvfImage) {
    return Sim().CreateEvfImageRef(stream, outEvfImage);
}
EDS_EXPORT EdsError EdsDownloadEvfImage(EdsRef camera, EdsRef evfImage) {
    return Sim().DownloadEvfImage(camera, evfImage);
}

EDS_EXPORT EdsError EdsSimLoadScenario(const char* scenarioJson) {
    return Sim().LoadScenario(scenarioJson);
}
EDS_EXPORT EdsError EdsSimControl(const char* actionJson) {
    return Sim().Control(actionJson);
}
EDS_EXPORT uint32_t EdsSimViolationCount(void) {
    return Sim().ViolationCount();
}
EDS_EXPORT uint32_t EdsSimLastViolation(char* buffer, uint32_t size) {
    return Sim().LastViolation(buffer, size);
}
EDS_EXPORT int32_t EdsSimLiveObjectCount(void) {
    return Sim().LiveObjectCount();
}
EDS_EXPORT int32_t EdsSimHeldCallCount(void) {
    return Sim().HeldCallCount();
}
EDS_EXPORT EdsError EdsSimReadContent(EdsRef item, uint64_t offset, void* buffer, uint64_t size) {
    return Sim().ReadContent(item, offset, buffer, size);
}
