/*
 * Reads and writes single camera properties through EDSDK, choosing the call by the data type that
 * the camera reports. A read or write therefore takes two queued steps: the first fetches size and
 * type, the second moves the data, and a failure of the first ends the operation. Inside a step
 * the context collects a growing trace text, the error code and, for reads, the data, while the
 * returned bool tells success from failure. The helpers that end a step fill the context and
 * return false, so a step can return their result directly. Property names serve logs and traces
 * only; the numeric id selects the property.
 */
#include "camera/Canon/Operations/Impl/CanonInternalPropertyOperation.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text/AsciiWhiteSpace.hpp"
#include "base/text/Utf8.hpp"
#include "camera/Canon/Operations/Impl/EdsDataTypeNames.hpp"
#include "camera/Canon/Operations/Impl/PropertySizeStep.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

using EDSDKLib::EdsDataType;
using EDSDKLib::EDSDK;
using EDSDKLib::Utils::ErrorMapping;
using Lumiq::Coord::CancellationToken;
using LumiqServerApi::Common::PropertyValue;
using Results::PropertySizeInfo;

namespace {

// The width of the value handed over for an integer property; a larger size reported by the camera
// is cut down to it before a write.
constexpr std::int32_t kSizeOfUint = 4;
// Length that a text of EDS_MAX_NAME bytes or more is cut to. It must stay below that limit, or
// the resize in SetText could lengthen a text instead of cutting it.
constexpr std::size_t kLongestTextWritten = 255;
// Held in 64 bits, so that the comparison with a 64-bit ValueInt needs no conversion that could
// lose bits.
constexpr std::int64_t kUIntMaxValue = std::numeric_limits<std::uint32_t>::max();

// Only these two types take the 32-bit path. Integers of other widths count as unsupported and end
// in RefuseDataType.
bool IsInteger(EdsDataType type) {
    return type == EdsDataType::Int32 || type == EdsDataType::UInt32;
}

// 7-bit ASCII: every character outside it (and every invalid UTF-8 sequence) becomes one "?".
std::vector<std::uint8_t> ToAsciiBytes(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    // Enough for any input: an ASCII byte gives one byte, and a longer sequence gives a single
    // "?".
    bytes.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            bytes.push_back(byte);
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        // Only the length is used, to step over the whole sequence: the two bytes of "é" give one
        // "?", so "Café" with its 5 bytes becomes the 4 bytes "Caf?". The loop relies on a length
        // of at least 1 to move on.
        Lumiq::Text::DecodeUtf8Sequence(text, i, length, codePoint);
        bytes.push_back('?');
        i += length;
    }
    return bytes;
}

// What a queued step needs, held by value: the step may run after the caller has returned, so it
// must not refer to the caller's arguments. The shared pointer keeps the camera item alive until
// then.
struct StepInput {
    std::shared_ptr<State::CameraListItem> camera;
    std::string cameraId;
    std::uint32_t propertyId;
    std::string name;
};

StepInput MakeStepInput(const std::shared_ptr<State::CameraListItem>& camera, std::uint32_t propertyId,
                        const std::string& name) {
    // The id is looked up when the step is built, so the log lines show the camera as it was known
    // at queuing time.
    return StepInput{camera, State::CameraListItemExtensions::GetId(*camera), propertyId, name};
}

// Ends a step on an SDK error: the trace gets `trace` and the error's name, the log one Error line of
// `messageTemplate` with (property, camera, error name), the context the code.
bool FailOnSdkError(const StepInput& in, std::uint32_t error, const std::string& trace,
                    std::string_view messageTemplate, CanonOperationContext<>& context,
                    const Lumiq::Log::Logger& logger) {
    const std::string errorName = ErrorMapping::ToErrorName(error);
    // Appended, not assigned: the step must have written its opening text before, and `trace` has
    // to end with its own separator, as in " failed with Error: ".
    context.Message += trace + errorName;
    logger.Error(messageTemplate, in.name, in.cameraId, errorName);
    context.EdsError = error;
    return false;
}

// Ends a step on a data type it cannot read or write, before any data is touched.
bool RefuseDataType(const StepInput& in, const std::string& typeName, std::string_view messageTemplate,
                    CanonOperationContext<>& context, const Lumiq::Log::Logger& logger) {
    // Placeholders are filled by position, and the order differs between the helpers: camera,
    // property and type here, but property, camera and error name in FailOnSdkError. A template
    // cannot be moved from one to the other unchanged.
    logger.Error(messageTemplate, in.cameraId, in.name, typeName);
    context.Message += " unsupported data type: " + typeName;
    // No SDK call returned this code; it is set here so that callers find the refusal in the same
    // field as a real SDK error.
    context.EdsError = EDS_ERR_NOT_SUPPORTED;
    return false;
}

