#include "photogrammetry/BuildInfo.hpp"

#include <fmt/format.h>

#include <array>

namespace Meshfold {

std::string VersionTextFromBuildDate(std::string_view compilerDate) {
    static constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int month = 0;
    for (size_t i = 0; i < kMonths.size(); ++i) {
        if (compilerDate.substr(0, 3) == kMonths[i]) {
            month = static_cast<int>(i) + 1;
        }
    }
    int day = 0;
    for (char c : compilerDate.substr(4, 2)) {
        if (c >= '0' && c <= '9') {
            day = day * 10 + (c - '0');
        }
    }
    return fmt::format("{}.{:02}.{:02}", compilerDate.substr(7, 4), month, day);
}

std::string BannerLine() {
    return "Meshfold " + VersionTextFromBuildDate(__DATE__) +
           " // Notice: on this platform the reconstruction engine is a stand-in. It checks the photos "
           "and reports progress, then writes a placeholder model (a cube), not a reconstruction of the "
           "photos.";
}

}  // namespace Meshfold
