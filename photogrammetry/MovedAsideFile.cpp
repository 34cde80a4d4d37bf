#include "photogrammetry/MovedAsideFile.hpp"

#include <system_error>
#include <utility>

#include "photogrammetry/Uuid.hpp"

namespace Meshfold {

MovedAsideFile::MovedAsideFile(const std::filesystem::path& original) : original_(original) {
    std::filesystem::path aside = original;
    aside.replace_filename(".meshfold-previous-" + NewUpperCaseUuid());
    std::filesystem::rename(original, aside);
    aside_ = aside;
}

MovedAsideFile::MovedAsideFile(MovedAsideFile&& other) noexcept
    : original_(std::move(other.original_)), aside_(std::exchange(other.aside_, {})) {}

MovedAsideFile::~MovedAsideFile() {
    if (aside_.empty()) {
        return;
    }
    std::error_code ignored;
    std::filesystem::rename(aside_, original_, ignored);
}

void MovedAsideFile::Discard() {
    if (aside_.empty()) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(aside_, ignored);
    aside_.clear();
}

}  // namespace Meshfold
