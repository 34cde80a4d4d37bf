#include "protocol/json/LumiqJsonContext.hpp"

#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "protocol/notification/CameraRemovedNotification.hpp"
#include "protocol/request/CamServerVersionRequest.hpp"
#include "protocol/request/CloseCmdRequest.hpp"
#include "protocol/request/EchoCmdRequest.hpp"
#include "protocol/request/InfoCmdRequest.hpp"
#include "protocol/request/LvCloseRequest.hpp"
#include "protocol/request/LvOpenRequest.hpp"
#include "protocol/request/LvPictureRequest.hpp"
#include "protocol/request/NotificationsCmdRequest.hpp"
#include "protocol/request/OpenCmdRequest.hpp"
#include "protocol/request/PowerZoomDriveRequest.hpp"
#include "protocol/request/PowerZoomIsEnabledRequest.hpp"
#include "protocol/request/PowerZoomPositionRequest.hpp"
#include "protocol/request/PropertyDescRequest.hpp"
#include "protocol/request/PropertyGetRequest.hpp"
#include "protocol/request/PropertySetRequest.hpp"
#include "protocol/request/QuitCmdRequest.hpp"
#include "protocol/request/RescanCmdRequest.hpp"
#include "protocol/request/SetFocusRequest.hpp"
#include "protocol/request/SetLvFocusRequest.hpp"
#include "protocol/request/SetLvPositionRequest.hpp"
#include "protocol/request/SetupUnhandledDirPathRequest.hpp"
#include "protocol/request/StartCmdRequest.hpp"
#include "protocol/request/StopCmdRequest.hpp"
#include "protocol/request/TakeCmdRequest.hpp"
#include "protocol/request/VolumeFormatRequest.hpp"
#include "protocol/request/VolumeListRequest.hpp"
#include "protocol/response/CamServerVersionResponse.hpp"
#include "protocol/response/CloseCmdResponse.hpp"
#include "protocol/response/EchoCmdResponse.hpp"
#include "protocol/response/ErrorMessageResponse.hpp"
#include "protocol/response/InfoCmdResponse.hpp"
#include "protocol/response/LvCloseResponse.hpp"
#include "protocol/response/LvOpenResponse.hpp"
#include "protocol/response/LvPictureResponse.hpp"
#include "protocol/response/NotificationsCmdResponse.hpp"
#include "protocol/response/OpenCmdResponse.hpp"
#include "protocol/response/PowerZoomDriveResponse.hpp"
#include "protocol/response/PowerZoomIsEnabledResponse.hpp"
#include "protocol/response/PowerZoomPositionResponse.hpp"
#include "protocol/response/PropertyDescResponse.hpp"
#include "protocol/response/PropertyGetResponse.hpp"
#include "protocol/response/PropertySetResponse.hpp"
#include "protocol/response/QuitCmdResponse.hpp"
#include "protocol/response/RescanCmdResponse.hpp"
#include "protocol/response/SetResponse.hpp"
#include "protocol/response/SetupUnhandledDirPathResponse.hpp"
#include "protocol/response/StartCmdResponse.hpp"
#include "protocol/response/StopCmdResponse.hpp"
#include "protocol/response/TakeCmdResponse.hpp"
#include "protocol/response/VolumeFormatResponse.hpp"
#include "protocol/response/VolumeListResponse.hpp"

