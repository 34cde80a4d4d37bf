#pragma once
// The banner line: the tool's name, the build's version text (its build date written
// year.month.day) and the notice that says what the engine on this platform is.
#include <string>
#include <string_view>

namespace Meshfold {

// "2026.12.21" from a compiler date text such as "Dec 21 2026".
std::string VersionTextFromBuildDate(std::string_view compilerDate);

std::string BannerLine();

}  // namespace Meshfold
