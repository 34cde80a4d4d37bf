#pragma once
// The build constants, read from git when the build was configured; "unknown" for values that git could
// not give (a build outside a git tree).

#include "base/util/Git/IGitVersion.hpp"

namespace Lumiqhost::Utils::Git {

class GitVersion final : public IGitVersion {
  public:
    std::string_view Commit() const noexcept override;
    std::string_view Branch() const noexcept override;
    std::string_view TagVersion() const noexcept override;
    std::string_view Sha() const noexcept override;
    std::string_view Date() const noexcept override;
    std::string_view Version() const noexcept override;
};

}  // namespace Lumiqhost::Utils::Git
