// A tiny SDK library for the binding tests. It exports only a few entry points (EdsTerminateSDK, among
// others, is missing on purpose) and fills its out structures with texts that test the decoding.
// EdsInitializeSDK returns how often it has been called since this image was loaded, so a test can
// tell a fresh image from the old one.

#include <cstring>

#include "edsdk/EDSDK.h"

#define LUMIQ_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int initializeCalls = 0;
char lastFileName[512] = {};

}  // namespace

LUMIQ_TEST_EXPORT EdsError EdsInitializeSDK(void) {
    return static_cast<EdsError>(++initializeCalls);
}

LUMIQ_TEST_EXPORT uint32_t EdsRelease(EdsRef ref) {
    return ref == nullptr ? kEdsRefCount_Invalid : 0u;
}

LUMIQ_TEST_EXPORT EdsError EdsGetChildCount(EdsRef /*ref*/, int32_t* outCount) {
    *outCount = 3;
    return EDS_ERR_OK;
}

// Property 1: 256 bytes without NUL. 2: "ab", NUL, "cd". 3: invalid UTF-8. 4: a 32-bit value.
// 5: fails and writes nothing. Rectangle and size forms: kEdsPropID_Evf_ZoomRect and
// kEdsPropID_Evf_CoordinateSystem.
LUMIQ_TEST_EXPORT EdsError EdsGetPropertyData(EdsRef /*ref*/, EdsPropertyID propertyId, int32_t /*param*/,
                                              int32_t size, void* data) {
    char* bytes = static_cast<char*>(data);
    switch (propertyId) {
        case 1:
            std::memset(bytes, 'x', static_cast<size_t>(size));
            return EDS_ERR_OK;
        case 2:
            // NOLINTNEXTLINE(bugprone-not-null-terminated-result): no NUL, on purpose
            std::memcpy(bytes, "ab\0cd", 5);
            return EDS_ERR_OK;
        case 3:
            // NOLINTNEXTLINE(bugprone-not-null-terminated-result): no NUL, on purpose
            std::memcpy(bytes,
                        "a\xFF"
                        "b\xE2\x82",
                        5);
            return EDS_ERR_OK;
        case 4: {
            const uint32_t value = 0xA1B2C3D4u;
            std::memcpy(bytes, &value, sizeof(value));
            return size == 4 ? EDS_ERR_OK : EDS_ERR_INVALID_LENGTH;
        }
        case kEdsPropID_Evf_ZoomRect: {
            const EdsRect rect{{1, 2}, {3, 4}};
            std::memcpy(bytes, &rect, sizeof(rect));
            return size == 16 ? EDS_ERR_OK : EDS_ERR_INVALID_LENGTH;
        }
        case kEdsPropID_Evf_CoordinateSystem: {
            const EdsSize extent{6000, 4000};
            std::memcpy(bytes, &extent, sizeof(extent));
            return size == 8 ? EDS_ERR_OK : EDS_ERR_INVALID_LENGTH;
        }
        default:
            return EDS_ERR_PROPERTIES_UNAVAILABLE;
    }
}

// Echoes the data size and the first four bytes back through the result: (size << 16) | first byte.
LUMIQ_TEST_EXPORT EdsError EdsSetPropertyData(EdsRef /*ref*/, EdsPropertyID /*propertyId*/, int32_t /*param*/,
                                              int32_t size, const void* data) {
    if (data == nullptr) {
        return EDS_ERR_INVALID_POINTER;
    }
    unsigned char first = 0;
    std::memcpy(&first, data, 1);
    return (static_cast<uint32_t>(size) << 16) | first;
}

LUMIQ_TEST_EXPORT EdsError EdsGetDeviceInfo(EdsRef /*camera*/, EdsDeviceInfo* outDeviceInfo) {
    std::memcpy(outDeviceInfo->szPortName, "usb:001,004", 12);
    std::memset(outDeviceInfo->szDeviceDescription, 'd', sizeof(outDeviceInfo->szDeviceDescription));
    outDeviceInfo->deviceSubType = 7;
    return EDS_ERR_OK;
}

LUMIQ_TEST_EXPORT EdsError EdsGetPropertyDesc(EdsRef /*ref*/, EdsPropertyID /*propertyId*/,
                                              EdsPropertyDesc* outDesc) {
    outDesc->form = 1;
    outDesc->access = 2;
    outDesc->numElements = 3;
    for (int i = 0; i < EDS_PROPERTY_DESC_VALUES; ++i) {
        outDesc->propDesc[i] = i * 10;
    }
    return EDS_ERR_OK;
}

// Fails without touching the structure.
LUMIQ_TEST_EXPORT EdsError EdsGetVolumeInfo(EdsRef /*volume*/, EdsVolumeInfo* /*outVolumeInfo*/) {
    return EDS_ERR_DEVICE_NOT_FOUND;
}

LUMIQ_TEST_EXPORT EdsError EdsCreateFileStream(const char* utf8FileName,
                                               EdsFileCreateDisposition /*disposition*/, EdsAccess /*access*/,
                                               EdsRef* outStream) {
    std::strncpy(lastFileName, utf8FileName, sizeof(lastFileName) - 1);
    *outStream = lastFileName;
    return EDS_ERR_OK;
}

LUMIQ_TEST_EXPORT EdsError EdsSetPropertyEventHandler(EdsRef /*camera*/, EdsPropertyEvent event,
                                                      EdsPropertyEventHandler handler, void* context) {
    if (handler != nullptr) {
        return handler(event, kEdsPropID_ISOSpeed, 0, context);
    }
    return event;
}
