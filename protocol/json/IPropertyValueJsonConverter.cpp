#include "protocol/json/IPropertyValueJsonConverter.hpp"

namespace LumiqServerApi::Json {

namespace {

Common::PropertyValue::Fields FieldsOf(const Abstraction::IPropertyValue& value) {
    if (const auto* own = dynamic_cast<const Common::PropertyValue*>(&value)) {
        return own->AllFields();
    }
    return {value.ValueInt(), value.ValueStr(), value.IsValueIntSet(), value.IsValueStrSet()};
}

}  // namespace

void IPropertyValueJsonConverter::Read(const Lumiq::Json::JsonValue& value, Value& out,
                                       Lumiq::Json::JsonReadContext& context) {
    if (value.IsNull()) {
        out.reset();
        return;
    }
    if (!context.Options().useConverters) {
        context.Fail(
            "Deserialization of interface type LumiqServerApi.Abstraction.IPropertyValue is not supported.",
            value);
    }
    Common::PropertyValue::Fields fields;
    Common::PropertyValue::JsonSchema().Read(value, fields, context);
    out = std::make_shared<const Common::PropertyValue>(std::move(fields));
}

void IPropertyValueJsonConverter::Write(Lumiq::Json::JsonWriter& writer, const Value& value,
                                        const Lumiq::Json::JsonCodecOptions& options) {
    if (!value) {
        writer.Null();
        return;
    }
    Common::PropertyValue::JsonSchema().Write(writer, FieldsOf(*value), options);
}

void IPropertyValueJsonConverter::AppendText(std::string& out, const Value& value) {
    if (value) {
        Common::PropertyValue::JsonSchema().AppendText(out, FieldsOf(*value));
    }
}

}  // namespace LumiqServerApi::Json
