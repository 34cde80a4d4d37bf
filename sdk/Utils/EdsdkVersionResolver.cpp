#include "sdk/Utils/EdsdkVersionResolver.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <openssl/evp.h>
#include <plist/plist.h>
#include <unistd.h>

#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "base/text/AsciiWhiteSpace.hpp"
#include "base/text/ByteOrderMark.hpp"
#include "base/text/WholeFile.hpp"

namespace Lumiqhost::Utils {

namespace {

using Lumiq::Coord::CancellationToken;

constexpr std::size_t kDigestBufferSize = 4096;

// The value that follows the first "CFBundleShortVersionString" key in document order: found (a string
// value's text, or none for a value of any other kind), or not found.
struct KeySearch {
    bool found = false;
    std::optional<std::string> value;
};

void FindVersionKey(plist_t node, KeySearch& search) {
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            while (!search.found) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, iter, &key, &item);
                if (key == nullptr) {
                    break;
                }
                const bool matches = EdsdkVersionResolver::kVersionKey == key;
                std::free(key);
                if (matches) {
                    search.found = true;
                    if (item != nullptr && plist_get_node_type(item) == PLIST_STRING) {
                        char* text = nullptr;
                        plist_get_string_val(item, &text);
                        search.value = text != nullptr ? std::string(text) : std::string();
                        std::free(text);
                    }
                } else if (item != nullptr) {
                    FindVersionKey(item, search);
                }
            }
            std::free(iter);
            break;
        }
        case PLIST_ARRAY: {
            const std::uint32_t count = plist_array_get_size(node);
            for (std::uint32_t i = 0; i < count && !search.found; ++i) {
                FindVersionKey(plist_array_get_item(node, i), search);
            }
            break;
        }
        default:
            break;
    }
}

std::string Sha256Hex(const std::filesystem::path& path, const CancellationToken& token) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
    }
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
    std::vector<unsigned char> buffer(kDigestBufferSize);
    while (true) {
        token.ThrowIfCancellationRequested();
        std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (count > 0 && EVP_DigestUpdate(context.get(), buffer.data(), count) != 1) {
            throw std::runtime_error("SHA-256 update failed");
        }
        if (count < buffer.size()) {
            if (std::ferror(file.get())) {
                throw std::system_error(errno, std::generic_category(), "cannot read " + path.string());
            }
            break;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        throw std::runtime_error("SHA-256 final failed");
    }
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        fmt::format_to(std::back_inserter(hex), "{:02x}", digest[i]);
    }
    return hex;
}

}  // namespace

EdsdkVersionResolver::EdsdkVersionResolver(std::shared_ptr<const Canon::IEdsdkPlatformInfo> platformInfo,
                                           Lumiq::Coord::CancellationToken applicationStopping,
                                           Lumiq::Log::Logger logger, EdsdkVersionResolverOptions options)
    : platformInfo_(std::move(platformInfo)),
      applicationStopping_(std::move(applicationStopping)),
      logger_(std::move(logger)),
      options_(std::move(options)) {
    if (options_.libraryPath.empty()) {
        options_.libraryPath = DefaultLibraryPath();
    }
}

EdsdkVersionResolver::~EdsdkVersionResolver() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::string EdsdkVersionResolver::GetVersionAsync(const Lumiq::Coord::CancellationToken& token) {
    token.ThrowIfCancellationRequested();
    std::call_once(started_, [this] {
        thread_ = std::thread([this] {
            Lumiq::Coord::ThreadRegistry::SetCurrentThreadName("EdsdkVersionResolver");
            try {
                resolution_.TrySetResult(Resolve());
            } catch (...) {
                resolution_.TrySetResult(std::string(kUnknownVersion));
            }
        });
    });
    return resolution_.Wait(token);
}

std::filesystem::path EdsdkVersionResolver::DefaultLibraryPath() {
    std::error_code ec;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string folder = ec ? std::string() : executable.parent_path().string();
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return std::filesystem::path(folder + "../Frameworks/EDSDK.framework/EDSDK");
}

std::string EdsdkVersionResolver::NormaliseVersion(std::string_view raw) {
    raw = Lumiq::Text::TrimAsciiWhiteSpace(raw);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = raw.find('.', start);
        parts.push_back(
            raw.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    if (parts.size() < 4) {
        return std::string(raw);
    }
    return fmt::format("{}.{}.{}", parts[0], parts[1], parts[2]);
}

std::string EdsdkVersionResolver::Resolve() {
    const std::filesystem::path& libraryPath = options_.libraryPath;
    try {
        applicationStopping_.ThrowIfCancellationRequested();
        std::error_code ec;
        if (!std::filesystem::is_regular_file(libraryPath, ec)) {
            logger_.Warning("EDSDK library file not found at {Path}, version will be reported as unknown",
                            libraryPath.string());
            return std::string(kUnknownVersion);
        }
        if (platformInfo_ && platformInfo_->OsPlatform() == EDSDKLib::OsPlatform::Osx) {
            return ResolveFromPropertyList(libraryPath);
        }
        return ResolveFromDigest(libraryPath);
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        logger_.Debug("EDSDK version resolution was cancelled");
    } catch (...) {
        logger_.Warning(std::current_exception(), "Failed to resolve EDSDK version");
    }
    return std::string(kUnknownVersion);
}

std::string EdsdkVersionResolver::ResolveFromPropertyList(const std::filesystem::path& libraryPath) {
    std::filesystem::path frameworkRoot = libraryPath.parent_path();
    if (frameworkRoot.empty()) {
        logger_.Warning("Could not derive EDSDK framework root from library path {Path}",
                        libraryPath.string());
        return std::string(kUnknownVersion);
    }
    std::filesystem::path plistPath = frameworkRoot / "Resources" / "Info.plist";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(plistPath, ec)) {
        logger_.Warning("EDSDK framework Info.plist not found at {Path}", plistPath.string());
        return std::string(kUnknownVersion);
    }
    std::string text = Lumiq::Text::ReadWholeFile(plistPath);
    Lumiq::Text::DropUtf8ByteOrderMark(text);
    const std::string_view body(text);
    applicationStopping_.ThrowIfCancellationRequested();
    // libplist's own XML reader: a document type is skipped, entities other than the five predefined ones
    // are refused, nothing outside the text is ever loaded.
    plist_t root = nullptr;
    plist_from_xml(body.data(), static_cast<std::uint32_t>(body.size()), &root);
    if (root == nullptr) {
        throw std::runtime_error("The property list " + plistPath.string() + " could not be parsed.");
    }
    KeySearch search;
    FindVersionKey(root, search);
    plist_free(root);
    if (!search.value.has_value()) {
        logger_.Warning("CFBundleShortVersionString not found in {Path}", plistPath.string());
        return std::string(kUnknownVersion);
    }
    std::string version = NormaliseVersion(*search.value);
    logger_.Trace("EDSDK version resolved to {Version} (raw {Raw}) via {Plist}", version, *search.value,
                  plistPath.string());
    return version;
}

std::string EdsdkVersionResolver::ResolveFromDigest(const std::filesystem::path& libraryPath) {
    std::string digest = Sha256Hex(libraryPath, applicationStopping_);
    std::optional<std::string> version =
        options_.knownVersions ? options_.knownVersions(digest) : std::nullopt;
    if (!version.has_value()) {
        logger_.Warning("EDSDK library hash {Hash} did not match any known version", digest);
        return std::string(kUnknownVersion);
    }
    logger_.Trace("EDSDK version resolved to {Version} via hash match", *version);
    return *version;
}

}  // namespace Lumiqhost::Utils