// Ends a write step on a refused value, before anything is written.
bool RefuseValue(const std::string& trace, CanonOperationContext<>& context) {
    // Does not log, unlike the two helpers above: each caller writes its own line first, with the
    // values that led to the refusal.
    context.Message += trace;
    context.EdsError = EDS_ERR_INVALID_PARAMETER;
    return false;
}

}  // namespace

// The factory is used only to create the logger. Queued steps take a copy of that logger and do
// not refer back to this object.
CanonInternalPropertyOperation::CanonInternalPropertyOperation(std::shared_ptr<ICanonOperationQueue> queue,
                                                               const Lumiq::Log::LoggerFactory& loggerFactory)
    : queue_(std::move(queue)), logger_(loggerFactory.CreateLogger(kSourceContext)) {}

// Serves callers directly and is also the first step of every read and write below, which take the
// data type from its result.
CanonOperationResult<PropertySizeInfo> CanonInternalPropertyOperation::GetPropertySizeInternalAsync(
    const std::shared_ptr<State::CameraListItem>& camera, std::uint32_t propertyId, const std::string& name,
    const CancellationToken& token) {
    return queue_->ExecuteOperationAsync<PropertySizeInfo>(
        [in = MakeStepInput(camera, propertyId, name), logger = logger_](auto& context) {
            // The generic context parameter lets the lambda accept the context that carries a
            // PropertySizeInfo; the shared step works on it and decides the outcome.
            return PropertySizeStep::Run(context, *in.camera, in.cameraId, in.propertyId, in.name, logger);
        },
        token, "GetPropertySizeInternalAsync");
}

// A single step with no size query before it, since the description has a fixed structure whatever
// the data type of the property is.
CanonOperationResult<EDSDKLib::EdsPropertyDesc> CanonInternalPropertyOperation::GetPropertyDescInternalAsync(
    const std::shared_ptr<State::CameraListItem>& camera, std::uint32_t propertyId, const std::string& name,
    const CancellationToken& token) {
    return queue_->ExecuteOperationAsync<EDSDKLib::EdsPropertyDesc>(
        [in = MakeStepInput(camera, propertyId, name), logger = logger_](auto& context) {
            // Set before the SDK call, so that a success and a failure start with the same text
            // and differ only in what is appended.
            context.Message = "EdsGetPropertyDesc for " + in.name + " on camera " + in.cameraId;
            EDSDKLib::EdsPropertyDesc description;
            const std::uint32_t error =
                EDSDK::EdsGetPropertyDesc(in.camera->CameraReference(), in.propertyId, description);
            if (error != 0) {
                return FailOnSdkError(
                    in, error, " failed with Error: ",
                    "Failed to get property description for {PropertyId} on camera {Camera}. Error: {Error}",
                    context, logger);
            }
            // The description reaches the context only after the call succeeded; on an error the
            // local copy is dropped.
            context.Data = description;
            context.Message += " OK";
            return true;
        },
        token, "GetPropertyDescInternalAsync");
}

