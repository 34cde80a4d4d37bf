#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/JsonCodec.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Json {

// A map with text keys that keeps its insertion order, as the diagnostics JSON
// objects with free keys need it (parameter schemas, property ids per camera
// model). Keys are compared exactly. Setting a key that is already there replaces
// its value and keeps its place. Written as a JSON object with the keys verbatim,
// in order; read from one (a repeated key: the last value wins).
template <class V>
class OrderedMap {
  public:
    using Entry = std::pair<std::string, V>;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries) {
        for (const Entry& entry : entries) {
            Set(entry.first, entry.second);
        }
    }

    void Set(std::string key, V value) {
        for (Entry& entry : entries_) {
            if (entry.first == key) {
                entry.second = std::move(value);
                return;
            }
        }
        entries_.emplace_back(std::move(key), std::move(value));
    }

    const V* Find(std::string_view key) const {
        for (const Entry& entry : entries_) {
            if (entry.first == key) {
                return &entry.second;
            }
        }
        return nullptr;
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    typename std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    typename std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    bool operator==(const OrderedMap&) const = default;

  private:
    std::vector<Entry> entries_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Json

template <class V>
struct Lumiq::Json::JsonCodec<Lumiqhost::Diagnostics::Contracts::Json::OrderedMap<V>> {
    using Map = Lumiqhost::Diagnostics::Contracts::Json::OrderedMap<V>;
    static std::string_view TypeName() { return "Dictionary"; }
    static void Read(const JsonValue& value, Map& out, JsonReadContext& context) {
        if (!value.IsObject()) {
            context.FailConversion(value, TypeName());
        }
        out = Map{};
        for (const JsonMember& member : value.Members()) {
            context.PushKey(member.Name());
            V v{};
            JsonCodec<V>::Read(member.Value(), v, context);
            context.Pop();
            out.Set(member.Name(), std::move(v));
        }
    }
    static void Write(JsonWriter& writer, const Map& value, const JsonCodecOptions& options) {
        writer.StartObject();
        for (const auto& [key, v] : value) {
            writer.Key(key);
            JsonCodec<V>::Write(writer, v, options);
        }
        writer.EndObject();
    }
    static bool IsAbsent(const Map&) { return false; }
    static void AppendText(std::string& out, const Map& value) {
        out += '{';
        bool first = true;
        for (const auto& [key, v] : value) {
            out += first ? " " : ", ";
            first = false;
            out += key;
            out += " = ";
            JsonCodec<V>::AppendText(out, v);
        }
        out += first ? "}" : " }";
    }
};
