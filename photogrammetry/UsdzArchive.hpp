#pragma once
// The USDZ package as the tool writes and reads it: an uncompressed ("stored") zip archive whose
// file data start at offsets that are multiples of 64 bytes, the first file being the USD layer.
#include <stdexcept>
#include <string>
#include <string_view>

namespace Meshfold {

class UsdzFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An archive holding the one file `fileName` with the bytes `data`.
std::string WriteUsdzArchive(std::string_view fileName, std::string_view data);

// The bytes of the archive's first USD text layer (a stored file named *.usda); throws
// UsdzFormatError when the archive is malformed, its first layer is not a stored text layer, or a
// checksum does not match.
std::string ReadUsdzTextLayer(std::string_view archive);

}  // namespace Meshfold
