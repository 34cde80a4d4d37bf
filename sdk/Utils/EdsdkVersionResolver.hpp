#pragma once
// Finds the SDK library's version once per process, on a thread of its own started by the first caller
// and bounded by the host's stopping token (not by any caller's token). On macOS (the fixed platform) it
// reads "CFBundleShortVersionString" from the framework's "Resources/Info.plist", parsed without any
// document type or external entity; elsewhere it looks the library's SHA-256 digest up in the known
// versions. Every failure gives "unknown" with one Warning (a cancellation: one Debug line). The library
// is only read, never loaded.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/Completion.hpp"
#include "base/log/Logger.hpp"
#include "sdk/Canon/IEdsdkPlatformInfo.hpp"
#include "sdk/EDSDKLib/Utils/EdsdkKnownVersions.hpp"
#include "sdk/Utils/IEdsdkVersionResolver.hpp"

namespace Lumiqhost::Utils {

// The version text of a library digest (64 lower-case hex digits), or none for an unknown digest.
using EdsdkKnownVersionLookup = std::function<std::optional<std::string>(std::string_view digest)>;

struct EdsdkVersionResolverOptions {
    // The library file; DefaultLibraryPath() when empty.
    std::filesystem::path libraryPath;
    // The table of known digests (the SDK's own table unless replaced); none are known when empty.
    EdsdkKnownVersionLookup knownVersions = &EDSDKLib::Utils::EdsdkKnownVersions::TryGetVersion;
};

class EdsdkVersionResolver final : public IEdsdkVersionResolver {
  public:
    static constexpr std::string_view kUnknownVersion = "unknown";
    static constexpr std::string_view kVersionKey = "CFBundleShortVersionString";

    EdsdkVersionResolver(std::shared_ptr<const Canon::IEdsdkPlatformInfo> platformInfo,
                         Lumiq::Coord::CancellationToken applicationStopping, Lumiq::Log::Logger logger,
                         EdsdkVersionResolverOptions options = {});
    // Waits for a resolution in progress (bounded by the stopping token).
    ~EdsdkVersionResolver() override;

    EdsdkVersionResolver(const EdsdkVersionResolver&) = delete;
    EdsdkVersionResolver& operator=(const EdsdkVersionResolver&) = delete;

    std::string GetVersionAsync(const Lumiq::Coord::CancellationToken& token) override;

    // The executable's folder with its trailing separator, then "../Frameworks/EDSDK.framework/EDSDK".
    static std::filesystem::path DefaultLibraryPath();
    // Trimmed; four or more "."-separated parts are cut to the first three.
    static std::string NormaliseVersion(std::string_view raw);

  private:
    std::string Resolve();
    std::string ResolveFromPropertyList(const std::filesystem::path& libraryPath);
    std::string ResolveFromDigest(const std::filesystem::path& libraryPath);

    std::shared_ptr<const Canon::IEdsdkPlatformInfo> platformInfo_;
    Lumiq::Coord::CancellationToken applicationStopping_;
    Lumiq::Log::Logger logger_;
    EdsdkVersionResolverOptions options_;
    std::once_flag started_;
    Lumiq::Coord::Completion<std::string> resolution_;
    std::thread thread_;  // written once, under started_
};

}  // namespace Lumiqhost::Utils
