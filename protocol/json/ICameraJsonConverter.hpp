#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/ICamera.hpp"
#include "protocol/common/Camera.hpp"

namespace LumiqServerApi::Json {

// A member declared as ICamera travels as the Camera object behind it: read with
// Camera's table into a new Camera, written with Camera's table. Null is the
// absent camera. Without converters the value is still written from the
// interface's three members (same keys, same order) but cannot be read.
struct ICameraJsonConverter {
    using Value = std::shared_ptr<const Abstraction::ICamera>;

    static std::string_view TypeName() { return "LumiqServerApi.Abstraction.ICamera"; }
    static void Read(const Lumiq::Json::JsonValue& value, Value& out, Lumiq::Json::JsonReadContext& context);
    static void Write(Lumiq::Json::JsonWriter& writer, const Value& value,
                      const Lumiq::Json::JsonCodecOptions& options);
    static bool IsAbsent(const Value& value) { return !value; }
    // A plain class has no text form of its own: its qualified type name.
    static void AppendText(std::string& out, const Value& value);
};

}  // namespace LumiqServerApi::Json

template <>
struct Lumiq::Json::JsonCodec<std::shared_ptr<const LumiqServerApi::Abstraction::ICamera>>
    : LumiqServerApi::Json::ICameraJsonConverter {};
