#pragma once
// Generated file content. Every byte depends only on the seed, the camera, the
// file number and the settings, so a download can be checked against Read().
// Pictures are test-card JPEGs (kept in memory); RAW and movie files are a
// header followed by filler computed from the offset, so they cost no memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lumiq::Sim {

class SimContent {
  public:
    SimContent() = default;
    // A JPEG (or any prepared bytes).
    static SimContent FromBytes(std::vector<std::uint8_t> bytes);
    // `header` (a magic line and a JSON line), then filler keyed by `key`, `size` bytes in all.
    static SimContent Filler(std::string header, std::uint64_t key, std::uint64_t size);

    std::uint64_t Size() const { return size_; }
    // Copies `count` bytes from `offset`; the range must lie inside the content.
    void Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const;

  private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    std::string header_;
    std::uint64_t key_ = 0;
    std::uint64_t size_ = 0;
};

struct TestCardConfig {
    int width = 640;
    int height = 480;
    std::uint32_t cameraIndex = 0;
    std::uint64_t number = 0;  // shot or frame number, drawn as big digits
    bool drawZoomRect = false;
    int zoomRect[4] = {0, 0, 0, 0};  // in picture pixels
    std::string comment;             // JSON metadata for the COM segment
    std::uint64_t padTo = 0;         // pad with comment segments up to this size
    int quality = 85;
};

// Encodes a test card. Throws std::runtime_error when the encoder fails.
std::vector<std::uint8_t> EncodeTestCard(const TestCardConfig& config);

// The filler key of one file.
std::uint64_t ContentKey(std::uint64_t seed, std::uint32_t cameraIndex, std::uint64_t fileNumber);

}  // namespace Lumiq::Sim