// Returns an integer or a text, depending on the type the camera reports, and marks in the value
// which of the two it holds. An unsupported type fails without a data call.
CanonOperationResult<PropertyValue> CanonInternalPropertyOperation::GetPropertyDataInternalAsync(
    const std::shared_ptr<State::CameraListItem>& camera, std::uint32_t propertyId, const std::string& name,
    const CancellationToken& token) {
    const CanonOperationResult<PropertySizeInfo> sizeResult =
        GetPropertySizeInternalAsync(camera, propertyId, name, token);
    if (sizeResult.IsFailure()) {
        // The two results have different data types, so the failure is built anew: message and SDK
        // code are kept, and there is no value.
        return CanonOperationResult<PropertyValue>(false, sizeResult.Message(), sizeResult.EdsError(),
                                                   std::nullopt);
    }
    const PropertySizeInfo sizeInfo = sizeResult.ResultData();
    // A separate queue entry that gets the size information as a copy. The type is not asked for
    // again here.
    return queue_->ExecuteOperationAsync<PropertyValue>(
        [in = MakeStepInput(camera, propertyId, name), sizeInfo, logger = logger_](auto& context) {
            const std::string typeName = EdsDataTypeNames::ToName(sizeInfo.DataType);
            const std::string sizeText = std::to_string(sizeInfo.Size);
            context.Message = "GetPropertyDataInternalAsync(" + in.name + ") on camera " + in.cameraId +
                              " dataType:" + typeName + " dataSize:" + sizeText;
            // Fetched while the step runs, not when it was queued.
            const EDSDKLib::EdsRef reference = in.camera->CameraReference();
            if (IsInteger(sizeInfo.DataType)) {
                // Only reported, in the trace and the log: the read goes on and still fetches a
                // 32-bit value.
                if (sizeInfo.Size > kSizeOfUint) {
                    context.Message +=
                        " WARN dataSize " + sizeText + " > sizeof(uint) " + std::to_string(kSizeOfUint);
                    logger.Error(
                        "Camera: {Camera} Property: {Property} dataSize {DataSize} > sizeof(uint) "
                        "{SizeOfUint}",
                        in.cameraId, in.name, sizeInfo.Size, kSizeOfUint);
                }
                // Both integer types are read into an unsigned variable and then widened, so an
                // Int32 property holding -1 arrives as 4294967295.
                std::uint32_t value = 0;
                const std::uint32_t error = EDSDK::EdsGetPropertyData(reference, in.propertyId, 0, value);
                if (error != 0) {
                    return FailOnSdkError(
                        in, error, " EdsGetPropertyData(" + in.name + ") failed with Error: ",
                        "Failed to get property {PropertyId} on camera {Camera}. Error: {Error}", context,
                        logger);
                }
                context.Data =
                    PropertyValue(PropertyValue::Fields{.ValueInt = static_cast<std::int64_t>(value),
                                                        .ValueStr = std::nullopt,
                                                        .IsValueIntSet = true,
                                                        .IsValueStrSet = std::nullopt});
            } else if (sizeInfo.DataType == EdsDataType::String) {
                // The same kind of notice for texts: an oversized text does not stop the read.
                if (sizeInfo.Size >= EDS_MAX_NAME) {
                    context.Message +=
                        " WARN dataSize " + sizeText + " >= EDS_MAX_NAME " + std::to_string(EDS_MAX_NAME);
                    logger.Error(
                        "Camera: {Camera} Property: {Property} dataSize {DataSize} >= EDS_MAX_NAME {MaxName}",
                        in.cameraId, in.name, sizeInfo.Size, EDS_MAX_NAME);
                }
                std::string text;
                const std::uint32_t error = EDSDK::EdsGetPropertyData(reference, in.propertyId, 0, text);
                if (error != 0) {
                    return FailOnSdkError(
                        in, error, " EdsGetPropertyData(" + in.name + ") (string) failed with Error: ",
                        "Failed to get property {PropertyId} (string) on camera {Camera}. Error: {Error}",
                        context, logger);
                }
                // Trimmed before it is logged and stored, so both show the same text. A text made
                // only of white space comes back empty but still marked as set.
                std::string trimmed(Lumiq::Text::TrimAsciiWhiteSpace(text));
                // Has to come before the value is built, because `trimmed` is moved from there.
                logger.Debug("Property {PropertyId} (string) on camera {Camera} has value: {ValueString}",
                             in.name, in.cameraId, trimmed);
                // The 0 is a filler: the false flag tells readers to ignore it, so they must check
                // IsValueIntSet before using the number.
                context.Data = PropertyValue(PropertyValue::Fields{.ValueInt = 0,
                                                                   .ValueStr = std::move(trimmed),
                                                                   .IsValueIntSet = false,
                                                                   .IsValueStrSet = true});
            } else {
                // Reached for each type other than Int32, UInt32 and String; nothing was read at
                // this point.
                return RefuseDataType(in, typeName,
                                      "Camera: {Camera} Property: {Property} has unsupported data type: "
                                      "{DataType}. Implement Get for this type.",
                                      context, logger);
            }
            // Only the two supported branches get here, since failures have returned already.
            context.Message += " OK";
            logger.Debug("Camera: {Camera} Property: {Property} GetPropertyDataInternalAsync() OK",
                         in.cameraId, in.name);
            return true;
        },
        token, "GetPropertyDataInternalAsync");
}

