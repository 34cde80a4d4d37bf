#include "protocol/json/PropertyDescriptionJsonConverter.hpp"

#include <cstddef>
#include <vector>

#include <fmt/format.h>

namespace LumiqServerApi::Json {

namespace {

using Lumiq::Json::JsonKind;
using Lumiq::Json::JsonValue;

enum class TokenKind { StartArray, EndArray, StartObject, EndObject, PropertyName, Scalar };

struct Token {
    TokenKind kind;
    const JsonValue* value;  // the value the token belongs to (for positions)
};

// The value as the token sequence a streaming reader would deliver.
void Flatten(const JsonValue& value, std::vector<Token>& tokens) {
    switch (value.Kind()) {
        case JsonKind::Array:
            tokens.push_back({TokenKind::StartArray, &value});
            for (const JsonValue& item : value.Items()) {
                Flatten(item, tokens);
            }
            tokens.push_back({TokenKind::EndArray, &value});
            return;
        case JsonKind::Object:
            tokens.push_back({TokenKind::StartObject, &value});
            for (const auto& member : value.Members()) {
                tokens.push_back({TokenKind::PropertyName, &member.Value()});
                Flatten(member.Value(), tokens);
            }
            tokens.push_back({TokenKind::EndObject, &value});
            return;
        default:
            tokens.push_back({TokenKind::Scalar, &value});
            return;
    }
}

[[noreturn]] void FailReadTooMuch(const JsonValue& at, Lumiq::Json::JsonReadContext& context) {
    // The codec's own check after a converter.
    context.FailAt(fmt::format("The converter '{}' read too much or not enough.",
                               PropertyDescriptionJsonConverter::TypeName()),
                   at);
}

}  // namespace

void PropertyDescriptionJsonConverter::Read(const JsonValue& value, Value& out,
                                            Lumiq::Json::JsonReadContext& context) {
    if (value.IsNull()) {
        out.reset();
        return;
    }
    if (!value.IsArray()) {
        context.Fail("Expected StartArray token for PropertyDescription deserialization", value);
    }
    std::vector<Token> tokens;
    Flatten(value, tokens);

    auto list = std::make_shared<Common::PropertyDescription>();
    std::size_t i = 0;
    for (std::size_t pairIndex = 0;; ++pairIndex) {
        ++i;
        if (tokens[i].kind == TokenKind::EndArray) {
            break;
        }
        if (tokens[i].kind != TokenKind::StartArray) {
            context.Fail("Expected StartArray token for tuple item deserialization", *tokens[i].value);
        }
        context.PushIndex(pairIndex);
        Common::PropertyDescriptionPair pair;

        ++i;
        context.PushIndex(0);
        std::optional<std::uint64_t> number;
        if (tokens[i].kind == TokenKind::Scalar) {
            number = tokens[i].value->TryGetUInt64();
        }
        if (!number) {
            context.FailConversion(*tokens[i].value, "UInt64");
        }
        pair.IntegralValue = *number;
        context.Pop();

        ++i;
        context.PushIndex(1);
        if (tokens[i].kind == TokenKind::Scalar && tokens[i].value->IsString()) {
            pair.StringValue = tokens[i].value->GetString();
        } else if (tokens[i].kind == TokenKind::Scalar && tokens[i].value->IsNull()) {
            pair.StringValue = std::string();
        } else {
            context.FailConversion(*tokens[i].value, "String");
        }
        context.Pop();
        context.Pop();

        ++i;  // onto the end of the pair (or, for a longer pair, its third element)
        list->push_back(std::move(pair));
    }
    if (i != tokens.size() - 1) {
        FailReadTooMuch(value, context);
    }
    out = std::move(list);
}

void PropertyDescriptionJsonConverter::Write(Lumiq::Json::JsonWriter& writer, const Value& value,
                                             const Lumiq::Json::JsonCodecOptions&) {
    if (!value) {
        writer.Null();
        return;
    }
    writer.StartArray();
    for (const Common::PropertyDescriptionPair& pair : *value) {
        writer.StartArray();
        writer.UInt64(pair.IntegralValue);
        if (pair.StringValue) {
            writer.String(*pair.StringValue);
        } else {
            writer.Null();
        }
        writer.EndArray();
    }
    writer.EndArray();
}

void PropertyDescriptionJsonConverter::AppendText(std::string& out, const Value& value) {
    if (!value) {
        return;
    }
    out += '[';
    for (std::size_t i = 0; i < value->size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        const auto& pair = (*value)[i];
        out += '(';
        out += std::to_string(pair.IntegralValue);
        out += ", ";
        out += pair.StringValue.value_or("");
        out += ')';
    }
    out += ']';
}

}  // namespace LumiqServerApi::Json
