/*
 * Stands in for the camera property calls by handing each one, arguments unchanged, to a function
 * the test supplies. The hook runs on the calling thread and its result goes straight back. No
 * lock guards the hooks, which is why they must be in place before calls begin, and a hook reached
 * from several threads has to protect its own state.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "camera/Canon/Operations/ICanonInternalPropertyOperation.hpp"

namespace Lumiqhost::Canon::Testing {

// A property access each test shapes: every call is answered by its hook; a call whose hook is not set is
// not faked and throws std::logic_error. Hooks are set before the calls start; the calls may come from
// any thread.
class FakeInternalPropertyOperation final : public Operations::ICanonInternalPropertyOperation {
  public:
    using Camera = std::shared_ptr<State::CameraListItem>;
    using Token = Lumiq::Coord::CancellationToken;
    template <typename T>
    using Read = std::function<CanonOperationResult<T>(const Camera&, std::uint32_t, const std::string&,
                                                       const Token&)>;

    CanonOperationResult<Operations::Results::PropertySizeInfo> GetPropertySizeInternalAsync(
        const Camera& camera, std::uint32_t propertyId, const std::string& name,
        const Token& token) override {
        // A `throw` may be one branch of a conditional expression, which then takes the type of
        // the other branch. An unset hook thus leaves by exception, not as a failed result that
        // could pass for a camera error.
        return getSize ? getSize(camera, propertyId, name, token) : throw NotFaked("size");
    }
    CanonOperationResult<EDSDKLib::EdsPropertyDesc> GetPropertyDescInternalAsync(
        const Camera& camera, std::uint32_t propertyId, const std::string& name,
        const Token& token) override {
        return getDesc ? getDesc(camera, propertyId, name, token) : throw NotFaked("descriptor");
    }
    CanonOperationResult<LumiqServerApi::Common::PropertyValue> GetPropertyDataInternalAsync(
        const Camera& camera, std::uint32_t propertyId, const std::string& name,
        const Token& token) override {
        return getData ? getData(camera, propertyId, name, token) : throw NotFaked("data read");
    }
    CanonOperationResult<> SetPropertyDataInternalAsync(
        const Camera& camera, std::uint32_t propertyId, const std::string& name,
        const LumiqServerApi::Abstraction::IPropertyValue& value, const Token& token) override {
        return setData ? setData(camera, propertyId, name, value, token) : throw NotFaked("data write");
    }

    Read<Operations::Results::PropertySizeInfo> getSize;
    Read<EDSDKLib::EdsPropertyDesc> getDesc;
    Read<LumiqServerApi::Common::PropertyValue> getData;
    // Spelled out because a write also takes the value, which the `Read` signature has no place
    // for.
    std::function<CanonOperationResult<>(const Camera&, std::uint32_t, const std::string&,
                                         const LumiqServerApi::Abstraction::IPropertyValue&, const Token&)>
        setData;

  private:
    // Builds the exception and leaves throwing to the caller; "size" gives "the property size is
    // not faked".
    static std::logic_error NotFaked(const std::string& call) {
        return std::logic_error("the property " + call + " is not faked");
    }
};

}  // namespace Lumiqhost::Canon::Testing
