#pragma once
// The order in which a file browser lists names: letters compared without regard to case, runs
// of decimal digits compared by their numeric value ("img2" before "img10"). Names that compare
// equal (such as "a.jpg" and "A.jpg") are equal here; sort with std::stable_sort to keep their
// listing order.
#include <string_view>

namespace Meshfold {

// Negative, zero or positive as `left` comes before, with or after `right`.
int FileBrowserCompare(std::string_view left, std::string_view right);

struct FileBrowserLess {
    bool operator()(std::string_view left, std::string_view right) const {
        return FileBrowserCompare(left, right) < 0;
    }
};

}  // namespace Meshfold
