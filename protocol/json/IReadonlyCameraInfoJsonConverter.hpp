#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/IReadonlyCameraInfo.hpp"
#include "protocol/common/CameraInfo.hpp"
#include "protocol/json/ICameraJsonConverter.hpp"

namespace LumiqServerApi::Json {

// A member or list element declared as IReadonlyCameraInfo travels as the
// CameraInfo object behind it: read into a new CameraInfo, written with
// CameraInfo's table. Null is the absent description. Without converters the value
// is still written from the interface's nine members but cannot be read.
struct IReadonlyCameraInfoJsonConverter {
    using Value = std::shared_ptr<const Abstraction::IReadonlyCameraInfo>;

    static std::string_view TypeName() { return "LumiqServerApi.Abstraction.IReadonlyCameraInfo"; }
    static void Read(const Lumiq::Json::JsonValue& value, Value& out, Lumiq::Json::JsonReadContext& context);
    static void Write(Lumiq::Json::JsonWriter& writer, const Value& value,
                      const Lumiq::Json::JsonCodecOptions& options);
    static bool IsAbsent(const Value& value) { return !value; }
    static void AppendText(std::string& out, const Value& value);
};

}  // namespace LumiqServerApi::Json

template <>
struct Lumiq::Json::JsonCodec<std::shared_ptr<const LumiqServerApi::Abstraction::IReadonlyCameraInfo>>
    : LumiqServerApi::Json::IReadonlyCameraInfoJsonConverter {};
