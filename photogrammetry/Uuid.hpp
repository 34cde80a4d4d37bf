#pragma once
// Random UUIDs in their canonical text form (36 characters, upper-case hexadecimal digits in
// groups of 8, 4, 4, 4 and 12 joined by hyphens).
#include <string>

namespace Meshfold {

std::string NewUpperCaseUuid();

}  // namespace Meshfold
