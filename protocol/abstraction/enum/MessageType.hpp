#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/json/JsonEnum.hpp"

namespace LumiqServerApi::Abstraction::Enum {

// Travels as the "Type" of every message, as its wire text.
// Value 0 (`Unknown`, "UNKNOWN") is what a member holds before anything is set;
// code never names it.
enum class MessageType : std::int32_t {
    Unknown [[deprecated("Invalid value, do not use it!")]] = 0,
    CommandRequest = 1,
    CommandResponse = 2,
    Notification = 3,
};

}  // namespace LumiqServerApi::Abstraction::Enum

template <>
struct Lumiq::Json::JsonEnumTraits<LumiqServerApi::Abstraction::Enum::MessageType> {
    static constexpr std::string_view kTypeName = "LumiqServerApi.Abstraction.Enum.MessageType";
    static constexpr std::string_view kName = "MessageType";
    static constexpr std::array<JsonEnumEntry<LumiqServerApi::Abstraction::Enum::MessageType>, 4> kEntries{{
        {static_cast<LumiqServerApi::Abstraction::Enum::MessageType>(0), "UNKNOWN", "Unknown"},
        {LumiqServerApi::Abstraction::Enum::MessageType::CommandRequest, "CommandRequest", "CommandRequest"},
        {LumiqServerApi::Abstraction::Enum::MessageType::CommandResponse, "CommandResponse",
         "CommandResponse"},
        {LumiqServerApi::Abstraction::Enum::MessageType::Notification, "Notification", "Notification"},
    }};
};
