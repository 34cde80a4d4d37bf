#pragma once

// The SDK's structures and enumerations as the program sees them. Structures that carry texts come back
// from the binding as copies with their texts decoded (UTF-8, invalid bytes as U+FFFD); the plain ones
// are the SDK's own layout (edsdk/EDSDK.h).

#include <array>
#include <cstdint>
#include <string>

#include "edsdk/EDSDK.h"

namespace EDSDKLib {

using EdsRef = ::EdsRef;
using EdsPoint = ::EdsPoint;
using EdsSize = ::EdsSize;
using EdsRect = ::EdsRect;
using EdsCapacity = ::EdsCapacity;

struct EdsDeviceInfo {
    std::string PortName;
    std::string DeviceDescription;
    std::uint32_t DeviceSubType = 0;
    std::uint32_t Reserved = 0;
};

struct EdsVolumeInfo {
    std::uint32_t StorageType = 0;
    std::uint32_t Access = 0;
    std::uint64_t MaxCapacity = 0;
    std::uint64_t FreeSpaceInBytes = 0;
    std::string VolumeLabel;
};

struct EdsDirectoryItemInfo {
    std::uint64_t Size = 0;
    std::int32_t IsFolder = 0;
    std::uint32_t GroupId = 0;
    std::uint32_t Option = 0;
    std::string FileName;
    std::uint32_t Format = 0;
    std::uint32_t DateTime = 0;
};

// All 128 values are copied whatever NumElements says; EdsPropertyDescExtensions::ToList cuts them.
struct EdsPropertyDesc {
    std::int32_t Form = 0;
    std::int32_t Access = 0;
    std::int32_t NumElements = 0;
    std::array<std::int32_t, EDS_PROPERTY_DESC_VALUES> PropDesc{};
};

enum class EdsDataType : std::uint32_t {
    Unknown = 0,
    Bool = 1,
    String = 2,
    Int8 = 3,
    Int16 = 4,
    UInt8 = 6,
    UInt16 = 7,
    Int32 = 8,
    UInt32 = 9,
    Int64 = 10,
    UInt64 = 11,
    Float = 12,
    Double = 13,
    ByteBlock = 14,
    Rational = 20,
    Point = 21,
    Rect = 22,
    Time = 23,
    Bool_Array = 30,
    Int8_Array = 31,
    Int16_Array = 32,
    Int32_Array = 33,
    UInt8_Array = 34,
    UInt16_Array = 35,
    UInt32_Array = 36,
    Rational_Array = 37,
    FocusInfo = 101,
    PictureStyleDesc = 102,
};

enum class EdsShutterButton : std::int32_t {
    CameraCommand_ShutterButton_OFF = 0,
    CameraCommand_ShutterButton_Halfway = 1,
    CameraCommand_ShutterButton_Completely = 3,
    CameraCommand_ShutterButton_Halfway_NonAF = 0x10001,
    CameraCommand_ShutterButton_Completely_NonAF = 0x10003,
};

enum class EdsSaveTo : std::uint32_t {
    Camera = 1,
    Host = 2,
    Both = 3,
};

enum class EdsDrivePowerZoom : std::int32_t {
    kEdsDrivePowerZoom_Stop = 0,
    kEdsDrivePowerZoom_LimitOff_Wide = 1,
    kEdsDrivePowerZoom_LimitOff_Tele = 2,
    kEdsDrivePowerZoom_LimitOn_Wide = 17,
    kEdsDrivePowerZoom_LimitOn_Tele = 18,
};

enum class EdsEvfDepthOfFieldPreview : std::uint32_t {
    kEdsEvfDepthOfFieldPreview_OFF = 0,
    kEdsEvfDepthOfFieldPreview_ON = 1,
};

// Callbacks handed to the SDK. They are noexcept: an exception never unwinds into SDK frames (one that
// escapes ends the process instead). Each gets back the context value given at registration.
using EdsProgressCallback = std::uint32_t (*)(std::uint32_t percent, void* context,
                                              std::int32_t* cancel) noexcept;
using EdsPropertyEventHandler = std::uint32_t (*)(std::uint32_t event, std::uint32_t propertyId,
                                                  std::uint32_t param, void* context) noexcept;
using EdsObjectEventHandler = std::uint32_t (*)(std::uint32_t event, EdsRef object, void* context) noexcept;
using EdsStateEventHandler = std::uint32_t (*)(std::uint32_t event, std::uint32_t param,
                                               void* context) noexcept;

}  // namespace EDSDKLib
