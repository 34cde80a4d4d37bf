#pragma once
// The build of this program: constants fixed when it was built, the same for every instance.

#include <string_view>

namespace Lumiqhost::Utils::Git {

class IGitVersion {
  public:
    virtual ~IGitVersion() = default;

    virtual std::string_view Commit() const noexcept = 0;  // short hash, seven hex digits
    virtual std::string_view Branch() const noexcept = 0;
    virtual std::string_view TagVersion() const noexcept = 0;  // may be empty
    virtual std::string_view Sha() const noexcept = 0;         // full hash, 40 hex digits
    virtual std::string_view Date() const noexcept = 0;        // commit time, ISO 8601 with its offset
    virtual std::string_view Version() const noexcept = 0;     // "<product version>+<branch>.<commit>"
};

}  // namespace Lumiqhost::Utils::Git
