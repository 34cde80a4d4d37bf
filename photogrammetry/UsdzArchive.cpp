#include "photogrammetry/UsdzArchive.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "base/text/AsciiCase.hpp"

namespace Meshfold {

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kAlignment = 64;
constexpr std::uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;
constexpr std::uint16_t kPaddingFieldId = 0x1986;

std::uint32_t Crc32(std::string_view data) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc = table[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

void Put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, std::uint32_t value) {
    Put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(value >> 16));
}

std::uint16_t Get16(std::string_view in, size_t at) {
    if (at + 2 > in.size()) {
        throw UsdzFormatError("truncated zip archive");
    }
    return static_cast<std::uint16_t>(static_cast<unsigned char>(in[at]) |
                                      (static_cast<unsigned char>(in[at + 1]) << 8));
}

std::uint32_t Get32(std::string_view in, size_t at) {
    return Get16(in, at) | (static_cast<std::uint32_t>(Get16(in, at + 2)) << 16);
}

bool EndsWithUsda(std::string_view name) {
    if (name.size() < 5) {
        return false;
    }
    return Lumiq::Text::EqualsIgnoreCaseAscii(name.substr(name.size() - 5), ".usda");
}

}  // namespace

std::string WriteUsdzArchive(std::string_view fileName, std::string_view data) {
    if (data.size() > 0xFFFFFFF0u || fileName.size() > 0xFFFF) {
        throw UsdzFormatError("model too large for the archive");
    }
    std::uint32_t crc = Crc32(data);
    size_t headerEnd = kLocalHeaderSize + fileName.size() + 4;
    size_t padding = (kAlignment - headerEnd % kAlignment) % kAlignment;
    auto extraLength = static_cast<std::uint16_t>(4 + padding);
    auto size = static_cast<std::uint32_t>(data.size());
    auto nameLength = static_cast<std::uint16_t>(fileName.size());

    std::string out;
    Put32(out, kLocalHeaderSignature);
    Put16(out, 10);  // version needed
    Put16(out, 0);   // flags
    Put16(out, 0);   // stored
    Put16(out, 0);   // time
    Put16(out, kDosDate1980);
    Put32(out, crc);
    Put32(out, size);
    Put32(out, size);
    Put16(out, nameLength);
    Put16(out, extraLength);
    out.append(fileName);
    Put16(out, kPaddingFieldId);
    Put16(out, static_cast<std::uint16_t>(padding));
    out.append(padding, '\0');
    out.append(data);

    auto centralOffset = static_cast<std::uint32_t>(out.size());
    Put32(out, kCentralHeaderSignature);
    Put16(out, 10);  // version made by
    Put16(out, 10);  // version needed
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, kDosDate1980);
    Put32(out, crc);
    Put32(out, size);
    Put32(out, size);
    Put16(out, nameLength);
    Put16(out, 0);  // extra
    Put16(out, 0);  // comment
    Put16(out, 0);  // disk
    Put16(out, 0);  // internal attributes
    Put32(out, 0);  // external attributes
    Put32(out, 0);  // local header offset
    out.append(fileName);
    auto centralSize = static_cast<std::uint32_t>(out.size() - centralOffset);

    Put32(out, kEndSignature);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, centralSize);
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

std::string ReadUsdzTextLayer(std::string_view archive) {
    if (archive.size() < kEndSize) {
        throw UsdzFormatError("not a zip archive");
    }
    size_t end = std::string_view::npos;
    size_t lowest = archive.size() > kEndSize + 0xFFFF ? archive.size() - kEndSize - 0xFFFF : 0;
    for (size_t at = archive.size() - kEndSize + 1; at-- > lowest;) {
        if (Get32(archive, at) == kEndSignature) {
            end = at;
            break;
        }
    }
    if (end == std::string_view::npos) {
        throw UsdzFormatError("not a zip archive");
    }
    std::uint16_t entries = Get16(archive, end + 10);
    size_t at = Get32(archive, end + 16);
    for (std::uint16_t i = 0; i < entries; ++i) {
        if (Get32(archive, at) != kCentralHeaderSignature) {
            throw UsdzFormatError("malformed zip directory");
        }
        std::uint16_t method = Get16(archive, at + 10);
        std::uint32_t crc = Get32(archive, at + 16);
        std::uint32_t compressedSize = Get32(archive, at + 20);
        std::uint16_t nameLength = Get16(archive, at + 28);
        std::uint16_t extraLength = Get16(archive, at + 30);
        std::uint16_t commentLength = Get16(archive, at + 32);
        std::uint32_t localOffset = Get32(archive, at + 42);
        if (at + kCentralHeaderSize + nameLength > archive.size()) {
            throw UsdzFormatError("truncated zip directory");
        }
        std::string_view name = archive.substr(at + kCentralHeaderSize, nameLength);
        if (i == 0) {
            if (!EndsWithUsda(name)) {
                throw UsdzFormatError("the package's first layer is not a USD text layer: " +
                                      std::string(name));
            }
            if (method != 0) {
                throw UsdzFormatError("the package's layer is compressed");
            }
            if (Get32(archive, localOffset) != kLocalHeaderSignature) {
                throw UsdzFormatError("malformed zip entry");
            }
            size_t dataStart = static_cast<size_t>(localOffset) + kLocalHeaderSize +
                               Get16(archive, localOffset + 26) + Get16(archive, localOffset + 28);
            if (dataStart > archive.size() || archive.size() - dataStart < compressedSize) {
                throw UsdzFormatError("truncated zip entry");
            }
            std::string data(archive.substr(dataStart, compressedSize));
            if (Crc32(data) != crc) {
                throw UsdzFormatError("checksum mismatch in the package's layer");
            }
            return data;
        }
        at += kCentralHeaderSize + nameLength + extraLength + commentLength;
    }
    throw UsdzFormatError("empty package");
}

}  // namespace Meshfold
