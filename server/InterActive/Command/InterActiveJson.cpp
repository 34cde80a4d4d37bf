/*
 * Renders camera lists, volume lists, property descriptions and property values as JSON text for
 * the console. All four functions write through one shared context, so their output has the same
 * formatting. Lists and descriptions name their codec explicitly, while a property value leaves
 * that choice to the context.
 */
#include "server/InterActive/Command/InterActiveJson.hpp"

#include "protocol/json/CameraInfoListCodec.hpp"
#include "protocol/json/IPropertyValueJsonConverter.hpp"
#include "protocol/json/LumiqJsonContext.hpp"
#include "protocol/json/PropertyDescriptionJsonConverter.hpp"
#include "protocol/json/VolumeInfoListCodec.hpp"

namespace Lumiqhost::InterActive::Command {

namespace Json = LumiqServerApi::Json;

namespace {

const Json::LumiqJsonContext& Console() {
    // A function-local static is initialized exactly once, even when several threads make the
    // first call together, and does not depend on the initialization order of globals in other
    // source files.
    static const Json::LumiqJsonContext instance = Json::LumiqJsonContext::IndentedWithoutConverters();
    return instance;
}

}  // namespace

std::string InterActiveJson::CameraInfo(
    const std::shared_ptr<const LumiqServerApi::Common::CameraInfoList>& list) {
    return Console()
        .Write<std::shared_ptr<const LumiqServerApi::Common::CameraInfoList>, Json::CameraInfoListCodec>(
            list);
}

std::string InterActiveJson::VolumeList(
    const std::shared_ptr<const LumiqServerApi::Response::VolumeInfoList>& list) {
    return Console()
        .Write<std::shared_ptr<const LumiqServerApi::Response::VolumeInfoList>, Json::VolumeInfoListCodec>(
            list);
}

std::string InterActiveJson::PropertyDescription(
    const std::shared_ptr<const LumiqServerApi::Common::PropertyDescription>& description) {
    return Console()
        .Write<std::shared_ptr<const LumiqServerApi::Common::PropertyDescription>,
               Json::PropertyDescriptionJsonConverter>(description);
}

std::string InterActiveJson::PropertyValue(
    const std::shared_ptr<const LumiqServerApi::Abstraction::IPropertyValue>& value) {
    // Write deduces its type from the argument here, which is the pointer to the IPropertyValue
    // interface and not to the concrete value type.
    return Console().Write(value);
}

}  // namespace Lumiqhost::InterActive::Command
