/*
 * Makes two queries to the camera layer for one property, the data size and then the descriptor,
 * and folds both answers into one snapshot. Each SDK code is first turned into a state word, and
 * for a failed query that word and its code then feed the reason text. The support level depends
 * on which of the two queries succeeded, not on the state words. Labels come last, because they
 * are looked up for the values that the descriptor query delivered.
 */
#include "diagnostics/engine/Features/Identity/CameraPropertyProber.hpp"

#include <utility>

#include "base/text/AsciiCase.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/Canon/Values/Prop/EdsPropertyDescExtensions.hpp"
#include "sdk/Canon/Values/Prop/EdsPropertyIdHelper.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Diagnostics::Features::Identity {

namespace {

using Contracts::Results::Identity::CameraCapabilityEnumValue;
using Contracts::Results::Identity::CameraCapabilityPropertySnapshot;

constexpr std::string_view kRemovedNamePrefix = "eds_err_";

// Cuts out the matches wherever they stand in the text, not just at its start. The search resumes
// at the cut, since the rest of the text has moved there. `part` must not be empty: an empty part
// matches again at once and the loop would not end.
void RemoveAll(std::string& text, std::string_view part) {
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
}

}  // namespace

CameraPropertyProber::CameraPropertyProber(
    std::shared_ptr<Canon::Operations::ICanonInternalPropertyOperation> internalPropertyOperation)
    : internalPropertyOperation_(std::move(internalPropertyOperation)) {}

// Looks at the code alone; whether the query counts as a success is decided apart from this, by
// IsSuccess. A code not listed here gives "error".
std::string CameraPropertyProber::ClassifyReadState(std::uint32_t edsError) {
    switch (edsError) {
        case EDS_ERR_OK:
            return "ok";
        case EDS_ERR_NOT_SUPPORTED:
        case EDS_ERR_PROTECTION_VIOLATION:
        case EDS_ERR_PROPERTIES_UNAVAILABLE:
        case EDS_ERR_INVALID_PARAMETER:
        case EDS_ERR_DEVICE_INVALID_PARAMETER:
        case EDS_ERR_DEVICEPROP_NOT_SUPPORTED:
            return "unsupported";
        case EDS_ERR_DEVICE_BUSY:
        case EDS_ERR_PTP_DEVICE_BUSY:
            return "busy";
        default:
            return "error";
    }
}

std::string CameraPropertyProber::BuildReasonCode(std::string_view prefix, std::string_view state,
                                                  std::optional<std::uint32_t> edsError) {
    std::string reason;
    reason.append(prefix).append("_").append(state);
    if (!edsError.has_value()) {
        return reason;
    }
    // Lower case has to come first, because the prefix removed next is spelled in lower case and
    // the search is exact.
    std::string name = Lumiq::Text::ToLowerAscii(EDSDKLib::Utils::ErrorMapping::ToErrorName(*edsError));
    RemoveAll(name, kRemovedNamePrefix);
    for (char& c : name) {
        if (c == ' ') {
            c = '_';
        }
    }
    reason.append("_").append(name);
    return reason;
}

std::vector<CameraCapabilityEnumValue> CameraPropertyProber::BuildDescriptorValueLabels(
    std::uint32_t propertyId, const std::vector<std::int32_t>& values) {
    std::vector<CameraCapabilityEnumValue> labels;
    const Canon::Values::Prop::PropertyValueLabels* table = nullptr;
    // The table pointer is set only by a successful lookup, so the loop below must stay behind
    // this check.
    if (values.empty() ||
        !Canon::Values::Prop::EdsPropertyIdHelper::TryGetPropertyIdTable(propertyId, table)) {
        return labels;
    }
    // Values without a label are skipped, so the result can be shorter than `values` and must be
    // matched by value, not by index. The cast keeps the bit pattern (-1 is looked up as
    // 0xFFFFFFFF), while the entry keeps the signed value.
    for (const std::int32_t value : values) {
        if (const auto label = table->TryGetLabel(static_cast<std::uint32_t>(value))) {
            labels.emplace_back(value, std::string(*label));
        }
    }
    return labels;
}

CameraCapabilityPropertySnapshot CameraPropertyProber::ProbePropertyAsync(
    const std::shared_ptr<Canon::State::CameraListItem>& camera, const PropertySpec& spec,
    const Lumiq::Coord::CancellationToken& token) const {
    CameraCapabilityPropertySnapshot::Fields fields;
    fields.Category = spec.Category;
    fields.Name = spec.Name;
    fields.PropertyId = spec.PropertyId;

    const auto size =
        internalPropertyOperation_->GetPropertySizeInternalAsync(camera, spec.PropertyId, spec.Name, token);
    const bool sizeRead = size.IsSuccess();
    fields.ReadState = ClassifyReadState(size.EdsError());
    fields.CanRead = sizeRead;
    if (sizeRead) {
        fields.DataType = static_cast<std::int32_t>(size.ResultData().DataType);
        fields.DataSizeBytes = size.ResultData().Size;
    } else {
        fields.ReadError = size.EdsError();
    }

    // Asked even when the size query failed, since a descriptor alone still makes the property
    // partly supported.
    const auto descriptor =
        internalPropertyOperation_->GetPropertyDescInternalAsync(camera, spec.PropertyId, spec.Name, token);
    const bool descriptorRead = descriptor.IsSuccess();
    fields.DescriptorState = ClassifyReadState(descriptor.EdsError());
    if (descriptorRead) {
        const EDSDKLib::EdsPropertyDesc& desc = descriptor.ResultData();
        fields.DescriptorValues = Canon::Values::Prop::EdsPropertyDescExtensions::ToList(desc);
        fields.DescriptorForm = desc.Form;
        fields.DescriptorAccess = static_cast<std::uint32_t>(desc.Access);
        // A descriptor that was read but lists no values leaves this false, although the property
        // still counts as supported.
        fields.CanEnumerateValues = !fields.DescriptorValues.empty();
        fields.CanSet = desc.Access == 1 || desc.Access == 2;
    } else {
        fields.DescriptorError = descriptor.EdsError();
    }

    fields.Supported = sizeRead || descriptorRead;
    // Example: the size query fails with 0x7 and the descriptor is read, which gives "partial" and
    // "read_unsupported_not_supported". The other way round the reason is
    // "descriptor_unsupported_not_supported".
    if (sizeRead && descriptorRead) {
        fields.SupportLevel = "full";
        fields.Reason = "ok";
    } else if (sizeRead) {
        fields.SupportLevel = "partial";
        fields.Reason = BuildReasonCode("descriptor", *fields.DescriptorState, fields.DescriptorError);
    } else if (descriptorRead) {
        fields.SupportLevel = "partial";
        fields.Reason = BuildReasonCode("read", fields.ReadState, fields.ReadError);
    } else {
        fields.SupportLevel = "unsupported";
        // With both queries failed the reason names the size error only; the descriptor's code
        // stays in DescriptorError. A busy camera also ends here, with the level "unsupported" and
        // a reason that starts with "unsupported_busy_".
        fields.Reason = BuildReasonCode("unsupported", fields.ReadState, fields.ReadError);
    }
    fields.DescriptorValueLabels = BuildDescriptorValueLabels(spec.PropertyId, fields.DescriptorValues);
    return CameraCapabilityPropertySnapshot(std::move(fields));
}

}  // namespace Lumiqhost::Diagnostics::Features::Identity
