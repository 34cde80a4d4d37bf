#pragma once
// A file (or link) moved out of the way under a hidden name in its own folder. Unless Discard()
// is called, the destructor moves it back (over whatever is at its name by then), so a start that
// fails leaves the user's previous model where it was, and an export that fails halfway puts back
// the copies it replaced.
#include <filesystem>

namespace Meshfold {

class MovedAsideFile {
  public:
    MovedAsideFile() = default;
    // Moves `original` aside; throws std::filesystem::filesystem_error.
    explicit MovedAsideFile(const std::filesystem::path& original);

    // Keeps `original` in place and a second hard link to it under the hidden name, so that a
    // rename over `original` replaces it at once and the destructor can still bring it back. Where
    // the folder cannot hold a second link, it is moved aside as above. Throws
    // std::filesystem::filesystem_error.
    static MovedAsideFile KeptAside(const std::filesystem::path& original);
    ~MovedAsideFile();
    MovedAsideFile(MovedAsideFile&& other) noexcept;
    MovedAsideFile& operator=(MovedAsideFile&&) = delete;
    MovedAsideFile(const MovedAsideFile&) = delete;
    MovedAsideFile& operator=(const MovedAsideFile&) = delete;

    // Deletes the moved file for good; failures are ignored (a hidden leftover at worst).
    void Discard();

    bool Holds() const { return !aside_.empty(); }

  private:
    std::filesystem::path original_;
    std::filesystem::path aside_;
};

}  // namespace Meshfold
