#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace LumiqServerApi::Abstraction {

// The fifteen camera properties that the protocol lets a client read, describe
// and set. Each identifier is one shared object, made on first use of its set and
// never freed; identifiers compare by identity (compare the pointers). Name is the
// identifier's name in the system (also its text form), JsonName its name on the
// wire. Membership of a set is the identifier's class: test it with
// dynamic_cast<const PropertyIdType::Settable*>. Safe to use from any thread.
class PropertyIdType {
  public:
    class GetOnly;
    class GetOnlyString;
    class Settable;

    PropertyIdType(const PropertyIdType&) = delete;
    PropertyIdType& operator=(const PropertyIdType&) = delete;
    virtual ~PropertyIdType() = default;

    const std::string& Name() const { return name_; }
    const std::string& JsonName() const { return jsonName_; }
    const std::string& ToString() const { return name_; }

  protected:
    PropertyIdType(std::string_view name, std::string_view jsonName) : name_(name), jsonName_(jsonName) {}

  private:
    std::string name_;
    std::string jsonName_;
};

// Properties that are only read and whose value the camera reports as a number.
class PropertyIdType::GetOnly final : public PropertyIdType {
  public:
    static const GetOnly& Record();
    static const GetOnly& AeMode();
    static const GetOnly& BatteryLevel();
    // The set's identifiers in table order: Record, AeMode, BatteryLevel.
    static std::span<const GetOnly* const> All();

  private:
    using PropertyIdType::PropertyIdType;
};

// Properties that are only read and whose value the camera reports as a text.
class PropertyIdType::GetOnlyString final : public PropertyIdType {
  public:
    static const GetOnlyString& FirmwareVersion();
    static const GetOnlyString& LensName();
    static const GetOnlyString& ProductName();
    // FirmwareVersion, LensName, ProductName.
    static std::span<const GetOnlyString* const> All();

  private:
    using PropertyIdType::PropertyIdType;
};

// Properties that a client may set and describe (and read).
class PropertyIdType::Settable final : public PropertyIdType {
  public:
    static const Settable& IsoSpeed();
    static const Settable& Tv();
    static const Settable& Av();
    static const Settable& WhiteBalance();
    static const Settable& ImageQuality();
    static const Settable& AfMode();
    static const Settable& PowerZoomSpeed();
    static const Settable& ContinuousAfMode();
    static const Settable& EvfAfMode();
    // IsoSpeed, Tv, Av, WhiteBalance, ImageQuality, AfMode, PowerZoomSpeed,
    // ContinuousAfMode, EvfAfMode.
    static std::span<const Settable* const> All();

  private:
    using PropertyIdType::PropertyIdType;
};

}  // namespace LumiqServerApi::Abstraction