namespace {

// The value to write, copied so that the queued step owns it.
struct ValueToWrite {
    // Value and flag are separate on purpose of the checks below: a flag without its value is
    // refused, and so is a value without its flag. A flag the caller left empty was turned into
    // false on the way in.
    std::optional<std::int64_t> valueInt;
    std::optional<std::string> valueStr;
    bool isValueIntSet;
    bool isValueStrSet;
};

// Checks the flag, the presence of the value and its range, in that order, before the SDK is
// called, so a refused value leaves the property unchanged. Range limits depend on the type the
// camera reported.
bool SetInteger(const StepInput& in, const PropertySizeInfo& sizeInfo, const ValueToWrite& value,
                CanonOperationContext<>& context, const Lumiq::Log::Logger& logger) {
    const std::string onCamera = " for " + in.name + " on camera " + in.cameraId;
    if (!value.isValueIntSet) {
        logger.Error("No value to set for property {PropertyId} on camera {Camera}", in.name, in.cameraId);
        return RefuseValue(" no IsValueIntSet" + onCamera, context);
    }
    if (!value.valueInt.has_value()) {
        logger.Error("ValueInt is not set for property {PropertyId} on camera {Camera}", in.name,
                     in.cameraId);
        return RefuseValue(" ValueInt is not set" + onCamera, context);
    }
    const std::int64_t valueInt = *value.valueInt;
    // 4294967295 still passes; 4294967296 is refused, because the narrowing below would keep only
    // its low 32 bits and write 0.
    if (sizeInfo.DataType == EdsDataType::UInt32 && valueInt > kUIntMaxValue) {
        logger.Error(
            "ValueInt {ValueInt} > uint.MaxValue {MaxValue} for property {PropertyId} on camera {Camera}",
            valueInt, kUIntMaxValue, in.name, in.cameraId);
        return RefuseValue(" ValueInt " + std::to_string(valueInt) + " > uint.MaxValue " +
                               std::to_string(kUIntMaxValue) + onCamera,
                           context);
    }
    // The full signed range passes, from -2147483648 to 2147483647. One more, 2147483648, would
    // have the same 32 bits as -2147483648 and so change its sign.
    if (sizeInfo.DataType == EdsDataType::Int32 && (valueInt < std::numeric_limits<std::int32_t>::min() ||
                                                    valueInt > std::numeric_limits<std::int32_t>::max())) {
        logger.Error(
            "ValueInt {ValueInt} is out of range for Int32 for property {PropertyId} on camera {Camera}",
            valueInt, in.name, in.cameraId);
        return RefuseValue(" ValueInt " + std::to_string(valueInt) + " is out of range for Int32" + onCamera,
                           context);
    }
    // The reported size is used for the write unless it is too large: 2 stays 2, while 8 becomes 4
    // with a warning, because only 32 bits stand behind the value.
    std::int32_t size = sizeInfo.Size;
    if (size > kSizeOfUint) {
        context.Message += " WARN dataSize " + std::to_string(size) + " > sizeof(uint) " +
                           std::to_string(kSizeOfUint) + " -> clamping";
        logger.Warning(
            "Camera: {Camera} Property: {Property} dataSize {DataSize} > sizeof(uint) {SizeOfUint}",
            in.cameraId, in.name, size, kSizeOfUint);
        size = kSizeOfUint;
    }
    // A negative value travels as its two's complement.
    const auto written = static_cast<std::uint32_t>(static_cast<std::uint64_t>(valueInt));
    const std::uint32_t error =
        EDSDK::EdsSetPropertyData(in.camera->CameraReference(), in.propertyId, 0, size, written);
    if (error != 0) {
        return FailOnSdkError(in, error, " EdsSetPropertyData(" + in.name + ") failed with Error: ",
                              "Failed to set property {PropertyId} on camera {Camera}. Error: {Error}",
                              context, logger);
    }
    // Trace and log show the unsigned form that was sent, so a ValueInt of -1 appears as
    // 4294967295.
    context.Message += " EdsSetPropertyData value:" + std::to_string(written) + " OK";
    logger.Debug("Camera: {Camera} Property: {Property} EdsSetPropertyData OK, value: {ValueInt}",
                 in.cameraId, in.name, written);
    return true;
}

// The counterpart of SetInteger for texts. It takes no size information: the number of bytes
// written follows from the converted text, not from the size the camera reported.
bool SetText(const StepInput& in, const ValueToWrite& value, CanonOperationContext<>& context,
             const Lumiq::Log::Logger& logger) {
    const std::string onCamera = " for " + in.name + " on camera " + in.cameraId;
    if (!value.isValueStrSet) {
        logger.Error("No value to set for property {PropertyId} (string) on camera {Camera}", in.name,
                     in.cameraId);
        return RefuseValue(" no IsValueStrSet" + onCamera, context);
    }
    // Only a missing text is refused. An empty one passes and is written with a size of 0.
    if (!value.valueStr.has_value()) {
        logger.Error("ValueStr is not set for property {PropertyId} (string) on camera {Camera}", in.name,
                     in.cameraId);
        return RefuseValue(" ValueStr is not set" + onCamera, context);
    }
    // Converted before the length check, so the limit counts the bytes that are sent and not the
    // UTF-8 bytes of the input.
    std::vector<std::uint8_t> bytes = ToAsciiBytes(*value.valueStr);
    if (bytes.size() >= static_cast<std::size_t>(EDS_MAX_NAME)) {
        context.Message += " WARN ValueStr length " + std::to_string(bytes.size()) + " >= EDS_MAX_NAME " +
                           std::to_string(EDS_MAX_NAME) + " -> truncating";
        logger.Warning(
            "Camera: {Camera} Property: {Property} ValueStr length {Length} >= EDS_MAX_NAME {MaxName}",
            in.cameraId, in.name, bytes.size(), EDS_MAX_NAME);
        // With EDS_MAX_NAME at 256, a text of 300 bytes is cut to 255, and one of 255 is left
        // alone. After the conversion each character is a single byte, so the cut cannot split
        // one.
        bytes.resize(kLongestTextWritten);
    }
    // The size is the plain byte count; no terminating zero is added to the bytes here.
    const std::uint32_t error = EDSDK::EdsSetPropertyData(in.camera->CameraReference(), in.propertyId, 0,
                                                          static_cast<std::int32_t>(bytes.size()),
                                                          std::span<const std::uint8_t>(bytes));
    if (error != 0) {
        return FailOnSdkError(
            in, error, " EdsSetPropertyData(" + in.name + ") (string) failed with Error: ",
            "Failed to set property {PropertyId} (string) on camera {Camera}. Error: {Error}", context,
            logger);
    }
    // Shows the text as the caller gave it, before characters were replaced by "?" or cut off.
    context.Message += " EdsSetPropertyData (string) value:'" + *value.valueStr + "' OK";
    logger.Debug("Camera: {Camera} Property: {Property} EdsSetPropertyData (string) OK, value: {ValueStr}",
                 in.cameraId, in.name, *value.valueStr);
    return true;
}

}  // namespace

