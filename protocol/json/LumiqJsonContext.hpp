#pragma once

#include <string>
#include <string_view>

#include "base/json/JsonSchema.hpp"
#include "protocol/abstraction/IMessage.hpp"

namespace LumiqServerApi::Json {

// The JSON codec of the wire messages. Every type carries its member table
// (Type::JsonSchema()); an instance adds the options. Default() is the one shared
// instance of the socket: keys matched without regard to letter case, the
// converters on, compact output, strict JSON (no comments or trailing commas,
// depth 64). Instances are immutable; any number of threads may read and write
// through one at the same time.
class LumiqJsonContext {
  public:
    static const LumiqJsonContext& Default();
    // The console's printing instance: exact keys, no converters, indented output.
    static LumiqJsonContext IndentedWithoutConverters();

    explicit LumiqJsonContext(Lumiq::Json::JsonCodecOptions options) : options_(std::move(options)) {}

    const Lumiq::Json::JsonCodecOptions& Options() const { return options_; }

    // Reads a V (for an object type, std::shared_ptr<T>: null reads as nullptr)
    // from JSON text; throws Lumiq::Json::JsonReadException. `Codec` replaces V's
    // own codec where a member declares a converter.
    template <class V, class Codec = Lumiq::Json::JsonCodec<V>>
    V Read(std::string_view text) const {
        Lumiq::Json::JsonValue value = Lumiq::Json::ParseJson(text, options_.read);
        return Read<V, Codec>(value, text);
    }

    // As above, from a value already parsed out of `sourceText` (for positions).
    template <class V, class Codec = Lumiq::Json::JsonCodec<V>>
    V Read(const Lumiq::Json::JsonValue& value, std::string_view sourceText = {}) const {
        Lumiq::Json::JsonReadContext context(options_, sourceText);
        V out{};
        Codec::Read(value, out, context);
        return out;
    }

    template <class V, class Codec = Lumiq::Json::JsonCodec<V>>
    void Write(Lumiq::Json::JsonWriter& writer, const V& value) const {
        Codec::Write(writer, value, options_);
    }

    template <class V, class Codec = Lumiq::Json::JsonCodec<V>>
    std::string Write(const V& value) const {
        Lumiq::Json::JsonWriter writer(options_.write);
        Codec::Write(writer, value, options_);
        return writer.Take();
    }

    // Writes a message given through its interface, by its own type's table.
    // Throws Lumiq::Json::JsonWriteException for a type this codec does not know.
    std::string WriteMessage(const Abstraction::IMessage& message) const;
    void WriteMessage(Lumiq::Json::JsonWriter& writer, const Abstraction::IMessage& message) const;

    // The qualified ("LumiqServerApi.Request.TakeCmdRequest") and short ("TakeCmdRequest") names of a
    // message's own type; every message type has them as kFullName and kShortName.
    struct MessageTypeName {
        std::string_view fullName;
        std::string_view shortName;
    };
    // The names of the message's own type, or nullptr for a type this codec does not know (one it
    // cannot write).
    static const MessageTypeName* FindMessageTypeName(const Abstraction::IMessage& message);

  private:
    Lumiq::Json::JsonCodecOptions options_;
};

}  // namespace LumiqServerApi::Json
