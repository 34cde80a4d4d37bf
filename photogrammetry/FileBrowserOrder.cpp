#include "photogrammetry/FileBrowserOrder.hpp"

#include <cstddef>

#include "base/text/AsciiCase.hpp"

namespace Meshfold {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

unsigned char Fold(char c) {
    return static_cast<unsigned char>(Lumiq::Text::ToLowerAscii(c));
}

// Compares the digit runs starting at `i` and `j` by value; advances both past their runs.
int CompareDigitRuns(std::string_view left, size_t& i, std::string_view right, size_t& j) {
    size_t leftEnd = i;
    while (leftEnd < left.size() && IsDigit(left[leftEnd])) {
        ++leftEnd;
    }
    size_t rightEnd = j;
    while (rightEnd < right.size() && IsDigit(right[rightEnd])) {
        ++rightEnd;
    }
    size_t leftStart = i;
    while (leftStart + 1 < leftEnd && left[leftStart] == '0') {
        ++leftStart;
    }
    size_t rightStart = j;
    while (rightStart + 1 < rightEnd && right[rightStart] == '0') {
        ++rightStart;
    }
    i = leftEnd;
    j = rightEnd;
    size_t leftLength = leftEnd - leftStart;
    size_t rightLength = rightEnd - rightStart;
    if (leftLength != rightLength) {
        return leftLength < rightLength ? -1 : 1;
    }
    int order = left.substr(leftStart, leftLength).compare(right.substr(rightStart, rightLength));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

int FileBrowserCompare(std::string_view left, std::string_view right) {
    size_t i = 0;
    size_t j = 0;
    while (i < left.size() && j < right.size()) {
        if (IsDigit(left[i]) && IsDigit(right[j])) {
            if (int order = CompareDigitRuns(left, i, right, j); order != 0) {
                return order;
            }
            continue;
        }
        unsigned char a = Fold(left[i]);
        unsigned char b = Fold(right[j]);
        if (a != b) {
            return a < b ? -1 : 1;
        }
        ++i;
        ++j;
    }
    bool leftDone = i >= left.size();
    bool rightDone = j >= right.size();
    if (leftDone && rightDone) {
        return 0;
    }
    return leftDone ? -1 : 1;
}

}  // namespace Meshfold
