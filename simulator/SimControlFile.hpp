#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Lumiq::Sim {

// Follows the JSON-lines control file (EDSDK_SIM_CONTROL): each read gives the complete
// lines added since the last one. The file may appear later; a file found shorter than
// what was already read has been truncated, and is read again from its start. A line
// longer than kMaxLineBytes is reported on standard error and skipped, so the partial-line
// buffer never grows past that.
//
// Not thread-safe: the simulator's lock guards it. Throws nothing; a file that cannot be
// opened gives no lines.
class SimControlFile {
  public:
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;

    // Follows `path` from its start; an empty path follows nothing.
    void Follow(const std::string& path);
    const std::string& Path() const { return path_; }

    // The complete, non-blank lines added since the last call, without their line ends.
    std::vector<std::string> ReadNewLines();

  private:
    void Take(const char* data, std::size_t size, std::vector<std::string>& lines);
    void EndLine(std::vector<std::string>& lines);

    std::string path_;
    std::uint64_t offset_ = 0;
    std::string partial_;
    bool skippingLongLine_ = false;
};

}  // namespace Lumiq::Sim
