#include "sdk/EDSDKLib/EdsdkPlatform.hpp"

namespace EDSDKLib {

std::string_view Name(OsPlatform value) noexcept {
    switch (value) {
        case OsPlatform::Unknown:
            return "Unknown";
        case OsPlatform::Windows:
            return "Windows";
        case OsPlatform::Linux:
            return "Linux";
        case OsPlatform::Osx:
            return "Osx";
    }
    return {};
}

std::string_view Name(Architecture value) noexcept {
    switch (value) {
        case Architecture::Unknown:
            return "Unknown";
        case Architecture::X86:
            return "X86";
        case Architecture::X64:
            return "X64";
        case Architecture::Arm32:
            return "Arm32";
        case Architecture::Arm64:
            return "Arm64";
    }
    return {};
}

}  // namespace EDSDKLib
