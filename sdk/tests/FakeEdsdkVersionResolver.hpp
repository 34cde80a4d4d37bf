#pragma once

#include <functional>
#include <string>
#include <utility>

#include "base/coord/CancellationToken.hpp"
#include "sdk/Utils/IEdsdkVersionResolver.hpp"

namespace Lumiqhost::Canon {

// An SDK version that is there at once: a cancelled token ends the wait as the real resolver's does;
// then `onGet` runs when set (it may throw, as for an SDK whose version cannot be had), and the version
// given at construction is the answer. Any thread.
class FakeEdsdkVersionResolver final : public Utils::IEdsdkVersionResolver {
  public:
    explicit FakeEdsdkVersionResolver(std::string version) : version_(std::move(version)) {}

    std::string GetVersionAsync(const Lumiq::Coord::CancellationToken& token) override {
        token.ThrowIfCancellationRequested();
        if (onGet) {
            onGet();
        }
        return version_;
    }

    std::function<void()> onGet;

  private:
    std::string version_;
};

}  // namespace Lumiqhost::Canon
