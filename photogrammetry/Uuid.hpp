#pragma once
// Random UUIDs in their canonical text form (36 characters, upper-case hexadecimal digits in
// groups of 8, 4, 4, 4 and 12 joined by hyphens).
#include <string>
#include <string_view>

namespace Meshfold {

std::string NewUpperCaseUuid();

// Whether `text` is a UUID in that form, with no lower-case digit.
bool IsUpperCaseUuid(std::string_view text);

}  // namespace Meshfold
