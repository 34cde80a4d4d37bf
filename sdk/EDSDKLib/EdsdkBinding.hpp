#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "sdk/EDSDKLib/EdsdkTypes.hpp"

// Every SDK function the program calls, in one list (used to declare the kept addresses).
#define LUMIQ_EDSDK_ENTRY_POINTS(X)  \
    X(EdsInitializeSDK)              \
    X(EdsTerminateSDK)               \
    X(EdsGetEvent)                   \
    X(EdsRetain)                     \
    X(EdsRelease)                    \
    X(EdsGetCameraList)              \
    X(EdsGetChildCount)              \
    X(EdsGetChildAtIndex)            \
    X(EdsGetDeviceInfo)              \
    X(EdsOpenSession)                \
    X(EdsCloseSession)               \
    X(EdsSendCommand)                \
    X(EdsSetCapacity)                \
    X(EdsGetPropertySize)            \
    X(EdsGetPropertyData)            \
    X(EdsSetPropertyData)            \
    X(EdsGetPropertyDesc)            \
    X(EdsGetVolumeInfo)              \
    X(EdsFormatVolume)               \
    X(EdsGetDirectoryItemInfo)       \
    X(EdsDeleteDirectoryItem)        \
    X(EdsDownload)                   \
    X(EdsDownloadCancel)             \
    X(EdsDownloadComplete)           \
    X(EdsCreateFileStream)           \
    X(EdsSeek)                       \
    X(EdsSetProgressCallback)        \
    X(EdsSetPropertyEventHandler)    \
    X(EdsSetObjectEventHandler)      \
    X(EdsSetCameraStateEventHandler) \
    X(EdsCreateEvfImageRef)          \
    X(EdsDownloadEvfImage)

namespace EDSDKLib {

// The run-time binding of one SDK library file. Nothing is loaded until the first call: that call opens
// the library, and each entry point looks its function up by name at its own first call and keeps the
// address. A missing library or function throws NativeLibraryException naming it, from the call that
// needed it. First uses may race on any threads. The binding takes no SDK lock and checks no thread: the
// callers serialise their calls (the SDK is not thread-safe).
//
// Marshalling: out locations and native structures are zero-filled before every call, so a failed call
// gives zeros and empty texts; fixed texts are decoded as UTF-8 with invalid bytes as U+FFFD. SDK results
// are returned untouched (EdsRetain and EdsRelease return reference counts).
//
// Reload closes the binding's handle, opens the library again and makes every entry point look its
// function up again before its next call (the image may come back elsewhere). Entry points that already
// looked their function up call it without any lock of the binding's, so closing the image under them
// would be a call into unmapped code: Reload must be called with the SDK lock held by the calling
// thread (the post-terminate clean-up of an SDK operation), when no other SDK call can be running.
class EdsdkBinding {
  public:
    static constexpr std::string_view kDefaultLibraryPath =
        "@executable_path/../Frameworks/EDSDK.framework/EDSDK";

    explicit EdsdkBinding(std::string libraryPath = std::string(kDefaultLibraryPath));
    ~EdsdkBinding();
    EdsdkBinding(const EdsdkBinding&) = delete;
    EdsdkBinding& operator=(const EdsdkBinding&) = delete;

    // The binding of the SDK inside the application bundle; never destroyed, so the library stays open
    // until the process has ended (threads may still be inside it while the process exits).
    static EdsdkBinding& Process();

    const std::string& LibraryPath() const noexcept { return libraryPath_; }

    enum class ReloadOutcome {
        Reloaded,      // opened again (or for the first time)
        LoadFailed,    // nothing was open and the library could not be opened
        ReloadFailed,  // the open handle was closed and opening it again failed
    };
    struct ReloadResult {
        ReloadOutcome Outcome = ReloadOutcome::Reloaded;
        std::uintptr_t PreviousHandle = 0;
        std::uintptr_t Handle = 0;
        bool Same = false;  // the reopened handle equals the previous one
    };
    ReloadResult Reload() noexcept;

    std::uint32_t EdsInitializeSDK();
    std::uint32_t EdsTerminateSDK();
    std::uint32_t EdsGetEvent();
    std::uint32_t EdsRetain(EdsRef ref);
    std::uint32_t EdsRelease(EdsRef ref);
    std::uint32_t EdsGetCameraList(EdsRef& outCameraList);
    std::uint32_t EdsGetChildCount(EdsRef ref, std::int32_t& outCount);
    std::uint32_t EdsGetChildAtIndex(EdsRef ref, std::int32_t index, EdsRef& outChild);
    std::uint32_t EdsGetDeviceInfo(EdsRef camera, EdsDeviceInfo& outDeviceInfo);
    std::uint32_t EdsOpenSession(EdsRef camera);
    std::uint32_t EdsCloseSession(EdsRef camera);
    std::uint32_t EdsSendCommand(EdsRef camera, std::uint32_t command, std::int32_t param);
    std::uint32_t EdsSetCapacity(EdsRef camera, EdsCapacity capacity);
    std::uint32_t EdsGetPropertySize(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                     EdsDataType& outDataType, std::int32_t& outSize);

