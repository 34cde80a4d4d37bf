#include "protocol/json/LumiqJsonContext.hpp"

#include <typeindex>
#include <unordered_map>

#include "protocol/request/EchoCmdRequest.hpp"
#include "protocol/response/EchoCmdResponse.hpp"
#include "protocol/response/ErrorMessageResponse.hpp"

namespace LumiqServerApi::Json {

namespace {

using WriteFunction = void (*)(Lumiq::Json::JsonWriter&, const Abstraction::IMessage&,
                               const Lumiq::Json::JsonCodecOptions&);

template <class T>
std::pair<const std::type_index, WriteFunction> Entry() {
    return {std::type_index(typeid(T)),
            [](Lumiq::Json::JsonWriter& writer, const Abstraction::IMessage& message,
               const Lumiq::Json::JsonCodecOptions& options) {
                Lumiq::Json::JsonCodec<T>::Write(writer, static_cast<const T&>(message), options);
            }};
}

// Every message type of the codec, by its dynamic type.
const std::unordered_map<std::type_index, WriteFunction>& MessageWriters() {
    static const std::unordered_map<std::type_index, WriteFunction> writers{
        Entry<Request::EchoCmdRequest>(),
        Entry<Response::EchoCmdResponse>(),
        Entry<Response::ErrorMessageResponse>(),
    };
    return writers;
}

}  // namespace

const LumiqJsonContext& LumiqJsonContext::Default() {
    static const LumiqJsonContext instance(Lumiq::Json::JsonCodecOptions{});
    return instance;
}

LumiqJsonContext LumiqJsonContext::IndentedWithoutConverters() {
    Lumiq::Json::JsonCodecOptions options;
    options.caseInsensitiveKeys = false;
    options.useConverters = false;
    options.write.indented = true;
    return LumiqJsonContext(options);
}

void LumiqJsonContext::WriteMessage(Lumiq::Json::JsonWriter& writer,
                                    const Abstraction::IMessage& message) const {
    const auto& writers = MessageWriters();
    auto it = writers.find(std::type_index(typeid(message)));
    if (it == writers.end()) {
        throw Lumiq::Json::JsonWriteException(std::string("No JSON type information for ") +
                                              typeid(message).name());
    }
    it->second(writer, message, options_);
}

std::string LumiqJsonContext::WriteMessage(const Abstraction::IMessage& message) const {
    Lumiq::Json::JsonWriter writer(options_.write);
    WriteMessage(writer, message);
    return writer.Take();
}

}  // namespace LumiqServerApi::Json
