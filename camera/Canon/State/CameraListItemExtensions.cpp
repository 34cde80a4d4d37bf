/*
 * Turns a camera item into an id text and into the records sent to clients. ToReadonlyCameraInfo
 * embeds the result of ToCamera and copies the remaining values through the item's getters, so the
 * record no longer follows later changes of the item.
 */
#include "camera/Canon/State/CameraListItemExtensions.hpp"

#include <memory>

namespace Lumiqhost::Canon::State {

std::string CameraListItemExtensions::GetId(const CameraListItem& item) {
    // Camera 0 of list 1001 gives "CameraId: 0 ServiceId: 1001".
    return "CameraId: " + std::to_string(item.CameraId()) + " ServiceId: " + std::to_string(item.ServiceId());
}

LumiqServerApi::Common::Camera CameraListItemExtensions::ToCamera(const CameraListItem& item) {
    // The cast to unsigned keeps the value because AddCamera numbers cameras from 0 upwards.
    return LumiqServerApi::Common::Camera({.CameraId = static_cast<std::uint32_t>(item.CameraId()),
                                           .Invalidated = item.Invalidated(),
                                           .ServiceId = item.ServiceId()});
}

LumiqServerApi::Common::CameraInfo CameraListItemExtensions::ToReadonlyCameraInfo(
    const CameraListItem& item) {
    // One copy under the item's lock, so file, path and state belong together. The other fields
    // are read one by one and may stem from slightly different moments.
    const CameraListItem::NextImageSettings nextImage = item.NextImage();
    LumiqServerApi::Common::CameraInfo::Fields fields;
    fields.Camera = std::make_shared<const LumiqServerApi::Common::Camera>(ToCamera(item));
    fields.CameraBodyIdentification = item.CameraBodyIdentification();
    fields.CameraDescription = item.CameraDescription().value_or("");
    fields.CameraPort = item.CameraPort().value_or("");
    fields.CameraState = item.CameraState();
    fields.DeviceType = item.DeviceType();
    fields.NextImageFile = nextImage.NextImageFile;
    fields.NextImagePath = nextImage.NextImagePath;
    fields.NextImageState = nextImage.NextImageState;
    return LumiqServerApi::Common::CameraInfo(std::move(fields));
}

}  // namespace Lumiqhost::Canon::State
