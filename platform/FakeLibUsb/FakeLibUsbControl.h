/* Control of the fake libusb-1.0 used by tests: the devices it lists and what each call gives back. */
#ifndef LUMIQ_FAKE_LIBUSB_CONTROL_H
#define LUMIQ_FAKE_LIBUSB_CONTROL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FakeUsbDevice {
    uint16_t vendorId;
    uint16_t productId;
    int descriptorResult; /* result of libusb_get_device_descriptor */
    int openResult;       /* result of libusb_open */
    int resetResult;      /* result of libusb_reset_device */
} FakeUsbDevice;

typedef struct FakeUsbCalls {
    int inits;
    int exits;
    int freedLists;
    int lastFreeUnref;
    int opens;
    int resets;
    int closes;
} FakeUsbCalls;

typedef void (*FakeLibUsbConfigureFn)(const FakeUsbDevice* devices, int count, int initResult,
                                      int listResult);
typedef void (*FakeLibUsbCallsFn)(FakeUsbCalls* out);
/* How often the device at `index` was closed. */
typedef int (*FakeLibUsbClosesOfFn)(int index);
/* libusb_strerror gives null for this code. */
typedef void (*FakeLibUsbSetTextlessCodeFn)(int code);

#ifdef __cplusplus
}
#endif

#endif
