#pragma once

#include "sdk/EDSDKLib/EdsdkBinding.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace EDSDKLib {

// The SDK's entry points for the program: each forwards to the function of the same name in the SDK
// inside the application bundle ("@executable_path/../Frameworks/EDSDK.framework/EDSDK"), bound on first
// use (see EdsdkBinding for the rules). Call only from inside a queued operation or the main-loop pump,
// under the EDSDK lock. A missing library or function throws NativeLibraryException.
class EDSDK {
  public:
    static EdsdkBinding& Binding() { return EdsdkBinding::Process(); }

    static std::uint32_t EdsInitializeSDK() { return Binding().EdsInitializeSDK(); }
    static std::uint32_t EdsTerminateSDK() { return Binding().EdsTerminateSDK(); }
    static std::uint32_t EdsGetEvent() { return Binding().EdsGetEvent(); }
    static std::uint32_t EdsRetain(EdsRef ref) { return Binding().EdsRetain(ref); }
    static std::uint32_t EdsRelease(EdsRef ref) { return Binding().EdsRelease(ref); }
    static std::uint32_t EdsGetCameraList(EdsRef& outCameraList) {
        return Binding().EdsGetCameraList(outCameraList);
    }
    static std::uint32_t EdsGetChildCount(EdsRef ref, std::int32_t& outCount) {
        return Binding().EdsGetChildCount(ref, outCount);
    }
    static std::uint32_t EdsGetChildAtIndex(EdsRef ref, std::int32_t index, EdsRef& outChild) {
        return Binding().EdsGetChildAtIndex(ref, index, outChild);
    }
    static std::uint32_t EdsGetDeviceInfo(EdsRef camera, EdsDeviceInfo& outDeviceInfo) {
        return Binding().EdsGetDeviceInfo(camera, outDeviceInfo);
    }
    static std::uint32_t EdsOpenSession(EdsRef camera) { return Binding().EdsOpenSession(camera); }
    static std::uint32_t EdsCloseSession(EdsRef camera) { return Binding().EdsCloseSession(camera); }
    static std::uint32_t EdsSendCommand(EdsRef camera, std::uint32_t command, std::int32_t param) {
        return Binding().EdsSendCommand(camera, command, param);
    }
    static std::uint32_t EdsSetCapacity(EdsRef camera, EdsCapacity capacity) {
        return Binding().EdsSetCapacity(camera, capacity);
    }
    static std::uint32_t EdsGetPropertySize(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                            EdsDataType& outDataType, std::int32_t& outSize) {
        return Binding().EdsGetPropertySize(ref, propertyId, param, outDataType, outSize);
    }
    static std::uint32_t EdsGetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                            std::int32_t size, void* data) {
        return Binding().EdsGetPropertyData(ref, propertyId, param, size, data);
    }
    static std::uint32_t EdsGetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                            std::uint32_t& outValue) {
        return Binding().EdsGetPropertyData(ref, propertyId, param, outValue);
    }
    static std::uint32_t EdsGetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                            EdsRect& outRect) {
        return Binding().EdsGetPropertyData(ref, propertyId, param, outRect);
    }
    static std::uint32_t EdsGetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                            EdsSize& outSize) {
        return Binding().EdsGetPropertyData(ref, propertyId, param, outSize);
    }
    static std::uint32_t EdsGetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                            std::string& outText) {
        return Binding().EdsGetPropertyData(ref, propertyId, param, outText);
    }
    static std::uint32_t EdsSetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                            std::int32_t size, std::uint32_t value) {
        return Binding().EdsSetPropertyData(ref, propertyId, param, size, value);
    }
    static std::uint32_t EdsSetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                            std::int32_t size, EdsPoint value) {
        return Binding().EdsSetPropertyData(ref, propertyId, param, size, value);
    }
    static std::uint32_t EdsSetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                            std::int32_t size, std::span<const std::uint8_t> bytes) {
        return Binding().EdsSetPropertyData(ref, propertyId, param, size, bytes);
    }
    static std::uint32_t EdsGetPropertyDesc(EdsRef ref, std::uint32_t propertyId, EdsPropertyDesc& outDesc) {
        return Binding().EdsGetPropertyDesc(ref, propertyId, outDesc);
    }
    static std::uint32_t EdsGetVolumeInfo(EdsRef volume, EdsVolumeInfo& outVolumeInfo) {
        return Binding().EdsGetVolumeInfo(volume, outVolumeInfo);
    }
    static std::uint32_t EdsFormatVolume(EdsRef volume) { return Binding().EdsFormatVolume(volume); }
    static std::uint32_t EdsGetDirectoryItemInfo(EdsRef directoryItem, EdsDirectoryItemInfo& outInfo) {
        return Binding().EdsGetDirectoryItemInfo(directoryItem, outInfo);
    }
    static std::uint32_t EdsDeleteDirectoryItem(EdsRef directoryItem) {
        return Binding().EdsDeleteDirectoryItem(directoryItem);
    }
    static std::uint32_t EdsDownload(EdsRef directoryItem, std::uint64_t readSize, EdsRef stream) {
        return Binding().EdsDownload(directoryItem, readSize, stream);
    }
    static std::uint32_t EdsDownloadCancel(EdsRef directoryItem) {
        return Binding().EdsDownloadCancel(directoryItem);
    }
    static std::uint32_t EdsDownloadComplete(EdsRef directoryItem) {
        return Binding().EdsDownloadComplete(directoryItem);
    }
    static std::uint32_t EdsCreateFileStream(std::string_view fileName, std::uint32_t disposition,
                                             std::uint32_t access, EdsRef& outStream) {
        return Binding().EdsCreateFileStream(fileName, disposition, access, outStream);
    }
    static std::uint32_t EdsSeek(EdsRef stream, std::int64_t offset, std::uint32_t origin) {
        return Binding().EdsSeek(stream, offset, origin);
    }
    static std::uint32_t EdsSetProgressCallback(EdsRef ref, EdsProgressCallback callback,
                                                std::uint32_t option, void* context) {
        return Binding().EdsSetProgressCallback(ref, callback, option, context);
    }
    static std::uint32_t EdsSetPropertyEventHandler(EdsRef camera, std::uint32_t event,
                                                    EdsPropertyEventHandler handler, void* context) {
        return Binding().EdsSetPropertyEventHandler(camera, event, handler, context);
    }
    static std::uint32_t EdsSetObjectEventHandler(EdsRef camera, std::uint32_t event,
                                                  EdsObjectEventHandler handler, void* context) {
        return Binding().EdsSetObjectEventHandler(camera, event, handler, context);
    }
    static std::uint32_t EdsSetCameraStateEventHandler(EdsRef camera, std::uint32_t event,
                                                       EdsStateEventHandler handler, void* context) {
        return Binding().EdsSetCameraStateEventHandler(camera, event, handler, context);
    }
    static std::uint32_t EdsCreateEvfImageRef(EdsRef stream, EdsRef& outEvfImage) {
        return Binding().EdsCreateEvfImageRef(stream, outEvfImage);
    }
    static std::uint32_t EdsDownloadEvfImage(EdsRef camera, EdsRef evfImage) {
        return Binding().EdsDownloadEvfImage(camera, evfImage);
    }
};

}  // namespace EDSDKLib
