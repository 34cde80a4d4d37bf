#pragma once

#include <memory>
#include <string>

#include "protocol/abstraction/IPropertyValue.hpp"
#include "protocol/common/CameraInfoList.hpp"
#include "protocol/common/PropertyDescription.hpp"
#include "protocol/response/VolumeInfoList.hpp"

namespace Lumiqhost::InterActive::Command {

// The results the console prints, as indented JSON of the wire codec's tables: exact keys, no converters
// but the property-description pairs' own (LumiqJsonContext::IndentedWithoutConverters, made on first
// use). Any thread.
struct InterActiveJson {
    static std::string CameraInfo(const std::shared_ptr<const LumiqServerApi::Common::CameraInfoList>& list);
    static std::string VolumeList(
        const std::shared_ptr<const LumiqServerApi::Response::VolumeInfoList>& list);
    static std::string PropertyDescription(
        const std::shared_ptr<const LumiqServerApi::Common::PropertyDescription>& description);
    static std::string PropertyValue(
        const std::shared_ptr<const LumiqServerApi::Abstraction::IPropertyValue>& value);
};

}  // namespace Lumiqhost::InterActive::Command
