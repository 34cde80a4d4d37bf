/*
 * Turns an SDK data type into text, with the member's spelling where TryGetName knows it and the
 * decimal number otherwise, so that a value outside the list still leaves a usable trace.
 */
#include "camera/Canon/Operations/Impl/EdsDataTypeNames.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace Lumiqhost::Canon::Operations::Impl {

using EDSDKLib::EdsDataType;

namespace {

std::optional<std::string_view> TryGetName(EdsDataType dataType) {
    switch (dataType) {
// Builds the case label and the text from one token, so the two cannot drift apart: Int32 becomes
// `case EdsDataType::Int32: return "Int32";`. A new member needs one more line in this list, and
// until then it prints as a number.
#define LUMIQ_EDS_DATA_TYPE(member) \
    case EdsDataType::member:       \
        return #member;
        LUMIQ_EDS_DATA_TYPE(Unknown)
        LUMIQ_EDS_DATA_TYPE(Bool)
        LUMIQ_EDS_DATA_TYPE(String)
        LUMIQ_EDS_DATA_TYPE(Int8)
        LUMIQ_EDS_DATA_TYPE(Int16)
        LUMIQ_EDS_DATA_TYPE(UInt8)
        LUMIQ_EDS_DATA_TYPE(UInt16)
        LUMIQ_EDS_DATA_TYPE(Int32)
        LUMIQ_EDS_DATA_TYPE(UInt32)
        LUMIQ_EDS_DATA_TYPE(Int64)
        LUMIQ_EDS_DATA_TYPE(UInt64)
        LUMIQ_EDS_DATA_TYPE(Float)
        LUMIQ_EDS_DATA_TYPE(Double)
        LUMIQ_EDS_DATA_TYPE(ByteBlock)
        LUMIQ_EDS_DATA_TYPE(Rational)
        LUMIQ_EDS_DATA_TYPE(Point)
        LUMIQ_EDS_DATA_TYPE(Rect)
        LUMIQ_EDS_DATA_TYPE(Time)
        LUMIQ_EDS_DATA_TYPE(Bool_Array)
        LUMIQ_EDS_DATA_TYPE(Int8_Array)
        LUMIQ_EDS_DATA_TYPE(Int16_Array)
        LUMIQ_EDS_DATA_TYPE(Int32_Array)
        LUMIQ_EDS_DATA_TYPE(UInt8_Array)
        LUMIQ_EDS_DATA_TYPE(UInt16_Array)
        LUMIQ_EDS_DATA_TYPE(UInt32_Array)
        LUMIQ_EDS_DATA_TYPE(Rational_Array)
        LUMIQ_EDS_DATA_TYPE(FocusInfo)
        LUMIQ_EDS_DATA_TYPE(PictureStyleDesc)
#undef LUMIQ_EDS_DATA_TYPE
    }
    // Reached by a value that matches no case, which an enum can hold after a cast from a raw
    // number.
    return std::nullopt;
}

}  // namespace

std::string EdsDataTypeNames::ToName(EdsDataType dataType) {
    if (const auto name = TryGetName(dataType)) {
        return std::string(*name);
    }
    return std::to_string(static_cast<std::uint32_t>(dataType));
}

}  // namespace Lumiqhost::Canon::Operations::Impl
