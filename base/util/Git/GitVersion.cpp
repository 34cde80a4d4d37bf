/*
 * Answers each query of IGitVersion with a constant compiled in from GitVersionConstants.hpp.
 * Nothing is looked up at run time, and the object holds no state, so different instances give the
 * same answers.
 */
#include "base/util/Git/GitVersion.hpp"

#include "base/util/Git/GitVersionConstants.hpp"

namespace Lumiqhost::Utils::Git {

std::string_view GitVersion::Commit() const noexcept {
    return BuildConstants::kCommit;
}
std::string_view GitVersion::Branch() const noexcept {
    return BuildConstants::kBranch;
}
std::string_view GitVersion::TagVersion() const noexcept {
    return BuildConstants::kTagVersion;
}
std::string_view GitVersion::Sha() const noexcept {
    return BuildConstants::kSha;
}
std::string_view GitVersion::Date() const noexcept {
    return BuildConstants::kDate;
}
std::string_view GitVersion::Version() const noexcept {
    return BuildConstants::kVersion;
}

}  // namespace Lumiqhost::Utils::Git
