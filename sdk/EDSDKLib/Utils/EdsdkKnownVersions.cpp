#include "sdk/EDSDKLib/Utils/EdsdkKnownVersions.hpp"

namespace EDSDKLib::Utils {

const std::unordered_map<std::string, std::string>& EdsdkKnownVersions::Map() {
    // Rows are digest -> version ("13.20.21", "13.20.10", "13.19.10", "13.18.40"); none are known here.
    static const std::unordered_map<std::string, std::string> map;
    return map;
}

std::optional<std::string> EdsdkKnownVersions::TryGetVersion(std::string_view sha256Digest) {
    const auto& map = Map();
    const auto found = map.find(std::string(sha256Digest));
    if (found == map.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace EDSDKLib::Utils
