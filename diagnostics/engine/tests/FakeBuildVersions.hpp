#pragma once

#include <memory>

#include "sdk/tests/FakeEdsdkVersionResolver.hpp"
#include "testing/FakeGitVersion.hpp"

namespace Lumiqhost::Diagnostics {

// The build constants of a made-up build.
inline std::shared_ptr<Lumiq::Testing::FakeGitVersion> MadeUpGitVersion() {
    return std::make_shared<Lumiq::Testing::FakeGitVersion>(Lumiq::Testing::FakeGitVersion::Fields{
        "abc1234", "rig-branch", "", "abc1234000000000000000000000000000000000", "2026-01-02T03:04:05+00:00",
        "1.2.3+rig-branch.abc1234"});
}

// The SDK version of the made-up build, as FakeEdsdkVersionResolver answers it.
inline constexpr const char* kFakeEdsdkVersion = "13.17.0";

}  // namespace Lumiqhost::Diagnostics
