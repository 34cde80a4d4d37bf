#include "photogrammetry/MovedAsideFile.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include "photogrammetry/Uuid.hpp"

namespace Meshfold {

namespace {

std::filesystem::path AsideName(const std::filesystem::path& original) {
    std::filesystem::path aside = original;
    aside.replace_filename(".meshfold-previous-" + NewUpperCaseUuid());
    return aside;
}

}  // namespace

MovedAsideFile::MovedAsideFile(const std::filesystem::path& original) : original_(original) {
    std::filesystem::path aside = AsideName(original);
    std::filesystem::rename(original, aside);
    aside_ = aside;
}

MovedAsideFile MovedAsideFile::KeptAside(const std::filesystem::path& original) {
    std::filesystem::path aside = AsideName(original);
    if (::link(original.c_str(), aside.c_str()) != 0) {
        return MovedAsideFile(original);
    }
    MovedAsideFile kept;
    kept.original_ = original;
    kept.aside_ = aside;
    return kept;
}

MovedAsideFile::MovedAsideFile(MovedAsideFile&& other) noexcept
    : original_(std::move(other.original_)), aside_(std::exchange(other.aside_, {})) {}

MovedAsideFile::~MovedAsideFile() {
    if (aside_.empty()) {
        return;
    }
    // A rename between two links of one file does nothing: the kept link is then just removed.
    struct stat aside {};
    struct stat original {};
    if (::lstat(aside_.c_str(), &aside) == 0 && ::lstat(original_.c_str(), &original) == 0 &&
        aside.st_dev == original.st_dev && aside.st_ino == original.st_ino) {
        ::unlink(aside_.c_str());
        return;
    }
    std::error_code ignored;  // nothing more can be done from a destructor; the hidden file stays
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
