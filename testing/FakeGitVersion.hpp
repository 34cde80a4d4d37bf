#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/util/Git/IGitVersion.hpp"

namespace Lumiq::Testing {

// Build constants given at construction, for tests of what shows them (version texts, banners, build
// information). Immutable; any thread.
class FakeGitVersion final : public Lumiqhost::Utils::Git::IGitVersion {
  public:
    struct Fields {
        std::string Commit;
        std::string Branch;
        std::string TagVersion;
        std::string Sha;
        std::string Date;
        std::string Version;
    };

    explicit FakeGitVersion(Fields fields) : fields_(std::move(fields)) {}

    std::string_view Commit() const noexcept override { return fields_.Commit; }
    std::string_view Branch() const noexcept override { return fields_.Branch; }
    std::string_view TagVersion() const noexcept override { return fields_.TagVersion; }
    std::string_view Sha() const noexcept override { return fields_.Sha; }
    std::string_view Date() const noexcept override { return fields_.Date; }
    std::string_view Version() const noexcept override { return fields_.Version; }

  private:
    Fields fields_;
};

}  // namespace Lumiq::Testing
