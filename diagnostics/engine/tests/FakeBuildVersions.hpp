#pragma once

#include <string>
#include <string_view>

#include "base/util/Git/IGitVersion.hpp"
#include "sdk/tests/FakeEdsdkVersionResolver.hpp"

namespace Lumiqhost::Diagnostics {

// Build constants of a made-up build.
class FakeGitVersion final : public Utils::Git::IGitVersion {
  public:
    std::string_view Commit() const noexcept override { return "abc1234"; }
    std::string_view Branch() const noexcept override { return "rig-branch"; }
    std::string_view TagVersion() const noexcept override { return ""; }
    std::string_view Sha() const noexcept override { return "abc1234000000000000000000000000000000000"; }
    std::string_view Date() const noexcept override { return "2026-01-02T03:04:05+00:00"; }
    std::string_view Version() const noexcept override { return "1.2.3+rig-branch.abc1234"; }
};

// The SDK version of the made-up build, as FakeEdsdkVersionResolver answers it.
inline constexpr const char* kFakeEdsdkVersion = "13.17.0";

}  // namespace Lumiqhost::Diagnostics
