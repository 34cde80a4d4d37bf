#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/response/IVolumeInfo.hpp"
#include "protocol/response/VolumeInfo.hpp"

namespace LumiqServerApi::Json {

// A member or list element declared as IVolumeInfo travels as a VolumeInfo
// object. Reading makes a new VolumeInfo; null is the absent volume. Writing with
// converters accepts exactly a VolumeInfo and throws Lumiq::Json::JsonWriteException
// for any other implementation (convert the camera layer's records first). Without
// converters any implementation is written from the interface's three members, and
// nothing can be read.
struct IVolumeInfoJsonConverter {
    using Value = std::shared_ptr<const Abstraction::Response::IVolumeInfo>;

    static std::string_view TypeName() { return "LumiqServerApi.Abstraction.Response.IVolumeInfo"; }
    static void Read(const Lumiq::Json::JsonValue& value, Value& out, Lumiq::Json::JsonReadContext& context);
    static void Write(Lumiq::Json::JsonWriter& writer, const Value& value,
                      const Lumiq::Json::JsonCodecOptions& options);
    static bool IsAbsent(const Value& value) { return !value; }
    // A plain class has no text form of its own: its qualified type name.
    static void AppendText(std::string& out, const Value& value);
};

}  // namespace LumiqServerApi::Json

template <>
struct Lumiq::Json::JsonCodec<std::shared_ptr<const LumiqServerApi::Abstraction::Response::IVolumeInfo>>
    : LumiqServerApi::Json::IVolumeInfoJsonConverter {};
