#include "sdk/EDSDKLib/Utils/LibUsbResetHelper.hpp"

#include <sys/types.h>

#include "sdk/EDSDKLib/Utils/LibUsbDeviceDescriptor.hpp"
#include "sdk/EDSDKLib/Utils/SdkText.hpp"

namespace EDSDKLib::Utils {

namespace {

using InitFn = int (*)(void** context);
using ExitFn = void (*)(void* context);
using GetDeviceListFn = ssize_t (*)(void* context, void*** list);
using FreeDeviceListFn = void (*)(void** list, int unrefDevices);
using GetDeviceDescriptorFn = int (*)(void* device, LibUsbDeviceDescriptor* descriptor);
using OpenFn = int (*)(void* device, void** handle);
using CloseFn = void (*)(void* handle);
using ResetDeviceFn = int (*)(void* handle);
using StrErrorFn = const char* (*)(int code);

// libusb's "no such device": the device went away during the reset and came back as a new one.
constexpr int kLibUsbErrorNotFound = -5;

}  // namespace

LibUsbResetHelper::LibUsbResetHelper(std::string libraryName) : library_(std::move(libraryName)) {}

LibUsbResetHelper& LibUsbResetHelper::Default() {
    // Never destroyed: a clean-up left behind at the stop deadline may still be inside libusb at exit.
    static LibUsbResetHelper* const helper = new LibUsbResetHelper();
    return *helper;
}

std::string LibUsbResetHelper::GetLibUsbError(int code) {
    const char* text = library_.Bind<StrErrorFn>("libusb_strerror")(code);
    if (text == nullptr) {
        return "error " + std::to_string(code);
    }
    return SdkText::SanitizeUtf8(text);
}

int LibUsbResetHelper::ResetAllCanonDevices(const Lumiq::Log::Logger& logger) {
    // Bind everything first, so a library that lacks a function fails before anything is opened.
    auto init = library_.Bind<InitFn>("libusb_init");
    auto exit = library_.Bind<ExitFn>("libusb_exit");
    auto getDeviceList = library_.Bind<GetDeviceListFn>("libusb_get_device_list");
    auto freeDeviceList = library_.Bind<FreeDeviceListFn>("libusb_free_device_list");
    auto getDeviceDescriptor = library_.Bind<GetDeviceDescriptorFn>("libusb_get_device_descriptor");
    auto open = library_.Bind<OpenFn>("libusb_open");
    auto close = library_.Bind<CloseFn>("libusb_close");
    auto resetDevice = library_.Bind<ResetDeviceFn>("libusb_reset_device");
    library_.Bind<StrErrorFn>("libusb_strerror");

    void* context = nullptr;
    const int initResult = init(&context);
    if (initResult != 0) {
        logger.Error("{Message}", "libusb_init failed: " + GetLibUsbError(initResult));
        return 0;
    }
    void** list = nullptr;
    const ssize_t count = getDeviceList(context, &list);
    if (count < 0) {
        logger.Error("{Message}",
                     "libusb_get_device_list failed: " + GetLibUsbError(static_cast<int>(count)));
        exit(context);
        return 0;
    }

    // The list and the context are given back, and an open handle closed, also when an error leaves early.
    struct Cleanup {
        FreeDeviceListFn freeDeviceList;
        ExitFn exit;
        CloseFn close;
        void** list;
        void* context;
        void* handle = nullptr;
        ~Cleanup() {
            if (handle != nullptr) {
                close(handle);
            }
            freeDeviceList(list, 1);
            exit(context);
        }
    } cleanup{freeDeviceList, exit, close, list, context};

    int resetCount = 0;
    for (ssize_t i = 0; i < count && list != nullptr && list[i] != nullptr; ++i) {
        LibUsbDeviceDescriptor descriptor{};
        if (getDeviceDescriptor(list[i], &descriptor) != 0 || descriptor.idVendor != kCanonVendorId) {
            continue;
        }
        void* handle = nullptr;
        const int openResult = open(list[i], &handle);
        cleanup.handle = openResult == 0 ? handle : nullptr;
        if (openResult != 0) {
            logger.Warning("{Message}", "libusb: open failed: " + GetLibUsbError(openResult));
            continue;
        }
        const int resetResult = resetDevice(handle);
        if (resetResult != 0 && resetResult != kLibUsbErrorNotFound) {
            logger.Warning("{Message}", "libusb: reset_device failed: " + GetLibUsbError(resetResult));
        } else {
            logger.Information("libusb: Canon device 0x{ProductId:X4} reset succeeded", descriptor.idProduct);
            ++resetCount;
        }
        cleanup.handle = nullptr;
        close(handle);
    }
    return resetCount;
}

}  // namespace EDSDKLib::Utils
