#include "sdk/EDSDKLib/EdsdkBinding.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "sdk/EDSDKLib/NativeLibrary.hpp"
#include "sdk/EDSDKLib/Utils/SdkText.hpp"

namespace EDSDKLib {

#define LUMIQ_EDSDK_BIND(name) Bind<decltype(&::name)>(EntryPoint::name, #name)

namespace {

// A zero-filled buffer of at least `size` bytes (and at least one, so no data passes a null address)
// holding `value` at its start.
std::vector<std::uint8_t> DataBuffer(std::int32_t size, const void* value, std::size_t valueSize) {
    const std::size_t length =
        std::max<std::size_t>({valueSize, size > 0 ? static_cast<std::size_t>(size) : 0, 1});
    std::vector<std::uint8_t> buffer(length, 0);
    if (valueSize > 0) {
        std::memcpy(buffer.data(), value, valueSize);
    }
    return buffer;
}

}  // namespace

EdsdkBinding::EdsdkBinding(std::string libraryPath) : libraryPath_(std::move(libraryPath)) {}

EdsdkBinding::~EdsdkBinding() {
    NativeLibrary::Close(handle_);
}

EdsdkBinding& EdsdkBinding::Process() {
    // Never destroyed: a worker left behind at the stop deadline (a hung SDK call) may still be inside
    // the library while the process exits, so no exit-time destructor may close it.
    static EdsdkBinding* const binding = new EdsdkBinding();
    return *binding;
}

void* EdsdkBinding::Resolve(EntryPoint entryPoint, const char* name) {
    Slot& slot = slots_[static_cast<std::size_t>(entryPoint)];
    if (slot.generation.load(std::memory_order_acquire) == generation_.load(std::memory_order_acquire)) {
        return slot.address.load(std::memory_order_relaxed);
    }
    std::lock_guard lock(mutex_);
    const std::uint64_t generation = generation_.load(std::memory_order_relaxed);
    if (slot.generation.load(std::memory_order_relaxed) == generation) {
        return slot.address.load(std::memory_order_relaxed);
    }
    if (handle_ == nullptr) {
        handle_ = NativeLibrary::Open(libraryPath_);
    }
    void* address = NativeLibrary::Symbol(handle_, name, libraryPath_);
    slot.address.store(address, std::memory_order_relaxed);
    slot.generation.store(generation, std::memory_order_release);
    return address;
}

EdsdkBinding::ReloadResult EdsdkBinding::Reload() noexcept {
    std::lock_guard lock(mutex_);
    ReloadResult result;
    result.PreviousHandle = reinterpret_cast<std::uintptr_t>(handle_);
    const bool wasOpen = handle_ != nullptr;
    NativeLibrary::Close(handle_);
    handle_ = nullptr;
    generation_.fetch_add(1, std::memory_order_acq_rel);
    handle_ = NativeLibrary::TryOpen(libraryPath_);
    result.Handle = reinterpret_cast<std::uintptr_t>(handle_);
    if (handle_ == nullptr) {
        result.Outcome = wasOpen ? ReloadOutcome::ReloadFailed : ReloadOutcome::LoadFailed;
        return result;
    }
    result.Same = wasOpen && result.Handle == result.PreviousHandle;
    return result;
}

std::uint32_t EdsdkBinding::EdsInitializeSDK() {
    return LUMIQ_EDSDK_BIND(EdsInitializeSDK)();
}
std::uint32_t EdsdkBinding::EdsTerminateSDK() {
    return LUMIQ_EDSDK_BIND(EdsTerminateSDK)();
}
std::uint32_t EdsdkBinding::EdsGetEvent() {
    return LUMIQ_EDSDK_BIND(EdsGetEvent)();
}
std::uint32_t EdsdkBinding::EdsRetain(EdsRef ref) {
    return LUMIQ_EDSDK_BIND(EdsRetain)(ref);
}
std::uint32_t EdsdkBinding::EdsRelease(EdsRef ref) {
    return LUMIQ_EDSDK_BIND(EdsRelease)(ref);
}

std::uint32_t EdsdkBinding::EdsGetCameraList(EdsRef& outCameraList) {
    auto function = LUMIQ_EDSDK_BIND(EdsGetCameraList);
    outCameraList = nullptr;
    return function(&outCameraList);
}

std::uint32_t EdsdkBinding::EdsGetChildCount(EdsRef ref, std::int32_t& outCount) {
    auto function = LUMIQ_EDSDK_BIND(EdsGetChildCount);
    outCount = 0;
    return function(ref, &outCount);
}

std::uint32_t EdsdkBinding::EdsGetChildAtIndex(EdsRef ref, std::int32_t index, EdsRef& outChild) {
    auto function = LUMIQ_EDSDK_BIND(EdsGetChildAtIndex);
    outChild = nullptr;
    return function(ref, index, &outChild);
}

std::uint32_t EdsdkBinding::EdsGetDeviceInfo(EdsRef camera, EdsDeviceInfo& outDeviceInfo) {
    auto function = LUMIQ_EDSDK_BIND(EdsGetDeviceInfo);
    ::EdsDeviceInfo native{};
    const std::uint32_t result = function(camera, &native);
    outDeviceInfo.PortName = Utils::SdkText::DecodeField(native.szPortName, sizeof(native.szPortName));
    outDeviceInfo.DeviceDescription =
        Utils::SdkText::DecodeField(native.szDeviceDescription, sizeof(native.szDeviceDescription));
    outDeviceInfo.DeviceSubType = native.deviceSubType;
    outDeviceInfo.Reserved = native.reserved;
    return result;
}

std::uint32_t EdsdkBinding::EdsOpenSession(EdsRef camera) {
    return LUMIQ_EDSDK_BIND(EdsOpenSession)(camera);
}
std::uint32_t EdsdkBinding::EdsCloseSession(EdsRef camera) {
    return LUMIQ_EDSDK_BIND(EdsCloseSession)(camera);
}

std::uint32_t EdsdkBinding::EdsSendCommand(EdsRef camera, std::uint32_t command, std::int32_t param) {
    return LUMIQ_EDSDK_BIND(EdsSendCommand)(camera, command, param);
}

std::uint32_t EdsdkBinding::EdsSetCapacity(EdsRef camera, EdsCapacity capacity) {
    return LUMIQ_EDSDK_BIND(EdsSetCapacity)(camera, capacity);
}

std::uint32_t EdsdkBinding::EdsGetPropertySize(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                               EdsDataType& outDataType, std::int32_t& outSize) {
    auto function = LUMIQ_EDSDK_BIND(EdsGetPropertySize);
    ::EdsDataType dataType = 0;
    std::int32_t size = 0;
    const std::uint32_t result = function(ref, propertyId, param, &dataType, &size);
    outDataType = static_cast<EdsDataType>(dataType);
    outSize = size;
    return result;
}

std::uint32_t EdsdkBinding::EdsGetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                               std::int32_t size, void* data) {
    return LUMIQ_EDSDK_BIND(EdsGetPropertyData)(ref, propertyId, param, size, data);
}

