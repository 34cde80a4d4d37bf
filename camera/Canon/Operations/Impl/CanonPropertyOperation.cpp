/*
 * Reads, describes and writes camera properties that the caller names by wire id, adding readable
 * labels to the raw numbers the SDK deals in. The three calls translate the wire id to an SDK id
 * and leave the camera access to the internal property operation. A description turns the list of
 * allowed values into value and name pairs, a read adds a label where a table has one, and a write
 * passes the value on untouched. Failed reads come back with their trace and error but no data.
 */
#include "camera/Canon/Operations/Impl/CanonPropertyOperation.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "sdk/Canon/ArgumentOutOfRangeException.hpp"
#include "sdk/Canon/Values/Prop/EdsPropertyDescExtensions.hpp"
#include "sdk/Canon/Values/Prop/EdsPropertyIdHelper.hpp"
#include "sdk/Canon/Values/Prop/PropAfMode.hpp"
#include "sdk/Canon/Values/Prop/PropAv.hpp"
#include "sdk/Canon/Values/Prop/PropContinuousAfMode.hpp"
#include "sdk/Canon/Values/Prop/PropEvfAfMode.hpp"
#include "sdk/Canon/Values/Prop/PropImageQuality.hpp"
#include "sdk/Canon/Values/Prop/PropIsoSpeed.hpp"
#include "sdk/Canon/Values/Prop/PropTv.hpp"
#include "sdk/Canon/Values/Prop/PropWhiteBalance.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

using Lumiq::Coord::CancellationToken;
using LumiqServerApi::Abstraction::IPropertyValue;
using LumiqServerApi::Abstraction::PropertyIdType;
using LumiqServerApi::Common::PropertyValue;
using Results::PropertyDescPair;
using Results::PropertyDescResult;
using Results::PropertyGetResult;
using Values::Prop::EdsPropertyDescExtensions;
using Values::Prop::EdsPropertyIdHelper;
using Values::Prop::PropertyValueLabels;

namespace {

// The label table of a description, chosen by the wire id's Name. Sets `known` false for a property
// that has no description here; a known property may have no table (its labels are its numbers).
const PropertyValueLabels* DescriptionLabels(std::string_view name, bool& known) {
    using namespace Values::Prop;
    // Set up front so that the matches below can return at once; only a name that falls through
    // all of them resets it.
    known = true;
    if (name == "Av")
        return &PropAv::Values();
    if (name == "Tv")
        return &PropTv::Values();
    if (name == "AfMode")
        return &PropAfMode::Values();
    if (name == "IsoSpeed")
        return &PropIsoSpeed::Values();
    if (name == "EvfAfMode")
        return &PropEvfAfMode::Values();
    if (name == "ImageQuality")
        return &PropImageQuality::Values();
    if (name == "WhiteBalance")
        return &PropWhiteBalance::Values();
    if (name == "ContinuousAfMode")
        return &PropContinuousAfMode::Values();
    // No table but still known: the caller tells this null from the one at the end by the flag,
    // and uses the numbers as names.
    if (name == "PowerZoomSpeed")
        return nullptr;
    known = false;
    return nullptr;
}

}  // namespace

CanonPropertyOperation::CanonPropertyOperation(
    std::shared_ptr<ICanonInternalPropertyOperation> internalPropertyOperation,
    const Lumiq::Log::LoggerFactory& loggerFactory)
    : internalPropertyOperation_(std::move(internalPropertyOperation)),
      logger_(loggerFactory.CreateLogger(kSourceContext)) {}