namespace LumiqServerApi::Json {

namespace {

using WriteFunction = void (*)(Lumiq::Json::JsonWriter&, const Abstraction::IMessage&,
                               const Lumiq::Json::JsonCodecOptions&);

struct MessageEntry {
    WriteFunction write;
    LumiqJsonContext::MessageTypeName name;
};

template <class T>
std::pair<const std::type_index, MessageEntry> Entry() {
    return {std::type_index(typeid(T)),
            MessageEntry{[](Lumiq::Json::JsonWriter& writer, const Abstraction::IMessage& message,
                            const Lumiq::Json::JsonCodecOptions& options) {
                             Lumiq::Json::JsonCodec<T>::Write(writer, static_cast<const T&>(message),
                                                              options);
                         },
                         {T::kFullName, T::kShortName}}};
}

// Every message type of the codec, by its dynamic type.
const std::unordered_map<std::type_index, MessageEntry>& MessageTypes() {
    static const std::unordered_map<std::type_index, MessageEntry> writers{
        Entry<Request::EchoCmdRequest>(),
        Entry<Response::EchoCmdResponse>(),
        Entry<Response::ErrorMessageResponse>(),
        Entry<Request::RescanCmdRequest>(),
        Entry<Response::RescanCmdResponse>(),
        Entry<Request::InfoCmdRequest>(),
        Entry<Response::InfoCmdResponse>(),
        Entry<Request::CamServerVersionRequest>(),
        Entry<Request::StartCmdRequest>(),
        Entry<Request::StopCmdRequest>(),
        Entry<Request::QuitCmdRequest>(),
        Entry<Response::CamServerVersionResponse>(),
        Entry<Response::StartCmdResponse>(),
        Entry<Response::StopCmdResponse>(),
        Entry<Response::QuitCmdResponse>(),
        Entry<Request::OpenCmdRequest>(),
        Entry<Response::OpenCmdResponse>(),
        Entry<Request::CloseCmdRequest>(),
        Entry<Response::CloseCmdResponse>(),
        Entry<Request::LvOpenRequest>(),
        Entry<Response::LvOpenResponse>(),
        Entry<Request::LvCloseRequest>(),
        Entry<Response::LvCloseResponse>(),
        Entry<Request::TakeCmdRequest>(),
        Entry<Request::LvPictureRequest>(),
        Entry<Request::SetupUnhandledDirPathRequest>(),
        Entry<Response::TakeCmdResponse>(),
        Entry<Response::LvPictureResponse>(),
        Entry<Response::SetupUnhandledDirPathResponse>(),
        Entry<Request::PropertyGetRequest>(),
        Entry<Request::PropertySetRequest>(),
        Entry<Request::PropertyDescRequest>(),
        Entry<Response::PropertyGetResponse>(),
        Entry<Response::PropertySetResponse>(),
        Entry<Response::PropertyDescResponse>(),
        Entry<Request::SetFocusRequest>(),
        Entry<Request::SetLvFocusRequest>(),
        Entry<Request::SetLvPositionRequest>(),
        Entry<Response::SetResponse>(),
        Entry<Request::PowerZoomDriveRequest>(),
        Entry<Response::PowerZoomDriveResponse>(),
        Entry<Request::PowerZoomIsEnabledRequest>(),
        Entry<Response::PowerZoomIsEnabledResponse>(),
        Entry<Request::PowerZoomPositionRequest>(),
        Entry<Response::PowerZoomPositionResponse>(),
        Entry<Request::VolumeListRequest>(),
        Entry<Response::VolumeListResponse>(),
        Entry<Request::VolumeFormatRequest>(),
        Entry<Response::VolumeFormatResponse>(),
        Entry<Request::NotificationsCmdRequest>(),
        Entry<Response::NotificationsCmdResponse>(),
        Entry<Notification::CameraRemovedNotification>(),
    };
    return writers;
}

// The types this thread looked up last. A thread handles the same few types again and again (a
// request, its response, a notification); comparing the address of a type's type_info spares
// hashing the type's name.
struct RecentMessageTypes {
    static constexpr std::size_t kSize = 4;
    const std::type_info* types[kSize] = {};
    const MessageEntry* entries[kSize] = {};
    std::size_t next = 0;
};

// The entry of the message's own type, or nullptr.
const MessageEntry* FindEntry(const Abstraction::IMessage& message) {
    thread_local RecentMessageTypes recent;
    const std::type_info& type = typeid(message);
    for (std::size_t i = 0; i < RecentMessageTypes::kSize; ++i) {
        if (recent.types[i] == &type) {
            return recent.entries[i];
        }
    }
    const auto& entries = MessageTypes();
    auto it = entries.find(std::type_index(type));
    const MessageEntry* entry = it == entries.end() ? nullptr : &it->second;
    recent.types[recent.next] = &type;
    recent.entries[recent.next] = entry;
    recent.next = (recent.next + 1) % RecentMessageTypes::kSize;
    return entry;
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
    const MessageEntry* entry = FindEntry(message);
    if (entry == nullptr) {
        throw Lumiq::Json::JsonWriteException(std::string("No JSON type information for ") +
                                              typeid(message).name());
    }
    entry->write(writer, message, options_);
}

const LumiqJsonContext::MessageTypeName* LumiqJsonContext::FindMessageTypeName(
    const Abstraction::IMessage& message) {
    const MessageEntry* entry = FindEntry(message);
    return entry == nullptr ? nullptr : &entry->name;
}

std::string LumiqJsonContext::WriteMessage(const Abstraction::IMessage& message) const {
    Lumiq::Json::JsonWriter writer(options_.write);
    WriteMessage(writer, message);
    return writer.Take();
}

}  // namespace LumiqServerApi::Json
