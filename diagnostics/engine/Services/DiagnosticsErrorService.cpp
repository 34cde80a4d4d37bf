/*
 * Translates an EDSDK error number into the code, text and flags that a diagnostics answer
 * carries, using a small fixed table and a generic answer for the numbers it lacks.
 */
#include "diagnostics/engine/Services/DiagnosticsErrorService.hpp"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "edsdk/EDSDK.h"

namespace Lumiqhost::Diagnostics::Services {

namespace {

// The two flags are independent: a busy camera sets both, a disconnected one only Recoverable. The
// views point at string literals, which live as long as the program.
struct ErrorRow {
    std::uint32_t EdsError;
    std::string_view Code;
    std::string_view Message;
    bool Retryable;
    bool Recoverable;
};

// The size must match the rows. A larger one would add zeroed rows, and error 0 would then match
// one with empty texts.
constexpr std::array<ErrorRow, 10> kErrorTable = {{
    {EDS_ERR_NOT_SUPPORTED, "not_supported", "Operation not supported.", false, false},
    {EDS_ERR_FILE_NOT_FOUND, "file_not_found", "File not found.", false, false},
    {EDS_ERR_INVALID_PARAMETER, "invalid_parameter", "Invalid parameter.", false, false},
    {EDS_ERR_DEVICE_NOT_FOUND, "camera_not_found", "Camera not found.", false, true},
    {EDS_ERR_DEVICE_BUSY, "device_busy", "Camera is busy.", true, true},
    {EDS_ERR_COMM_DISCONNECTED, "camera_disconnected", "Camera disconnected.", false, true},
    {EDS_ERR_TAKE_PICTURE_AF_NG, "take_picture_af_ng", "Autofocus failure during capture.", true, true},
    {EDS_ERR_TAKE_PICTURE_NO_CARD_NG, "take_picture_no_card", "No card in camera.", false, false},
    {EDS_ERR_TAKE_PICTURE_CARD_NG, "take_picture_card_error", "Card error.", false, false},
    {EDS_ERR_TAKE_PICTURE_CARD_PROTECT_NG, "take_picture_card_protected", "Card is write-protected.", false,
     false},
}};

}  // namespace

Contracts::Results::SpeedTest::DiagError DiagnosticsErrorService::NormalizeEdsdkError(std::uint32_t error) {
    for (const ErrorRow& row : kErrorTable) {
        if (row.EdsError == error) {
            return {std::string(row.Code), std::string(row.Message), row.Retryable, row.Recoverable};
        }
    }
    // Pads to eight upper-case hex digits, so 42 reads 0x0000002A. Zero is not treated apart and
    // also ends here.
    return {"edsdk_error", fmt::format("EDSDK error: 0x{:08X}", error), false, false};
}

}  // namespace Lumiqhost::Diagnostics::Services
