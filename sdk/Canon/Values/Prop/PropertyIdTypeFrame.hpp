#pragma once

// Stand-in for the wire property-id model (`PropertyIdType` with its Settable, GetOnly and GetOnlyString
// sets) until the protocol library provides it. Only the name tables use it; replacing it means pointing
// `PropertyIdType` and `PropertyIdTypes` below at the protocol's types.

#include <array>
#include <string_view>

namespace Lumiqhost::Canon::Values::Prop {

// One wire property id: the program-side name and the text used on the wire (and as the SDK name).
class PropertyIdType {
  public:
    constexpr PropertyIdType(std::string_view name, std::string_view jsonName)
        : name_(name), jsonName_(jsonName) {}

    constexpr std::string_view Name() const noexcept { return name_; }
    constexpr std::string_view JsonName() const noexcept { return jsonName_; }

  private:
    std::string_view name_;
    std::string_view jsonName_;
};

namespace PropertyIdTypes {

inline constexpr PropertyIdType IsoSpeed{"IsoSpeed", "ISOSpeed"};
inline constexpr PropertyIdType Tv{"Tv", "Tv"};
inline constexpr PropertyIdType Av{"Av", "Av"};
inline constexpr PropertyIdType WhiteBalance{"WhiteBalance", "WhiteBalance"};
inline constexpr PropertyIdType ImageQuality{"ImageQuality", "ImageQuality"};
inline constexpr PropertyIdType AfMode{"AfMode", "AFMode"};
inline constexpr PropertyIdType PowerZoomSpeed{"PowerZoomSpeed", "PowerZoom_Speed"};
inline constexpr PropertyIdType ContinuousAfMode{"ContinuousAfMode", "ContinuousAfMode"};
inline constexpr PropertyIdType EvfAfMode{"EvfAfMode", "Evf_AFMode"};
inline constexpr PropertyIdType Record{"Record", "Record"};
inline constexpr PropertyIdType AeMode{"AeMode", "AEMode"};
inline constexpr PropertyIdType BatteryLevel{"BatteryLevel", "BatteryLevel"};
inline constexpr PropertyIdType FirmwareVersion{"FirmwareVersion", "FirmwareVersion"};
inline constexpr PropertyIdType LensName{"LensName", "LensName"};
inline constexpr PropertyIdType ProductName{"ProductName", "ProductName"};

// The three kinds, each in declaration order.
inline constexpr std::array<const PropertyIdType*, 9> Settable{
    &IsoSpeed,         &Tv,       &Av, &WhiteBalance, &ImageQuality, &AfMode, &PowerZoomSpeed,
    &ContinuousAfMode, &EvfAfMode};
inline constexpr std::array<const PropertyIdType*, 3> GetOnly{&Record, &AeMode, &BatteryLevel};
inline constexpr std::array<const PropertyIdType*, 3> GetOnlyString{&FirmwareVersion, &LensName,
                                                                    &ProductName};

}  // namespace PropertyIdTypes

}  // namespace Lumiqhost::Canon::Values::Prop
