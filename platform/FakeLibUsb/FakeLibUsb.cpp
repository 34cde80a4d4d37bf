// A libusb-1.0 for tests, exporting the functions the USB reset uses over a device list that the test
// configures (fake_libusb_configure). Resets every counter on configuration. Not thread-safe: tests
// configure and call from one thread.

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "FakeLibUsbControl.h"

#define LUMIQ_USB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Descriptor {
    std::uint8_t bLength;
    std::uint8_t bDescriptorType;
    std::uint16_t bcdUSB;
    std::uint8_t bDeviceClass;
    std::uint8_t bDeviceSubClass;
    std::uint8_t bDeviceProtocol;
    std::uint8_t bMaxPacketSize0;
    std::uint16_t idVendor;
    std::uint16_t idProduct;
    std::uint16_t bcdDevice;
    std::uint8_t iManufacturer;
    std::uint8_t iProduct;
    std::uint8_t iSerialNumber;
    std::uint8_t bNumConfigurations;
};
static_assert(sizeof(Descriptor) == 18);

struct Device {
    FakeUsbDevice config;
    int index;
    int closes = 0;
};

struct Handle {
    Device* device;
};

struct State {
    std::vector<Device> devices;
    int initResult = 0;
    int listResult = 0;
    int textlessCode = 1;  // 1 is no libusb code
    FakeUsbCalls calls{};
    int context = 0;
};

State& TheState() {
    static State state;
    return state;
}

}  // namespace

LUMIQ_USB_EXPORT void fake_libusb_configure(const FakeUsbDevice* devices, int count, int initResult,
                                            int listResult) {
    State& state = TheState();
    state.devices.clear();
    for (int i = 0; i < count; ++i) {
        state.devices.push_back(Device{devices[i], i});
    }
    state.initResult = initResult;
    state.listResult = listResult;
    state.textlessCode = 1;
    state.calls = FakeUsbCalls{};
}

LUMIQ_USB_EXPORT void fake_libusb_calls(FakeUsbCalls* out) {
    *out = TheState().calls;
}

LUMIQ_USB_EXPORT int fake_libusb_closes_of(int index) {
    const State& state = TheState();
    return index >= 0 && index < static_cast<int>(state.devices.size()) ? state.devices[index].closes : -1;
}

LUMIQ_USB_EXPORT void fake_libusb_set_textless_code(int code) {
    TheState().textlessCode = code;
}

LUMIQ_USB_EXPORT int libusb_init(void** context) {
    State& state = TheState();
    ++state.calls.inits;
    if (state.initResult != 0) {
        return state.initResult;
    }
    *context = &state.context;
    return 0;
}

LUMIQ_USB_EXPORT void libusb_exit(void* /*context*/) {
    ++TheState().calls.exits;
}

LUMIQ_USB_EXPORT ssize_t libusb_get_device_list(void* /*context*/, void*** list) {
    State& state = TheState();
    if (state.listResult < 0) {
        return state.listResult;
    }
    void** entries = new void*[state.devices.size() + 1];
    for (std::size_t i = 0; i < state.devices.size(); ++i) {
        entries[i] = &state.devices[i];
    }
    entries[state.devices.size()] = nullptr;
    *list = entries;
    return static_cast<ssize_t>(state.devices.size());
}

LUMIQ_USB_EXPORT void libusb_free_device_list(void** list, int unrefDevices) {
    State& state = TheState();
    ++state.calls.freedLists;
    state.calls.lastFreeUnref = unrefDevices;
    delete[] list;
}

LUMIQ_USB_EXPORT int libusb_get_device_descriptor(void* device, Descriptor* descriptor) {
    const Device& d = *static_cast<Device*>(device);
    if (d.config.descriptorResult != 0) {
        return d.config.descriptorResult;
    }
    *descriptor =
        Descriptor{18, 1, 0x0200, 0, 0, 0, 64, d.config.vendorId, d.config.productId, 0x0100, 1, 2, 3, 1};
    return 0;
}

LUMIQ_USB_EXPORT int libusb_open(void* device, void** handle) {
    State& state = TheState();
    ++state.calls.opens;
    Device& d = *static_cast<Device*>(device);
    if (d.config.openResult != 0) {
        return d.config.openResult;
    }
    *handle = new Handle{&d};
    return 0;
}

LUMIQ_USB_EXPORT void libusb_close(void* handle) {
    State& state = TheState();
    ++state.calls.closes;
    Handle* h = static_cast<Handle*>(handle);
    ++h->device->closes;
    delete h;
}

LUMIQ_USB_EXPORT int libusb_reset_device(void* handle) {
    State& state = TheState();
    ++state.calls.resets;
    return static_cast<Handle*>(handle)->device->config.resetResult;
}

LUMIQ_USB_EXPORT const char* libusb_strerror(int code) {
    if (code == TheState().textlessCode) {
        return nullptr;
    }
    switch (code) {
        case 0:
            return "Success";
        case -1:
            return "Input/Output Error";
        case -3:
            return "Access denied (insufficient permissions)";
        case -4:
            return "No such device (it may have been disconnected)";
        case -5:
            return "Entity not found";
        case -6:
            return "Resource busy";
        case -99:
            return "Other error";
        default:
            return "**UNKNOWN**";
    }
}
