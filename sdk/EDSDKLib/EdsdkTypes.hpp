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
    Unknown = kEdsDataType_Unknown,
    Bool = kEdsDataType_Bool,
    String = kEdsDataType_String,
    Int8 = kEdsDataType_Int8,
    Int16 = kEdsDataType_Int16,
    UInt8 = kEdsDataType_UInt8,
    UInt16 = kEdsDataType_UInt16,
    Int32 = kEdsDataType_Int32,
    UInt32 = kEdsDataType_UInt32,
    Int64 = kEdsDataType_Int64,
    UInt64 = kEdsDataType_UInt64,
    Float = kEdsDataType_Float,
    Double = kEdsDataType_Double,
    ByteBlock = kEdsDataType_ByteBlock,
    Rational = kEdsDataType_Rational,
    Point = kEdsDataType_Point,
    Rect = kEdsDataType_Rect,
    Time = kEdsDataType_Time,
    Bool_Array = kEdsDataType_Bool_Array,
    Int8_Array = kEdsDataType_Int8_Array,
    Int16_Array = kEdsDataType_Int16_Array,
    Int32_Array = kEdsDataType_Int32_Array,
    UInt8_Array = kEdsDataType_UInt8_Array,
    UInt16_Array = kEdsDataType_UInt16_Array,
    UInt32_Array = kEdsDataType_UInt32_Array,
    Rational_Array = kEdsDataType_Rational_Array,
    FocusInfo = kEdsDataType_FocusInfo,
    PictureStyleDesc = kEdsDataType_PictureStyleDesc,
};

enum class EdsShutterButton : std::int32_t {
    CameraCommand_ShutterButton_OFF = ::CameraCommand_ShutterButton_OFF,
    CameraCommand_ShutterButton_Halfway = ::CameraCommand_ShutterButton_Halfway,
    CameraCommand_ShutterButton_Completely = ::CameraCommand_ShutterButton_Completely,
    CameraCommand_ShutterButton_Halfway_NonAF = ::CameraCommand_ShutterButton_Halfway_NonAF,
    CameraCommand_ShutterButton_Completely_NonAF = ::CameraCommand_ShutterButton_Completely_NonAF,
};

enum class EdsSaveTo : std::uint32_t {
    Camera = kEdsSaveTo_Camera,
    Host = kEdsSaveTo_Host,
    Both = kEdsSaveTo_Both,
};

enum class EdsDrivePowerZoom : std::int32_t {
    kEdsDrivePowerZoom_Stop = ::kEdsDrivePowerZoom_Stop,
    kEdsDrivePowerZoom_LimitOff_Wide = ::kEdsDrivePowerZoom_LimitOff_Wide,
    kEdsDrivePowerZoom_LimitOff_Tele = ::kEdsDrivePowerZoom_LimitOff_Tele,
    kEdsDrivePowerZoom_LimitOn_Wide = ::kEdsDrivePowerZoom_LimitOn_Wide,
    kEdsDrivePowerZoom_LimitOn_Tele = ::kEdsDrivePowerZoom_LimitOn_Tele,
};

enum class EdsEvfDepthOfFieldPreview : std::uint32_t {
    kEdsEvfDepthOfFieldPreview_OFF = ::kEdsEvfDepthOfFieldPreview_OFF,
    kEdsEvfDepthOfFieldPreview_ON = ::kEdsEvfDepthOfFieldPreview_ON,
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