    // The plain form: `size` bytes at `data`, filled by the SDK.
    std::uint32_t EdsGetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                     std::int32_t size, void* data);
    // Typed forms: 4, 16, 8 and 256 bytes.
    std::uint32_t EdsGetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                     std::uint32_t& outValue);
    std::uint32_t EdsGetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                     EdsRect& outRect);
    std::uint32_t EdsGetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                     EdsSize& outSize);
    std::uint32_t EdsGetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                     std::string& outText);

    // `size` is passed to the SDK as given; the buffer behind it is zero-filled and never shorter than
    // `size`, so the SDK never reads past it.
    std::uint32_t EdsSetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                     std::int32_t size, std::uint32_t value);
    std::uint32_t EdsSetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                     std::int32_t size, EdsPoint value);
    std::uint32_t EdsSetPropertyData(EdsRef ref, std::uint32_t propertyId, std::int32_t param,
                                     std::int32_t size, std::span<const std::uint8_t> bytes);

    std::uint32_t EdsGetPropertyDesc(EdsRef ref, std::uint32_t propertyId, EdsPropertyDesc& outDesc);
    std::uint32_t EdsGetVolumeInfo(EdsRef volume, EdsVolumeInfo& outVolumeInfo);
    std::uint32_t EdsFormatVolume(EdsRef volume);
    std::uint32_t EdsGetDirectoryItemInfo(EdsRef directoryItem, EdsDirectoryItemInfo& outInfo);
    std::uint32_t EdsDeleteDirectoryItem(EdsRef directoryItem);
    std::uint32_t EdsDownload(EdsRef directoryItem, std::uint64_t readSize, EdsRef stream);
    std::uint32_t EdsDownloadCancel(EdsRef directoryItem);
    std::uint32_t EdsDownloadComplete(EdsRef directoryItem);
    // A file name holding a NUL is refused before the call: EDS_ERR_INVALID_PARAMETER, no stream.
    std::uint32_t EdsCreateFileStream(std::string_view fileName, std::uint32_t disposition,
                                      std::uint32_t access, EdsRef& outStream);
    std::uint32_t EdsSeek(EdsRef stream, std::int64_t offset, std::uint32_t origin);
    // A null callback or handler removes it. The SDK keeps the address and the context until then.
    std::uint32_t EdsSetProgressCallback(EdsRef ref, EdsProgressCallback callback, std::uint32_t option,
                                         void* context);
    std::uint32_t EdsSetPropertyEventHandler(EdsRef camera, std::uint32_t event,
                                             EdsPropertyEventHandler handler, void* context);
    std::uint32_t EdsSetObjectEventHandler(EdsRef camera, std::uint32_t event, EdsObjectEventHandler handler,
                                           void* context);
    std::uint32_t EdsSetCameraStateEventHandler(EdsRef camera, std::uint32_t event,
                                                EdsStateEventHandler handler, void* context);
    std::uint32_t EdsCreateEvfImageRef(EdsRef stream, EdsRef& outEvfImage);
    std::uint32_t EdsDownloadEvfImage(EdsRef camera, EdsRef evfImage);

  private:
    enum class EntryPoint : std::size_t {
#define LUMIQ_EDSDK_ENUM(name) name,
        LUMIQ_EDSDK_ENTRY_POINTS(LUMIQ_EDSDK_ENUM)
#undef LUMIQ_EDSDK_ENUM
            Count
    };

    struct Slot {
        std::atomic<void*> address{nullptr};
        std::atomic<std::uint64_t> generation{0};  // the library generation the address belongs to
    };

    void* Resolve(EntryPoint entryPoint, const char* name);
    template <class Function>
    Function Bind(EntryPoint entryPoint, const char* name) {
        return reinterpret_cast<Function>(Resolve(entryPoint, name));
    }

    const std::string libraryPath_;
    std::array<Slot, static_cast<std::size_t>(EntryPoint::Count)> slots_;
    std::atomic<std::uint64_t> generation_{1};
    std::mutex mutex_;  // guards handle_ and every first lookup
    void* handle_ = nullptr;
};

}  // namespace EDSDKLib