std::uint32_t EdsdkBinding::EdsGetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                               std::uint32_t& outValue) {
    std::uint8_t buffer[4] = {};
    const std::uint32_t result = EdsGetPropertyData(ref, propertyId, param, sizeof(buffer), buffer);
    std::memcpy(&outValue, buffer, sizeof(buffer));
    return result;
}

std::uint32_t EdsdkBinding::EdsGetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                               EdsRect& outRect) {
    EdsRect native{};
    const std::uint32_t result = EdsGetPropertyData(ref, propertyId, param, sizeof(native), &native);
    outRect = native;
    return result;
}

std::uint32_t EdsdkBinding::EdsGetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                               EdsSize& outSize) {
    EdsSize native{};
    const std::uint32_t result = EdsGetPropertyData(ref, propertyId, param, sizeof(native), &native);
    outSize = native;
    return result;
}

std::uint32_t EdsdkBinding::EdsGetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                               std::string& outText) {
    char buffer[EDS_MAX_NAME] = {};
    const std::uint32_t result = EdsGetPropertyData(ref, propertyId, param, sizeof(buffer), buffer);
    outText = Utils::SdkText::DecodeField(buffer, sizeof(buffer));
    return result;
}

std::uint32_t EdsdkBinding::EdsSetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                               std::int32_t size, std::uint32_t value) {
    auto function = LUMIQ_EDSDK_BIND(EdsSetPropertyData);
    const std::vector<std::uint8_t> buffer = DataBuffer(size, &value, sizeof(value));
    return function(ref, propertyId, param, size, buffer.data());
}

std::uint32_t EdsdkBinding::EdsSetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                               std::int32_t size, EdsPoint value) {
    auto function = LUMIQ_EDSDK_BIND(EdsSetPropertyData);
    const std::vector<std::uint8_t> buffer = DataBuffer(size, &value, sizeof(value));
    return function(ref, propertyId, param, size, buffer.data());
}

std::uint32_t EdsdkBinding::EdsSetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                               std::int32_t size, std::span<const std::uint8_t> bytes) {
    auto function = LUMIQ_EDSDK_BIND(EdsSetPropertyData);
    const std::vector<std::uint8_t> buffer = DataBuffer(size, bytes.data(), bytes.size());
    return function(ref, propertyId, param, size, buffer.data());
}

std::uint32_t EdsdkBinding::EdsGetPropertyDesc(EdsRef ref, std::uint32_t propertyId,
                                               EdsPropertyDesc& outDesc) {
    auto function = LUMIQ_EDSDK_BIND(EdsGetPropertyDesc);
    ::EdsPropertyDesc native{};
    const std::uint32_t result = function(ref, propertyId, &native);
    outDesc.Form = native.form;
    outDesc.Access = native.access;
    outDesc.NumElements = native.numElements;
    std::copy(std::begin(native.propDesc), std::end(native.propDesc), outDesc.PropDesc.begin());
    return result;
}

