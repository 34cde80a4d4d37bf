#include "diagnostics/engine/Services/DiagnosticsErrorService.hpp"

#include <array>
#include <string_view>

#include <fmt/format.h>

namespace Lumiqhost::Diagnostics::Services {

namespace {

struct ErrorRow {
    std::uint32_t EdsError;
    std::string_view Code;
    std::string_view Message;
    bool Retryable;
    bool Recoverable;
};

constexpr std::array<ErrorRow, 10> kErrorTable = {{
    {0x07, "not_supported", "Operation not supported.", false, false},
    {0x22, "file_not_found", "File not found.", false, false},
    {0x60, "invalid_parameter", "Invalid parameter.", false, false},
    {0x80, "camera_not_found", "Camera not found.", false, true},
    {0x81, "device_busy", "Camera is busy.", true, true},
    {0xC1, "camera_disconnected", "Camera disconnected.", false, true},
    {0x8D01, "take_picture_af_ng", "Autofocus failure during capture.", true, true},
    {0x8D06, "take_picture_no_card", "No card in camera.", false, false},
    {0x8D07, "take_picture_card_error", "Card error.", false, false},
    {0x8D08, "take_picture_card_protected", "Card is write-protected.", false, false},
}};

}  // namespace

Contracts::Results::SpeedTest::DiagError DiagnosticsErrorService::NormalizeEdsdkError(std::uint32_t error) {
    for (const ErrorRow& row : kErrorTable) {
        if (row.EdsError == error) {
            return {std::string(row.Code), std::string(row.Message), row.Retryable, row.Recoverable};
        }
    }
    return {"edsdk_error", fmt::format("EDSDK error: 0x{:08X}", error), false, false};
}

}  // namespace Lumiqhost::Diagnostics::Services
