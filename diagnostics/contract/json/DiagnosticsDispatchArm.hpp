#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>

#include "base/json/JsonCodec.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Json {

// One arm of an interface converter's write dispatch: the exact run-time type it
// takes and how a value of that type is written and shown as text.
template <class Interface>
struct DiagnosticsDispatchArm {
    const std::type_info* type;
    void (*write)(Lumiq::Json::JsonWriter&, const Interface&, const Lumiq::Json::JsonCodecOptions&);
    void (*text)(std::string&, const Interface&);
};

template <class Interface, class Record>
DiagnosticsDispatchArm<Interface> MakeDispatchArm() {
    return DiagnosticsDispatchArm<Interface>{
        &typeid(Record),
        [](Lumiq::Json::JsonWriter& writer, const Interface& value,
           const Lumiq::Json::JsonCodecOptions& options) {
            Lumiq::Json::JsonCodec<Record>::Write(writer, static_cast<const Record&>(value), options);
        },
        [](std::string& out, const Interface& value) {
            Lumiq::Json::JsonCodec<Record>::AppendText(out, static_cast<const Record&>(value));
        },
    };
}

// The unqualified name of a type ("PingResult" for any namespace), without
// template arguments' namespaces being mistaken for its own.
std::string ShortTypeName(const std::type_info& type);

// An interface converter's dispatch over its arms, in listed order: the first arm whose
// type is the value's exact run-time type wins. `converterName` and `interfaceName`
// only go into the failure texts.
template <class Interface>
class DiagnosticsDispatch {
  public:
    DiagnosticsDispatch(std::span<const DiagnosticsDispatchArm<Interface>> arms,
                        std::string_view converterName, std::string_view interfaceName)
        : arms_(arms), converterName_(converterName), interfaceName_(interfaceName) {}

    // Throws Lumiq::Json::JsonWriteException for a type without an arm.
    void Write(Lumiq::Json::JsonWriter& writer, const Interface& value,
               const Lumiq::Json::JsonCodecOptions& options) const {
        const DiagnosticsDispatchArm<Interface>* arm = Find(value);
        if (arm == nullptr) {
            throw Lumiq::Json::JsonWriteException(
                "No JsonTypeInfo dispatch registered for " + ShortTypeName(typeid(value)) +
                ". Add a switch arm in " + std::string(converterName_) +
                " and a [JsonSerializable] entry in DiagnosticsJsonContext.");
        }
        arm->write(writer, value, options);
    }

    [[noreturn]] void Read(const Lumiq::Json::JsonValue& value, Lumiq::Json::JsonReadContext& context) const {
        context.Fail("Deserialization of " + std::string(interfaceName_) + " is not supported.", value);
    }

    // The record's text form, or the type's short name when it has no arm.
    void AppendText(std::string& out, const Interface& value) const {
        if (const DiagnosticsDispatchArm<Interface>* arm = Find(value)) {
            arm->text(out, value);
        } else {
            out += ShortTypeName(typeid(value));
        }
    }

  private:
    const DiagnosticsDispatchArm<Interface>* Find(const Interface& value) const {
        for (const DiagnosticsDispatchArm<Interface>& arm : arms_) {
            if (*arm.type == typeid(value)) {
                return &arm;
            }
        }
        return nullptr;
    }

    std::span<const DiagnosticsDispatchArm<Interface>> arms_;
    std::string_view converterName_;
    std::string_view interfaceName_;
};

// The codec of a member declared as a shared pointer to an interface: null both ways
// without reaching the converter, any other value through it.
template <class Interface, class Converter>
struct DiagnosticsInterfaceCodec {
    using Value = std::shared_ptr<const Interface>;
    static void Read(const Lumiq::Json::JsonValue& value, Value& out, Lumiq::Json::JsonReadContext& context) {
        if (value.IsNull()) {
            out.reset();
            return;
        }
        Converter::Read(value, context);
    }
    static void Write(Lumiq::Json::JsonWriter& writer, const Value& value,
                      const Lumiq::Json::JsonCodecOptions& options) {
        if (!value) {
            writer.Null();
        } else {
            Converter::Write(writer, *value, options);
        }
    }
    static bool IsAbsent(const Value& value) { return !value; }
    static void AppendText(std::string& out, const Value& value) {
        if (value) {
            Converter::AppendText(out, *value);
        }
    }
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Json
