#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/json/JsonEnum.hpp"

namespace LumiqServerApi::Abstraction::Enum {

// Travels as the "Cmd" of every message, as its wire text.
// Value 0 (`Unknown`, "UNKNOWN") is what a member holds before anything is set;
// code never names it.
enum class CmdType : std::int32_t {
    Unknown [[deprecated("Invalid value, do not use it!")]] = 0,
    Error = 1,
    Echo = 2,
    CamServerVersion = 3,
    Start = 4,
    Rescan = 5,
    Info = 6,
    Open = 7,
    Take = 8,
    Close = 9,
    Stop = 10,
    Quit = 11,
    PropertySet = 12,
    PropertyGet = 13,
    PropertyDesc = 14,
    LvOpen = 15,
    LvClose = 16,
    LvPicture = 17,
    Set = 18,
    SetupUnhandledDirPath = 19,
    PowerZoomDrive = 20,
    PowerZoomIsEnabled = 21,
    PowerZoomPosition = 22,
    VolumeList = 23,
    VolumeFormat = 24,
    Notification = 25,
    Notifications = 26,
};

}  // namespace LumiqServerApi::Abstraction::Enum

template <>
struct Lumiq::Json::JsonEnumTraits<LumiqServerApi::Abstraction::Enum::CmdType> {
    static constexpr std::string_view kTypeName = "LumiqServerApi.Abstraction.Enum.CmdType";
    static constexpr std::string_view kName = "CmdType";
    static constexpr std::array<JsonEnumEntry<LumiqServerApi::Abstraction::Enum::CmdType>, 27> kEntries{{
        {static_cast<LumiqServerApi::Abstraction::Enum::CmdType>(0), "UNKNOWN", "Unknown"},
        {LumiqServerApi::Abstraction::Enum::CmdType::Error, "ERROR", "Error"},
        {LumiqServerApi::Abstraction::Enum::CmdType::Echo, "echo_cmd", "Echo"},
        {LumiqServerApi::Abstraction::Enum::CmdType::CamServerVersion, "cam_server_version",
         "CamServerVersion"},
        {LumiqServerApi::Abstraction::Enum::CmdType::Start, "start_cmd", "Start"},
        {LumiqServerApi::Abstraction::Enum::CmdType::Rescan, "rescan_cmd", "Rescan"},
        {LumiqServerApi::Abstraction::Enum::CmdType::Info, "info_cmd", "Info"},
        {LumiqServerApi::Abstraction::Enum::CmdType::Open, "open_cmd", "Open"},
        {LumiqServerApi::Abstraction::Enum::CmdType::Take, "take_cmd", "Take"},
        {LumiqServerApi::Abstraction::Enum::CmdType::Close, "close_cmd", "Close"},
        {LumiqServerApi::Abstraction::Enum::CmdType::Stop, "stop_cmd", "Stop"},
        {LumiqServerApi::Abstraction::Enum::CmdType::Quit, "quit_cmd", "Quit"},
        {LumiqServerApi::Abstraction::Enum::CmdType::PropertySet, "property_set", "PropertySet"},
        {LumiqServerApi::Abstraction::Enum::CmdType::PropertyGet, "property_get", "PropertyGet"},
        {LumiqServerApi::Abstraction::Enum::CmdType::PropertyDesc, "property_desc", "PropertyDesc"},
        {LumiqServerApi::Abstraction::Enum::CmdType::LvOpen, "lv_open", "LvOpen"},
        {LumiqServerApi::Abstraction::Enum::CmdType::LvClose, "lv_close", "LvClose"},
        {LumiqServerApi::Abstraction::Enum::CmdType::LvPicture, "lv_picture", "LvPicture"},
        {LumiqServerApi::Abstraction::Enum::CmdType::Set, "set", "Set"},
        {LumiqServerApi::Abstraction::Enum::CmdType::SetupUnhandledDirPath, "setup_unhandled_dir_path",
         "SetupUnhandledDirPath"},
        {LumiqServerApi::Abstraction::Enum::CmdType::PowerZoomDrive, "powerzoom_drive", "PowerZoomDrive"},
        {LumiqServerApi::Abstraction::Enum::CmdType::PowerZoomIsEnabled, "powerzoom_is_enabled",
         "PowerZoomIsEnabled"},
        {LumiqServerApi::Abstraction::Enum::CmdType::PowerZoomPosition, "powerzoom_position",
         "PowerZoomPosition"},
        {LumiqServerApi::Abstraction::Enum::CmdType::VolumeList, "volume_list", "VolumeList"},
        {LumiqServerApi::Abstraction::Enum::CmdType::VolumeFormat, "volume_format", "VolumeFormat"},
        {LumiqServerApi::Abstraction::Enum::CmdType::Notification, "notification", "Notification"},
        {LumiqServerApi::Abstraction::Enum::CmdType::Notifications, "notifications_cmd", "Notifications"},
    }};
};
