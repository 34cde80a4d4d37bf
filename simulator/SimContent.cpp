#include "simulator/SimContent.hpp"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Lumiq::Sim {
namespace {

std::uint64_t SplitMix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// 5x7 digit glyphs, one row per byte, bit 4 leftmost.
constexpr std::uint8_t kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};

class Canvas {
  public:
    Canvas(int w, int h) : w_(w), h_(h), rgb_(static_cast<std::size_t>(w) * h * 3) {}

    void Put(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) {
            return;
        }
        auto* p = &rgb_[(static_cast<std::size_t>(y) * w_ + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
    void Fill(int x0, int y0, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        for (int y = std::max(0, y0); y < std::min(h_, y0 + h); ++y) {
            for (int x = std::max(0, x0); x < std::min(w_, x0 + w); ++x) {
                Put(x, y, r, g, b);
            }
        }
    }
    void Frame(int x0, int y0, int w, int h, int t) {
        Fill(x0, y0, w, t, 255, 0, 0);
        Fill(x0, y0 + h - t, w, t, 255, 0, 0);
        Fill(x0, y0, t, h, 255, 0, 0);
        Fill(x0 + w - t, y0, t, h, 255, 0, 0);
    }
    void Digits(const std::string& text, int x0, int y0, int scale) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            int d = text[i] - '0';
            if (d < 0 || d > 9) {
                continue;
            }
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (kDigits[d][row] & (0x10 >> col)) {
                        Fill(x0 + static_cast<int>(i) * 6 * scale + col * scale, y0 + row * scale, scale,
                             scale, 255, 255, 255);
                    }
                }
            }
        }
    }
    const std::uint8_t* Data() const { return rgb_.data(); }

  private:
    int w_;
    int h_;
    std::vector<std::uint8_t> rgb_;
};

void AppendComment(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size) {
    const std::size_t len = size + 2;
    out.push_back(0xFF);
    out.push_back(0xFE);
    out.push_back(static_cast<std::uint8_t>(len >> 8));
    out.push_back(static_cast<std::uint8_t>(len & 0xFF));
    out.insert(out.end(), data, data + size);
}

}  // namespace

SimContent SimContent::FromBytes(std::vector<std::uint8_t> bytes) {
    SimContent c;
    c.size_ = bytes.size();
    c.bytes_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return c;
}

SimContent SimContent::Filler(std::string header, std::uint64_t key, std::uint64_t size) {
    SimContent c;
    c.header_ = std::move(header);
    c.key_ = key;
    c.size_ = size;
    return c;
}

void SimContent::Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const {
    if (bytes_) {
        std::memcpy(out, bytes_->data() + offset, count);
        return;
    }
    for (std::size_t i = 0; i < count;) {
        const std::uint64_t pos = offset + i;
        if (pos < header_.size()) {
            out[i++] = static_cast<std::uint8_t>(header_[pos]);
            continue;
        }
        const std::uint64_t block = pos / 8;
        const std::uint64_t word = SplitMix64(key_ ^ (block * 0xD6E8FEB86659FD93ull));
        const std::size_t skip = static_cast<std::size_t>(pos % 8);
        const std::size_t n = std::min<std::size_t>(8 - skip, count - i);
        std::uint8_t bytes[8];
        for (int b = 0; b < 8; ++b) {
            bytes[b] = static_cast<std::uint8_t>(word >> (b * 8));
        }
        std::memcpy(out + i, bytes + skip, n);
        i += n;
    }
}

std::uint64_t ContentKey(std::uint64_t seed, std::uint32_t cameraIndex, std::uint64_t fileNumber) {
    return SplitMix64(SplitMix64(seed) ^ (static_cast<std::uint64_t>(cameraIndex) << 40) ^ fileNumber);
}

std::vector<std::uint8_t> EncodeTestCard(const TestCardConfig& config) {
    const int w = std::max(16, config.width);
    const int h = std::max(16, config.height);
    Canvas canvas(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool grid = (x % 64 == 0) || (y % 64 == 0);
            canvas.Put(x, y, grid ? 200 : static_cast<std::uint8_t>(x * 255 / w),
                       grid ? 200 : static_cast<std::uint8_t>(y * 255 / h),
                       grid ? 200 : static_cast<std::uint8_t>(96 + 40 * (config.cameraIndex % 4)));
        }
    }
    const int barWidth = std::max(8, w / 16);
    const int barX = static_cast<int>((config.number * 17) % static_cast<std::uint64_t>(w));
    canvas.Fill(barX, h - h / 8, barWidth, h / 10, 255, 255, 0);
    const std::string digits = std::to_string(config.number);
    const int scale = std::max(2, std::min(w / (static_cast<int>(digits.size()) * 6 + 2), h / 10) / 1);
    canvas.Digits(digits, w / 16, h / 8, scale);
    canvas.Digits(std::to_string(config.cameraIndex), w - w / 8, h / 16, std::max(2, scale / 2));
    if (config.drawZoomRect) {
        canvas.Frame(config.zoomRect[0], config.zoomRect[1], config.zoomRect[2], config.zoomRect[3], 2);
    }

    tjhandle tj = tjInitCompress();
    if (tj == nullptr) {
        throw std::runtime_error("tjInitCompress failed");
    }
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    const int rc =
        tjCompress2(tj, canvas.Data(), w, 0, h, TJPF_RGB, &jpeg, &jpegSize, TJSAMP_420, config.quality, 0);
    if (rc != 0) {
        std::string message = tjGetErrorStr2(tj);
        tjFree(jpeg);
        tjDestroy(tj);
        throw std::runtime_error("tjCompress2 failed: " + message);
    }
    std::vector<std::uint8_t> out;
    out.reserve(std::max<std::uint64_t>(jpegSize + config.comment.size() + 8, config.padTo));
    out.insert(out.end(), jpeg, jpeg + 2);  // SOI
    std::string comment = config.comment.substr(0, 60000);
    const std::uint64_t base = jpegSize + comment.size() + 4;
    std::uint64_t padding = config.padTo > base ? config.padTo - base : 0;
    if (padding > 0 && padding < 4) {
        comment.append(static_cast<std::size_t>(padding), ' ');
        padding = 0;
    }
    AppendComment(out, reinterpret_cast<const std::uint8_t*>(comment.data()), comment.size());
    std::vector<std::uint8_t> fill(65533);
    for (std::size_t i = 0; i < fill.size(); ++i) {
        fill[i] = static_cast<std::uint8_t>(SplitMix64(i + config.number) & 0x7F);
    }
    while (padding > 0) {
        std::uint64_t segment = std::min<std::uint64_t>(padding, fill.size() + 4);
        if (padding - segment > 0 && padding - segment < 4) {
            segment -= 4;
        }
        AppendComment(out, fill.data(), static_cast<std::size_t>(segment - 4));
        padding -= segment;
    }
    out.insert(out.end(), jpeg + 2, jpeg + jpegSize);
    tjFree(jpeg);
    tjDestroy(tj);
    return out;
}

}  // namespace Lumiq::Sim