PropertyDescResult CanonPropertyOperation::GetPropertyDescAsync(
    const std::shared_ptr<State::CameraListItem>& camera, const PropertyIdType& propertyId,
    const CancellationToken& token) {
    // Two spellings of the same wire id are in play: the JSON name finds the SDK id, while Name
    // picks the label table and appears in the trace.
    const std::uint32_t id = EdsPropertyIdHelper::PropertyNameToId(propertyId.JsonName());
    bool known = false;
    const PropertyValueLabels* labels = DescriptionLabels(propertyId.Name(), known);
    // Checked before anything is queued, so an unsupported property costs no camera access and
    // surfaces as an exception, not as a failed result.
    if (!known) {
        throw ArgumentOutOfRangeException("property", id,
                                          "Unsupported property for GetPropertyDescAsync: (" +
                                              propertyId.Name() + ", " + propertyId.JsonName() + ")");
    }
    const CanonOperationResult<EDSDKLib::EdsPropertyDesc> read =
        internalPropertyOperation_->GetPropertyDescInternalAsync(camera, id, propertyId.Name(), token);
    if (read.IsFailure()) {
        return PropertyDescResult(read, std::nullopt);
    }
    std::vector<PropertyDescPair> pairs;
    for (const std::int32_t value : EdsPropertyDescExtensions::ToList(read.ResultData())) {
        PropertyDescPair pair;
        // Widened with its sign: a listed value of -1 becomes 0xFFFFFFFFFFFFFFFF, not
        // 0x00000000FFFFFFFF. A client that compares it with a 32-bit code has to allow for that.
        pair.Integralvalue = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
        if (labels == nullptr) {
            pair.Name = std::to_string(value);
        } else {
            // Tables are keyed by the unsigned 32-bit pattern, so -1 is looked up as 0xFFFFFFFF.
            const std::optional<std::string_view> label =
                labels->TryGetLabel(static_cast<std::uint32_t>(value));
            pair.Name = label.has_value() ? std::string(*label) : std::string("ERR_UNKNOWN");
        }
        pairs.push_back(std::move(pair));
    }
    // The pairs keep the order of the SDK's list, and an empty list gives a successful result with
    // no pairs.
    return PropertyDescResult(read, std::move(pairs));
}

PropertyGetResult CanonPropertyOperation::GetPropertyAsync(
    const std::shared_ptr<State::CameraListItem>& camera, const PropertyIdType& propertyId,
    const CancellationToken& token) {
    const std::uint32_t id = EdsPropertyIdHelper::PropertyNameToId(propertyId.JsonName());
    const CanonOperationResult<PropertyValue> read =
        internalPropertyOperation_->GetPropertyDataInternalAsync(camera, id, propertyId.Name(), token);
    if (read.IsFailure()) {
        return PropertyGetResult(read, std::nullopt);
    }
    PropertyValue value = read.ResultData();
    const PropertyValueLabels* labels = nullptr;
    // The order of the tests matters: the value is dereferenced and the table used only once the
    // flag, the number and the table are all known to be there. A missing flag counts as not set.
    if (value.IsValueIntSet().value_or(false) && value.ValueInt().has_value() &&
        EdsPropertyIdHelper::TryGetPropertyIdTable(id, labels)) {
        const std::int64_t valueInt = *value.ValueInt();
        // A code that the table lacks is not an error; the value then goes back with its number
        // alone, unlike in a description, where it gets a placeholder name.
        if (const auto label = labels->TryGetLabel(static_cast<std::uint32_t>(valueInt))) {
            logger_.Debug("Property {PropertyId} on camera {Camera} has value: {ValueInt} ({ValueString})",
                          propertyId.Name(), State::CameraListItemExtensions::GetId(*camera), valueInt,
                          *label);
            // With builds a changed value from the old one, so the result is assigned back; the
            // number stays beside the new text.
            value = value.With([&label](PropertyValue::Fields& fields) {
                fields.ValueStr = std::string(*label);
                fields.IsValueStrSet = true;
            });
        }
    }
    return PropertyGetResult(read, std::move(value));
}

CanonOperationResult<> CanonPropertyOperation::SetPropertyAsync(
    const std::shared_ptr<State::CameraListItem>& camera, const PropertyIdType& propertyId,
    const IPropertyValue& value, const CancellationToken& token) {
    // Support is not checked against the description table here, so a write may name a property
    // that GetPropertyDescAsync refuses.
    const std::uint32_t id = EdsPropertyIdHelper::PropertyNameToId(propertyId.JsonName());
    return internalPropertyOperation_->SetPropertyDataInternalAsync(camera, id, propertyId.Name(), value,
                                                                    token);
}

}  // namespace Lumiqhost::Canon::Operations::Impl