// Asks for the type first, then lets it choose between the integer and the text path. The caller's
// value must match that type: a text given for an integer property is refused for its missing
// integer flag, not converted.
CanonOperationResult<> CanonInternalPropertyOperation::SetPropertyDataInternalAsync(
    const std::shared_ptr<State::CameraListItem>& camera, std::uint32_t propertyId, const std::string& name,
    const LumiqServerApi::Abstraction::IPropertyValue& value, const CancellationToken& token) {
    const CanonOperationResult<PropertySizeInfo> sizeResult =
        GetPropertySizeInternalAsync(camera, propertyId, name, token);
    if (sizeResult.IsFailure()) {
        // Ends before the write is queued and passes on the message and code of the size query.
        return CanonOperationResult<>(false, sizeResult.Message(), sizeResult.EdsError());
    }
    const PropertySizeInfo sizeInfo = sizeResult.ResultData();
    // Read out of the interface now, while the caller's reference is known to be valid; the queued
    // step works on this copy.
    ValueToWrite toWrite{value.ValueInt(), value.ValueStr(), value.IsValueIntSet().value_or(false),
                         value.IsValueStrSet().value_or(false)};
    return queue_->ExecuteOperationAsync(
        [in = MakeStepInput(camera, propertyId, name), sizeInfo, toWrite = std::move(toWrite),
         logger = logger_](CanonOperationContext<>& context) {
            const std::string typeName = EdsDataTypeNames::ToName(sizeInfo.DataType);
            context.Message = "SetPropertyDataInternalAsync(" + in.name + ") on camera " + in.cameraId +
                              " dataType:" + typeName + " dataSize:" + std::to_string(sizeInfo.Size);
            // Reports the outcome of the earlier size query; no new query is made in this step.
            logger.Debug(
                "Camera: {Camera} Property: {Property} EdsGetPropertySize OK, "
                "dataSize: {DataSize}, dataType: {DataType}",
                in.cameraId, in.name, sizeInfo.Size, typeName);
            if (IsInteger(sizeInfo.DataType)) {
                return SetInteger(in, sizeInfo, toWrite, context, logger);
            }
            if (sizeInfo.DataType == EdsDataType::String) {
                return SetText(in, toWrite, context, logger);
            }
            // Reached before any write call, so the property keeps its value.
            return RefuseDataType(in, typeName,
                                  "Camera: {Camera} Property: {Property} has unsupported data type: "
                                  "{DataType}. Implement Set for this type.",
                                  context, logger);
        },
        token, "SetPropertyDataInternalAsync");
}

}  // namespace Lumiqhost::Canon::Operations::Impl
