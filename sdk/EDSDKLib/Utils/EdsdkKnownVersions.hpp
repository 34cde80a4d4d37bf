#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace EDSDKLib::Utils {

// SHA-256 digests of known SDK library files (64 lower-case hex digits) to their SDK version texts. Keys
// compare exactly. The table holds no rows: the vendor's digests are not available to this build, so the
// version is found through the framework's property list instead.
class EdsdkKnownVersions {
  public:
    static const std::unordered_map<std::string, std::string>& Map();
    static std::optional<std::string> TryGetVersion(std::string_view sha256Digest);
};

}  // namespace EDSDKLib::Utils
