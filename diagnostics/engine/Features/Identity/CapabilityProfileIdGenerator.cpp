/*
 * Writes the three result lists into one text, in a fixed order, and shortens its SHA-256 digest
 * to a printable id; reordering lists or entries changes the id.
 */
#include "diagnostics/engine/Features/Identity/CapabilityProfileIdGenerator.hpp"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

#include <fmt/format.h>

namespace Lumiqhost::Diagnostics::Features::Identity {

namespace {

// Two hex digits per byte, so 8 bytes give the 16 characters of the id.
constexpr std::size_t kIdBytes = 8;

// A readable property that can be neither set nor enumerated gives, for example,
// "body:iso:partial:1:0:0;".
void AppendPattern(std::string& text, std::span<const CapabilityProfileIdGenerator::Snapshot> results) {
    for (const auto& result : results) {
        text.append(result.Category())
            .append(":")
            .append(result.Name())
            .append(":")
            .append(result.SupportLevel())
            .append(result.CanRead() ? ":1" : ":0")
            .append(result.CanSet() ? ":1" : ":0")
            .append(result.CanEnumerateValues() ? ":1" : ":0")
            .append(";");
    }
}

}  // namespace

std::string CapabilityProfileIdGenerator::Generate(std::span<const Snapshot> body,
                                                   std::span<const Snapshot> lens,
                                                   std::span<const Snapshot> dynamic) {
    std::string text;
    AppendPattern(text, body);
    AppendPattern(text, lens);
    AppendPattern(text, dynamic);

    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digestLength = 0;
    // EVP_Digest returns 1 on success. The length check keeps the loop below from reading bytes
    // the digest did not fill.
    if (EVP_Digest(text.data(), text.size(), digest.data(), &digestLength, EVP_sha256(), nullptr) != 1 ||
        digestLength < kIdBytes) {
        throw std::runtime_error("SHA-256 digest of the capability profile failed");
    }
    std::string id;
    id.reserve(2 * kIdBytes);
    for (std::size_t i = 0; i < kIdBytes; ++i) {
        // The padding matters: byte 0x0a must give "0a", or the id would lose a digit.
        fmt::format_to(std::back_inserter(id), "{:02x}", digest[i]);
    }
    return id;
}

}  // namespace Lumiqhost::Diagnostics::Features::Identity
