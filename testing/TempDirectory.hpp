#pragma once
// A fresh folder under the temporary directory, removed with everything in it when the
// object goes away. For tests only.
#include <filesystem>

namespace Lumiq::Testing {

class TempDirectory {
  public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace Lumiq::Testing
