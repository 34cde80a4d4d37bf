#pragma once

#include <string>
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

}  // namespace Lumiqhost::Diagnostics::Contracts::Json