std::uint32_t EdsdkBinding::EdsGetVolumeInfo(EdsRef volume, EdsVolumeInfo& outVolumeInfo) {
    auto function = LUMIQ_EDSDK_BIND(EdsGetVolumeInfo);
    ::EdsVolumeInfo native{};
    const std::uint32_t result = function(volume, &native);
    outVolumeInfo.StorageType = native.storageType;
    outVolumeInfo.Access = native.access;
    outVolumeInfo.MaxCapacity = native.maxCapacity;
    outVolumeInfo.FreeSpaceInBytes = native.freeSpaceInBytes;
    outVolumeInfo.VolumeLabel =
        Utils::SdkText::DecodeField(native.szVolumeLabel, sizeof(native.szVolumeLabel));
    return result;
}

std::uint32_t EdsdkBinding::EdsFormatVolume(EdsRef volume) {
    return LUMIQ_EDSDK_BIND(EdsFormatVolume)(volume);
}

std::uint32_t EdsdkBinding::EdsGetDirectoryItemInfo(EdsRef directoryItem, EdsDirectoryItemInfo& outInfo) {
    auto function = LUMIQ_EDSDK_BIND(EdsGetDirectoryItemInfo);
    ::EdsDirectoryItemInfo native{};
    const std::uint32_t result = function(directoryItem, &native);
    outInfo.Size = native.size;
    outInfo.IsFolder = native.isFolder;
    outInfo.GroupId = native.groupID;
    outInfo.Option = native.option;
    outInfo.FileName = Utils::SdkText::DecodeField(native.szFileName, sizeof(native.szFileName));
    outInfo.Format = native.format;
    outInfo.DateTime = native.dateTime;
    return result;
}

std::uint32_t EdsdkBinding::EdsDeleteDirectoryItem(EdsRef directoryItem) {
    return LUMIQ_EDSDK_BIND(EdsDeleteDirectoryItem)(directoryItem);
}

std::uint32_t EdsdkBinding::EdsDownload(EdsRef directoryItem, std::uint64_t readSize, EdsRef stream) {
    return LUMIQ_EDSDK_BIND(EdsDownload)(directoryItem, readSize, stream);
}

std::uint32_t EdsdkBinding::EdsDownloadCancel(EdsRef directoryItem) {
    return LUMIQ_EDSDK_BIND(EdsDownloadCancel)(directoryItem);
}

std::uint32_t EdsdkBinding::EdsDownloadComplete(EdsRef directoryItem) {
    return LUMIQ_EDSDK_BIND(EdsDownloadComplete)(directoryItem);
}

std::uint32_t EdsdkBinding::EdsCreateFileStream(std::string_view fileName, std::uint32_t disposition,
                                                std::uint32_t access, EdsRef& outStream) {
    outStream = nullptr;
    const std::optional<std::vector<char>> encoded = Utils::SdkText::EncodeNulTerminated(fileName);
    if (!encoded) {
        return EDS_ERR_INVALID_PARAMETER;
    }
    return LUMIQ_EDSDK_BIND(EdsCreateFileStream)(encoded->data(), disposition, access, &outStream);
}

std::uint32_t EdsdkBinding::EdsSeek(EdsRef stream, std::int64_t offset, std::uint32_t origin) {
    return LUMIQ_EDSDK_BIND(EdsSeek)(stream, offset, origin);
}

std::uint32_t EdsdkBinding::EdsSetProgressCallback(EdsRef ref, EdsProgressCallback callback,
                                                   std::uint32_t option, void* context) {
    return LUMIQ_EDSDK_BIND(EdsSetProgressCallback)(ref, callback, option, context);
}

std::uint32_t EdsdkBinding::EdsSetPropertyEventHandler(EdsRef camera, std::uint32_t event,
                                                       EdsPropertyEventHandler handler, void* context) {
    return LUMIQ_EDSDK_BIND(EdsSetPropertyEventHandler)(camera, event, handler, context);
}

std::uint32_t EdsdkBinding::EdsSetObjectEventHandler(EdsRef camera, std::uint32_t event,
                                                     EdsObjectEventHandler handler, void* context) {
    return LUMIQ_EDSDK_BIND(EdsSetObjectEventHandler)(camera, event, handler, context);
}

std::uint32_t EdsdkBinding::EdsSetCameraStateEventHandler(EdsRef camera, std::uint32_t event,
                                                          EdsStateEventHandler handler, void* context) {
    return LUMIQ_EDSDK_BIND(EdsSetCameraStateEventHandler)(camera, event, handler, context);
}

std::uint32_t EdsdkBinding::EdsCreateEvfImageRef(EdsRef stream, EdsRef& outEvfImage) {
    auto function = LUMIQ_EDSDK_BIND(EdsCreateEvfImageRef);
    outEvfImage = nullptr;
    return function(stream, &outEvfImage);
}

std::uint32_t EdsdkBinding::EdsDownloadEvfImage(EdsRef camera, EdsRef evfImage) {
    return LUMIQ_EDSDK_BIND(EdsDownloadEvfImage)(camera, evfImage);
}

#undef LUMIQ_EDSDK_BIND

}  // namespace EDSDKLib
