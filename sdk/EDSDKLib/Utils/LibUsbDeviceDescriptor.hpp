#pragma once

#include <cstddef>
#include <cstdint>

namespace EDSDKLib::Utils {

// The standard USB device descriptor as libusb-1.0 fills it (18 bytes). Only the ids are read.
struct LibUsbDeviceDescriptor {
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

static_assert(offsetof(LibUsbDeviceDescriptor, idVendor) == 8, "vendor id at byte 8");
static_assert(offsetof(LibUsbDeviceDescriptor, idProduct) == 10, "product id at byte 10");
static_assert(offsetof(LibUsbDeviceDescriptor, bcdDevice) == 12, "device release at byte 12");
static_assert(offsetof(LibUsbDeviceDescriptor, bNumConfigurations) == 17, "configurations at byte 17");
static_assert(sizeof(LibUsbDeviceDescriptor) == 18, "18-byte descriptor");

}  // namespace EDSDKLib::Utils
